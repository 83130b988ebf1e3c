#include "engine/render/window_loop.hpp"

#include <SDL.h>

#include <algorithm>
#include <optional>
#include <string>

#include "engine/core/log.hpp"
#include "engine/core/world.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/platform/application.hpp"
#include "engine/platform/settings.hpp"
#include "engine/render/dev_overlay.hpp"
#include "engine/render/host.hpp"
#include "engine/render/window.hpp"
#include "engine/render/window_app.hpp"
#include "engine/scenario/run_replay.hpp"
#include "engine/ui/ui_focus.hpp"

namespace hp {

WindowLoop::WindowLoop(World& world, Window& window, const WindowOptions& options, ViewConfig view,
                       bool fullscreen)
    : world_(world),
      window_(window),
      frames_(options.frames),
      screenshotFile_(options.screenshotFile),
      screenshotRun_(!options.screenshotFile.empty()),
      view_(window, view),
      audio_(view.assetDirs),
      input_(world),
      settings_(world, window, view_, fullscreen, screenshotRun_),
      hotkeys_(view_, settings_,
               options.screenshotDir.empty() ? Settings::screenshotDir() : options.screenshotDir,
               screenshotRun_),
      events_(world, window, view_, input_, hotkeys_),
      pacer_(screenshotRun_) {
    view_.overlay().visible = options.overlay;
    playback_ = options.playback;
    if (!view_.ready()) log::error("render: drawing is not fully set up; the picture may be blank");
    UiFocus::of(world);  // arrow keys, Enter and Escape (and the gamepad) work the menus
    // Physics steps at its own rate: moving bodies are drawn between their last two steps.
    PhysicsWorld::of(world).setInterpolation(true);
    // A screenshot run stays reproducible; played in the window, loads run in the background.
    world.setWaitsForBackgroundWork(screenshotRun_);
    // Links open in the desktop's browser (or a new tab) from the window; headless they are
    // only logged.
    if (!screenshotRun_) world.application().setUrlOpener(host::openLink);
    // The settings switch is the Application's: off, this is not even called.
    world.application().setVibrator([this](float s, int ms) { input_.vibrate(s, ms); });
}

WindowLoop::~WindowLoop() {
    world_.application().setVibrator({});
    world_.application().setUrlOpener({});
    pacer_.logSummary();
}

bool WindowLoop::frame() {
    if (quit_) return false;
    pacer_.beginFrame();
    host::beforeFrame(window_, pacer_.times());
    input_.setPixelRatio(window_.pixelRatio());
    world_.screen().setSize(window_.pixelWidth(), window_.pixelHeight());
    events_.poll();
    if (events_.quit()) return !(quit_ = true);
    settings_.apply();
    if (world_.screen().sleepTimeout() == Screen::neverSleep)
        SDL_DisableScreenSaver();
    else
        SDL_EnableScreenSaver();
    if (!screenshotRun_ && events_.inBackground())
        holdInBackground();
    else
        stepAndDraw();
    host::afterFrame();
    return !quit_;
}

// In the background the game holds still; the window is redrawn now and then.
void WindowLoop::holdInBackground() {
    audio_.update(world_, false);
    if (!events_.hidden()) {
        view_.render(world_, pacer_.times());
        window_.swap();
    }
    host::waitInBackground();
    pacer_.skipStep();
}

void WindowLoop::stepWorld() {
    input_.updateAxes();
    float dt = pacer_.stepSeconds();
    pacer_.beforeWorld(world_);
    world_.frame(dt);
    pacer_.afterWorld(world_);
}

void WindowLoop::stepPlayback() {
    const Input& in = world_.input();
    for (int s : {1, 2, 4})
        if (in.getKeyDown(std::to_string(s)) && speed_ != s) {
            speed_ = s;
            log::info("replay: {}x", s);
        }
    owed_ = std::min(owed_ + static_cast<double>(pacer_.stepSeconds()) * speed_, 1.0);
    pacer_.beforeWorld(world_);
    // The recorded frames that the wall time owes, each with its own time step and inputs.
    for (int n = 0; n < 64 && owed_ > 0; ++n) {
        std::optional<float> dt = playback_->feedNext();
        if (!dt) {
            owed_ = 0;
            break;
        }
        world_.frame(*dt);
        playback_->afterFrame();
        owed_ -= *dt;
    }
    pacer_.afterWorld(world_);
}

void WindowLoop::stepAndDraw() {
    if (playback_)
        stepPlayback();
    else
        stepWorld();
    audio_.update(world_, true);
    view_.render(world_, pacer_.times());
    hotkeys_.afterDraw();
    if (screenshotRun_ && pacer_.frames() >= std::max(frames_, 1LL)) {
        failed_ = !view_.writeScreenshot(screenshotFile_);
        quit_ = true;
    }
    window_.swap();
    if (!screenshotRun_ && frames_ >= 0 && pacer_.frames() >= frames_) quit_ = true;
    if (world_.application().quitRequested()) quit_ = true;
    pacer_.endFrame(!screenshotRun_ && !host::pacesFrames() && SDL_GL_GetSwapInterval() == 0);
}

}  // namespace hp
