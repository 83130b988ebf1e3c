#include "engine/render/window_app.hpp"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "engine/core/log.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/time.hpp"
#include "engine/core/world.hpp"
#include "engine/media/audio.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/platform/application.hpp"
#include "engine/platform/settings.hpp"
#include "engine/render/ad_overlay.hpp"
#include "engine/render/audio_output.hpp"
#include "engine/render/dev_overlay.hpp"
#include "engine/render/game_view.hpp"
#include "engine/render/window.hpp"
#include "engine/render/window_input.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/ui/ui_focus.hpp"

namespace hp {
namespace {

using Clock = std::chrono::steady_clock;
constexpr double kMinFrameMs = 1000.0 / 144;

double msSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

std::vector<std::filesystem::path> assetDirsFor(World& world, const WindowOptions& o) {
    std::vector<std::filesystem::path> dirs = o.assetDirs;
    if (const char* env = std::getenv("HAULPARK_ASSETS")) dirs.emplace_back(env);
    // Scenes come from a build or install folder; pictures sit beside it or in the sources.
    for (auto& scene : world.scenes())
        if (!scene->path().empty()) {
            std::filesystem::path folder = std::filesystem::path(scene->path()).parent_path();
            dirs.push_back(folder);
            dirs.push_back(folder.parent_path() / "assets");
            break;
        }
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) dirs.push_back(exe.parent_path() / "assets");
#ifdef HP_SOURCE_ASSET_DIR
    dirs.emplace_back(HP_SOURCE_ASSET_DIR);
#endif
    return dirs;
}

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
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        log::error("screenshot: cannot make the folder {} ({})", dir.string(), ec.message());
        return;
    }
    std::filesystem::path file = screenshotName(dir);
    if (view.writeScreenshot(file)) fmt::print("screenshot: {}\n", file.string());
    std::fflush(stdout);
}

}  // namespace

