#pragma once
// The windowed front end: opens the window and runs its frames (engine/render/window_loop.hpp)
// until the game quits or the window is closed; in the browser, for as long as the page lives.
//
// Keys of the window itself: F1 developer overlay, F11 fullscreen (kept in the settings), F12
// screenshot (engine/render/window_hotkeys.hpp). Everything else goes to the game's Input.
// The world's Settings are applied whenever they change: volumes, fullscreen and shadow
// quality (engine/render/window_settings.hpp; key bindings and vibration are the Input's and
// the Application's).
#include <filesystem>
#include <string>
#include <vector>

namespace hp {

class RunPlayback;
class World;

struct WindowOptions {
    int width = 1280;
    int height = 720;
    bool fullscreen = false;
    // --screenshot FILE --frames N: draw N frames, write the last one to FILE and return. The
    // world then steps a fixed 1/60 s a frame, so the picture shows the same moment of the
    // game however slow the machine. Without a display the window falls back to the offscreen
    // video driver in this mode.
    std::string screenshotFile;
    long long frames = -1;  // without a screenshot: stop after N frames (-1: run until quit)
    // Where F12 writes (made when first needed); empty: Settings::screenshotDir().
    std::filesystem::path screenshotDir;
    // Folders pictures, fonts and sound files are looked up in; the scene folder, its parent's
    // assets folder and the source tree's assets folder are added after these.
    std::vector<std::filesystem::path> assetDirs;
    int msaa = -1;  // -1: 4 samples, none on software GL (a screenshot always gets 4)
    bool vsync = true;
    bool overlay = false;  // start with the developer overlay shown
    // Watching a recorded run (already started): the world steps its frames, at 1x, 2x or 4x
    // (keys 1, 2, 4), with the game's own cameras; the player's inputs do not reach the game.
    RunPlayback* playback = nullptr;
};

// Runs the window until quit. Returns 0 on a normal end, 1 when a requested screenshot could
// not be written, 3 when no window could be opened (no display or no OpenGL 3.3; logged), so
// the caller may fall back to a headless run.
int runWindow(World& world, const WindowOptions& options);

}  // namespace hp
