// The pixel tests' window: hidden, without vsync, on the offscreen driver unless the caller
// chose another; empty when no window can be made (the tests then skip).
#pragma once

#include <cstdlib>
#include <memory>

#include "engine/render/window.hpp"

namespace hp::test {

inline std::unique_ptr<Window> openHiddenWindow(int width, int height) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    WindowConfig c;
    c.width = width;
    c.height = height;
    c.hidden = true;
    c.vsync = false;
    return Window::open(c);
}

}  // namespace hp::test