int runWindow(World& world, const WindowOptions& o) {
    const bool shot = !o.screenshotFile.empty();
    WindowConfig wc;
    wc.width = o.width;
    wc.height = o.height;
    Settings& settings = Settings::of(world);
    wc.fullscreen = o.fullscreen || (settings.values().fullscreen && !shot);
    wc.vsync = o.vsync && !shot;
    std::unique_ptr<Window> window = Window::open(wc);
    if (!window && shot && !std::getenv("SDL_VIDEODRIVER")) {
        log::info("window: no display; drawing offscreen for the screenshot");
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        window = Window::open(wc);
    }
    if (!window) return 3;

    ViewConfig vc;
    vc.assetDirs = assetDirsFor(world, o);
    vc.msaa = o.msaa < 0 && shot ? 4 : o.msaa;
    GameView view(*window, vc);
    view.overlay().visible = o.overlay;
    if (!view.ready()) log::error("render: drawing is not fully set up; the picture may be blank");
    AudioOutput audio(vc.assetDirs);
    WindowInput input(world);
    UiFocus::of(world);  // arrow keys, Enter and Escape (and the gamepad) work the menus
    // Physics steps at its own rate: moving bodies are drawn between their last two steps.
    PhysicsWorld::of(world).setInterpolation(true);
    // A screenshot run stays reproducible; played in the window, loads run in the background.
    world.setWaitsForBackgroundWork(shot);
    // Links open in the desktop's browser from the window; headless they are only logged.
    if (!shot) world.application().setUrlOpener(Application::desktopOpener);
    // The settings switch is the Application's: off, this is not even called.
    world.application().setVibrator([&input](float s, int ms) { input.vibrate(s, ms); });
    // The settings as last applied. The window follows the fullscreen setting when it changes,
    // so --fullscreen holds until the player picks otherwise.
    uint64_t applied = 0;
    bool fullscreen = wc.fullscreen;
    bool fullscreenSetting = settings.values().fullscreen;
    auto applySettings = [&] {
        if (applied == settings.revision()) return;
        applied = settings.revision();
        const SettingsValues& s = settings.values();
        AudioMixer::of(world).setPlayerVolumes(s.masterVolume, s.musicVolume, s.soundVolume);
        view.setShadowQuality(s.shadows);
        if (s.fullscreen != fullscreenSetting) {
            fullscreenSetting = s.fullscreen;
            if (!shot && fullscreen != s.fullscreen) {
                window->toggleFullscreen();
                fullscreen = s.fullscreen;
            }
        }
    };
    const std::filesystem::path shotDir =
        o.screenshotDir.empty() ? Settings::screenshotDir() : o.screenshotDir;
    struct VibratorReset {
        World& w;
        ~VibratorReset() {
            w.application().setVibrator({});
            w.application().setUrlOpener({});
        }
    } vibratorReset{world};

    bool focused = true, minimised = false, quit = false, failed = false;
    long long frame = 0;
    FrameTimes times;
    double longestMs = 0, longestWorldMs = 0;
    // The same outside scene loads, whose activation frame builds the scene on this thread:
    // what play itself costs (a web request or an ad load must never show up here).
    double longestPlayMs = 0, longestPlayWorldMs = 0;
    int loadFrames = 0;  // this frame and the next (the start steps) count as the load's
    Clock::time_point last = Clock::now();
    FrameSteps frameSteps;
    const long long shotFrames = std::max(o.frames, 1LL);
    while (!quit) {
        Clock::time_point loopStart = Clock::now();
        input.setPixelRatio(window->pixelRatio());
        world.screen().setSize(window->pixelWidth(), window->pixelHeight());
        bool wantShot = false;
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            bool overlayHasIt = view.processEvent(e);
            if (e.type == SDL_QUIT) quit = true;
            if (e.type == SDL_WINDOWEVENT) {
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                        focused = false;
                        input.releaseAll();
                        break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                        focused = true;
                        break;
                    case SDL_WINDOWEVENT_MINIMIZED:
                    case SDL_WINDOWEVENT_HIDDEN:
                        minimised = true;
                        input.releaseAll();
                        break;
                    case SDL_WINDOWEVENT_RESTORED:
                    case SDL_WINDOWEVENT_SHOWN:
                    case SDL_WINDOWEVENT_MAXIMIZED:
                        minimised = false;
                        break;
                    case SDL_WINDOWEVENT_CLOSE:
                        quit = true;
                        break;
                    default:
                        break;
                }
            }
            if (e.type == SDL_KEYDOWN && !e.key.repeat) {
                SDL_Keycode k = e.key.keysym.sym;
                if (k == SDLK_F1) view.overlay().toggle();
                if (k == SDLK_F11 && !shot) {
                    window->toggleFullscreen();
                    fullscreen = !fullscreen;
                    // Kept for the next start; applying it changes nothing more.
                    SettingsValues s = settings.values();
                    s.fullscreen = fullscreenSetting = fullscreen;
                    settings.set(s);
                    settings.save();
                }
                if (k == SDLK_F12) wantShot = true;
                if (k == SDLK_F1 || k == SDLK_F11 || k == SDLK_F12) continue;
            }
            // A shown full-screen ad takes the input until it is closed.
            if (view.ads().handleEvent(e, world, window->pixelRatio())) continue;
            input.handle(e, overlayHasIt);
        }
        if (quit) break;
        applySettings();
        if (world.screen().sleepTimeout() == Screen::neverSleep)
            SDL_DisableScreenSaver();
        else
            SDL_EnableScreenSaver();

        // In the background the game holds still; the window is redrawn now and then.
        if (!shot && (!focused || minimised)) {
            audio.update(world, false);
            if (!minimised) {
                view.render(world, times);
                window->swap();
            }
            SDL_WaitEventTimeout(nullptr, 100);
            last = Clock::now();
            continue;
        }

        input.updateAxes();
        Clock::time_point now = Clock::now();
        float dt =
            shot ? 1.f / 60.f : frameSteps.next(std::chrono::duration<double>(now - last).count());
        last = now;
        SceneManager& scenes = SceneManager::of(world);
        const Scene* sceneBefore = &world.activeScene();
        const std::string nameBefore = world.activeScene().name();
        const double sinceLoadBefore = world.time().timeSinceLevelLoad;
        const bool loadingBefore = scenes.loadPending();
        world.frame(dt);
        times.worldMs = msSince(now);
        // A load checks its file and then builds the scene on this thread.
        if (loadingBefore || scenes.loadPending() || &world.activeScene() != sceneBefore ||
            world.activeScene().name() != nameBefore ||
            world.time().timeSinceLevelLoad < sinceLoadBefore)
            loadFrames = 2;
        audio.update(world, true);
        view.render(world, times);
        ++frame;
        if (wantShot) takeScreenshot(view, shotDir);
        if (shot && frame >= shotFrames) {
            failed = !view.writeScreenshot(o.screenshotFile);
            quit = true;
        }
        window->swap();
        if (!shot && o.frames >= 0 && frame >= o.frames) quit = true;
        if (world.application().quitRequested()) quit = true;
        // Without vsync, do not spin faster than the eye can use (and melt a laptop).
        if (!shot && SDL_GL_GetSwapInterval() == 0) {
            double spent = msSince(loopStart);
            if (spent < kMinFrameMs) SDL_Delay(static_cast<Uint32>(kMinFrameMs - spent));
        }
        times.frameMs = msSince(loopStart);
        if (times.frameMs > 100)
            log::debug("window: frame {} took {:.1f} ms (world step {:.1f} ms){}", frame,
                       times.frameMs, times.worldMs, loadFrames > 0 ? ", a scene load" : "");
        if (frame > 1) {  // the first frame loads
            longestMs = std::max(longestMs, times.frameMs);
            longestWorldMs = std::max(longestWorldMs, times.worldMs);
            if (loadFrames == 0) {
                longestPlayMs = std::max(longestPlayMs, times.frameMs);
                longestPlayWorldMs = std::max(longestPlayWorldMs, times.worldMs);
            }
        }
        if (loadFrames > 0) --loadFrames;
    }
    log::info(
        "window: closed after {} frames, longest frame {:.1f} ms (world step {:.1f} ms); "
        "scene loads aside {:.1f} ms (world step {:.1f} ms)",
        frame, longestMs, longestWorldMs, longestPlayMs, longestPlayWorldMs);
    return failed ? 1 : 0;
}

}  // namespace hp
