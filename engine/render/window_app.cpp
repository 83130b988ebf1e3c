/*
 * Turns the window options into a running window: it opens the window, gathers the asset folders
 * and hands a WindowLoop to the host, which calls it once per frame. A screenshot run changes
 * several choices on the way: no vsync, the saved fullscreen setting ignored and an offscreen
 * second try.
 */
#include "engine/render/window_app.hpp"

#include <SDL.h>

#include <cstdlib>

#include "engine/core/log.hpp"
#include "engine/core/world.hpp"
#include "engine/platform/settings.hpp"
#include "engine/render/host.hpp"
#include "engine/render/window.hpp"
#include "engine/render/window_loop.hpp"

namespace hp {
namespace {

std::vector<std::filesystem::path> assetDirsFor(World& world, const WindowOptions& o) {
    std::vector<std::filesystem::path> dirs = o.assetDirs;
    if (const char* env = std::getenv("HAULPARK_ASSETS")) dirs.emplace_back(env);
    // Scenes come from a build or install folder; pictures sit beside it or in the sources.
    for (auto& scene : world.scenes())
        if (!scene->path().empty()) {
            // Only the first scene with a path counts: game/scenes/a.scene adds game/scenes and
            // game/assets.
            std::filesystem::path folder = std::filesystem::path(scene->path()).parent_path();
            dirs.push_back(folder);
            dirs.push_back(folder.parent_path() / "assets");
            break;
        }
    std::error_code ec;
    // With the error code, a system without this link just skips the folder instead of throwing.
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) dirs.push_back(exe.parent_path() / "assets");
#ifdef HP_SOURCE_ASSET_DIR
    dirs.emplace_back(HP_SOURCE_ASSET_DIR);
#endif
    return dirs;
}

std::unique_ptr<Window> openWindow(const WindowConfig& wc, bool screenshotRun) {
    std::unique_ptr<Window> window = Window::open(wc);
    // A driver the user has set is respected. Otherwise the failed first try has already released
    // video, so the second one starts it again and reads the new variable.
    if (!window && screenshotRun && !std::getenv("SDL_VIDEODRIVER")) {
        log::info("window: no display; drawing offscreen for the screenshot");
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        window = Window::open(wc);
    }
    return window;
}

}  // namespace

int runWindow(World& world, const WindowOptions& o) {
    const bool shot = !o.screenshotFile.empty();
    WindowConfig wc;
    wc.width = o.width;
    wc.height = o.height;
    wc.fullscreen = o.fullscreen || (Settings::of(world).values().fullscreen && !shot);
    wc.vsync = o.vsync && !shot;
    std::unique_ptr<Window> window = openWindow(wc, shot);
    if (!window) return 3;

    ViewConfig vc;
    vc.assetDirs = assetDirsFor(world, o);
    // Only an unset value is replaced: -1 becomes 4 for a screenshot, while an explicit 0 stays 0.
    vc.msaa = o.msaa < 0 && shot ? 4 : o.msaa;
    // Kept by the frame loop: in the browser it outlives this call (the page goes on).
    struct Running {
        std::unique_ptr<Window> window;
        // Declared after the window so that it is destroyed before it.
        std::unique_ptr<WindowLoop> loop;
    };
    auto running = std::make_shared<Running>();
    running->loop = std::make_unique<WindowLoop>(world, *window, o, vc, wc.fullscreen);
    // Moving the pointer changes the owner but not the Window's address, so the reference given to
    // the loop stays valid.
    running->window = std::move(window);
    host::runFrames([running] { return running->loop->frame(); });
    return running->loop->result();
}

}  // namespace hp
