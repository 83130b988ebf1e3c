/*
 * Catches the window's own keys and acts on them. Overlay and fullscreen switch at once, but a
 * screenshot is only noted in handle and written by afterDraw, when the frame it should show has
 * been drawn. For that, afterDraw has to be called each frame after drawing.
 */
#include "engine/render/window_hotkeys.hpp"

#include <fmt/format.h>

#include <cstdio>
#include <ctime>

#include "engine/core/log.hpp"
#include "engine/core/world.hpp"
#include "engine/render/dev_overlay.hpp"
#include "engine/render/game_view.hpp"
#include "engine/render/window_settings.hpp"

namespace hp {
namespace {

// The stamp has a resolution of one second, so a second shot within it finds the name taken and
// gets the suffix -2, the next one -3.
std::filesystem::path screenshotName(const std::filesystem::path& dir) {
    std::time_t now = std::time(nullptr);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::localtime(&now));
    std::filesystem::path p = dir / fmt::format("haulpark-{}.png", stamp);
    for (int i = 2; std::filesystem::exists(p); ++i)
        p = dir / fmt::format("haulpark-{}-{}.png", stamp, i);
    return p;
}

// Writes an F12 screenshot into `dir` and tells the player where it went.
void takeScreenshot(const GameView& view, const std::filesystem::path& dir) {
    std::error_code ec;
    // A folder that already exists is not an error here.
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        log::error("screenshot: cannot make the folder {} ({})", dir.string(), ec.message());
        return;
    }
    std::filesystem::path file = screenshotName(dir);
    if (view.writeScreenshot(file)) fmt::print("screenshot: {}\n", file.string());
    // Shows the path at once even when stdout is a pipe, which is buffered in blocks.
    std::fflush(stdout);
}

}  // namespace

WindowHotkeys::WindowHotkeys(GameView& view, WindowSettings& settings,
                             std::filesystem::path screenshotDir, bool screenshotRun)
    : view_(view),
      settings_(settings),
      screenshotDir_(std::move(screenshotDir)),
      screenshotRun_(screenshotRun) {}

bool WindowHotkeys::handle(const SDL_Event& e) {
    // Only the first press counts, so holding F11 does not flip the mode back and forth.
    if (e.type != SDL_KEYDOWN || e.key.repeat) return false;
    switch (e.key.keysym.sym) {
        case SDLK_F1:
            view_.overlay().toggle();
            return true;
        case SDLK_F11:
            // The key is still taken in a screenshot run, just without effect.
            if (!screenshotRun_) settings_.toggleFullscreenAndKeep();
            return true;
        case SDLK_F12:
            wantShot_ = true;
            return true;
        default:
            return false;
    }
}

void WindowHotkeys::afterDraw() {
    if (!wantShot_) return;
    // Cleared before writing, so a shot that fails is not tried again every frame.
    wantShot_ = false;
    takeScreenshot(view_, screenshotDir_);
}

}  // namespace hp
