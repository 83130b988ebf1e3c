/*
 * Keeps a running average of the frame time on each update and draws it on each GUI pass.
 */
#include "game/props/fps_display.hpp"

#include <fmt/format.h>

#include "engine/core/world.hpp"
#include "engine/platform/application.hpp"
#include "engine/reflect/registry.hpp"
#include "engine/ui/gui_labels.hpp"

namespace hp::game {

void fpsDisplay1::update() {
    // Moves a tenth of the way to the newest frame: from 0.020 s, a 0.030 s frame gives 0.021.
    deltaTime += (world().time().unscaledDeltaTime - deltaTime) * 0.1f;
}

std::string fpsDisplay1::label(float frameSeconds) {
    // 0.0125 s gives "12.5 ms (80 fps)".
    return fmt::format("{:.1f} ms ({:.0f} fps)", frameSeconds * 1000.f, 1.f / frameSeconds);
}

void fpsDisplay1::onGUI() {
    const int w = world().screen().width();
    const int h = world().screen().height();
    GuiLabels::label(world(), Rect{0, 0, static_cast<float>(w), static_cast<float>(h * 2 / 100)},
                     label(deltaTime), h * 2 / 20, Color{1, 1, 1, 1});
}

}  // namespace hp::game

using hp::game::fpsDisplay1;

HP_REGISTER(fpsDisplay1).field("deltaTime", &fpsDisplay1::deltaTime);
