/*
 * Drives the window one frame at a time: it polls events, applies changed settings, then either
 * holds still in the background or steps and draws. A step advances one of three things: a
 * playback given at start, a busy RunWatch, or the live world fed by the player's input. While
 * either replay runs, watchEvent claims the events, so keys, taps and gamepad buttons change the
 * speed or end the replay. The first two exits, a quit event and a stopped playback, meet with the
 * frame limit, a finished screenshot and the application's own request in quit_, which is never
 * cleared.
 */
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
#include "engine/render/replay_panel.hpp"
#include "engine/render/window.hpp"
#include "engine/render/window_app.hpp"
#include "engine/scenario/run_replay.hpp"
#include "engine/scenario/run_watch.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/ui_focus.hpp"

namespace hp {

// The members are built in the order the class declares them, and later ones take references to
// earlier ones: hotkeys_ needs view_ and settings_, and events_ needs view_, input_ and hotkeys_.
// Keep that order when adding a member.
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
    events_.setWatcher([this](const SDL_Event& e) { return watchEvent(e); });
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

// The vibrator callback captures this loop, so it has to be taken out of the application before
// input_ is destroyed; a later vibration would otherwise call into a dead object.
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
    // The size is set before the events are polled because watchEvent scales finger positions and
    // lays out the replay panel from world_.screen(). After a resize, a stale size would put taps
    // in the wrong place.
    world_.screen().setSize(window_.pixelWidth(), window_.pixelHeight());
    events_.poll();
    // Sets quit_ and returns false in one step; later calls then stop at the first line.
    if (events_.quit()) return !(quit_ = true);
    settings_.apply();
    if (world_.screen().sleepTimeout() == Screen::neverSleep)
        SDL_DisableScreenSaver();
    else
        SDL_EnableScreenSaver();
    // A screenshot run keeps stepping even in the background, so it still reaches its frame and
    // ends.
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
    // A hidden window is not drawn at all; one that is merely in the background still gets its
    // picture refreshed.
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

// A busy RunWatch keeps its own speed, and speed_ belongs to the playback alone. The assignment to
// speed_ sits inside the log call's argument, so dropping that line would also stop the speed from
// changing.
void WindowLoop::setSpeed(int speed) {
    if (RunWatch* watch = world_.findSystem<RunWatch>(); watch && watch->busy())
        watch->setSpeed(speed);
    else if (speed != speed_)
        log::info("replay: {}x", speed_ = speed);
}

// Returns true for each event while something is replayed, including types the switch ignores, and
// false when nothing is. The speed is read once at the top, so one event moves it by one step at
// most.
bool WindowLoop::watchEvent(const SDL_Event& e) {
    RunWatch* watch = world_.findSystem<RunWatch>();
    const bool watching = watch && watch->busy();
    if (!watching && !playback_) return false;
    const int speed = watching ? watch->speed() : speed_;
    // Stopping a watch leaves the window open, while stopping the playback closes it, because the
    // window then has nothing else to show.
    auto stop = [&] {
        if (watching)
            watch->stop();
        else
            quit_ = true;
    };
    // BACK on the replay panel ends the watching; a tap anywhere else steps the speed.
    auto tap = [&](Vec2 pixel) {
        const Screen& screen = world_.screen();
        const ReplayPanelLayout panel =
            replayPanelLayout(static_cast<float>(screen.width()),
                              static_cast<float>(screen.height()), Canvas::scaleFactor(screen));
        if (replayTapAt(panel, pixel) == ReplayTap::back)
            stop();
        else
            setSpeed(speed == 4 ? 1 : speed * 2);
    };
    switch (e.type) {
        case SDL_KEYDOWN:
            // Only the first press counts; a key that is held down sends repeats, which are
            // dropped here.
            if (e.key.repeat) break;
            switch (e.key.keysym.sym) {
                case SDLK_1:
                case SDLK_KP_1:
                    setSpeed(1);
                    break;
                case SDLK_2:
                case SDLK_KP_2:
                    setSpeed(2);
                    break;
                case SDLK_4:
                case SDLK_KP_4:
                    setSpeed(4);
                    break;
                case SDLK_ESCAPE:
                case SDLK_AC_BACK:
                    stop();
                    break;
                default:
                    break;
            }
            break;
        // SDL also reports a touch as a mouse press, marked SDL_TOUCH_MOUSEID. Taking both would
        // step the speed twice for one tap, from 1 to 4. Real mouse positions are in window
        // coordinates: x 300 at pixel ratio 2 is pixel 600.
        case SDL_MOUSEBUTTONDOWN:
            // A touch comes as a finger too.
            if (e.button.which != SDL_TOUCH_MOUSEID)
                tap({static_cast<float>(e.button.x) * window_.pixelRatio(),
                     static_cast<float>(e.button.y) * window_.pixelRatio()});
            break;
        case SDL_FINGERDOWN:
            // SDL gives finger positions as fractions of the window, so 0.5 on a 1920 pixel wide
            // screen is pixel 960.
            tap({e.tfinger.x * static_cast<float>(world_.screen().width()),
                 e.tfinger.y * static_cast<float>(world_.screen().height())});
            break;
        case SDL_CONTROLLERBUTTONDOWN:
            if (e.cbutton.button == SDL_CONTROLLER_BUTTON_B) stop();
            if (e.cbutton.button == SDL_CONTROLLER_BUTTON_A) setSpeed(speed == 4 ? 1 : speed * 2);
            break;
        default:
            break;
    }
    return true;
}

void WindowLoop::showSpeed() {
    RunWatch* watch = world_.findSystem<RunWatch>();
    const bool watching = watch && watch->busy();
    // Zero stands for no replay; otherwise the value is the speed of whichever replay is running.
    view_.setReplaySpeed(watching ? watch->speed() : playback_ ? speed_ : 0);
}

void WindowLoop::stepPlayback() {
    pacer_.beforeWorld(world_);
    // The speed stretches the time handed over, not the number of frames: at 4x, a step of 1/60 s
    // advances the run by 1/15 s.
    playback_->advance(static_cast<double>(pacer_.stepSeconds()) * speed_);
    pacer_.afterWorld(world_);
}

void WindowLoop::stepWatch(RunWatch& watch) {
    pacer_.beforeWorld(world_);
    // The step goes in unscaled, since the watch holds its own speed.
    watch.play(pacer_.stepSeconds());
    pacer_.afterWorld(world_);
}

void WindowLoop::stepAndDraw() {
    RunWatch* watch = world_.findSystem<RunWatch>();
    if (playback_)
        stepPlayback();
    else if (watch && watch->busy())
        stepWatch(*watch);
    else
        stepWorld();
    showSpeed();
    audio_.update(world_, true);
    view_.render(world_, pacer_.times());
    hotkeys_.afterDraw();
    // The picture is taken after drawing but before the swap, as the back buffer's content is
    // undefined afterwards. A frame limit of 0 or less counts as 1 here, so at least one frame is
    // drawn first.
    if (screenshotRun_ && pacer_.frames() >= std::max(frames_, 1LL)) {
        failed_ = !view_.writeScreenshot(screenshotFile_);
        quit_ = true;
    }
    window_.swap();
    // In a played window a negative limit means no limit.
    if (!screenshotRun_ && frames_ >= 0 && pacer_.frames() >= frames_) quit_ = true;
    if (world_.application().quitRequested()) quit_ = true;
    // The flag is true only when neither the host nor vertical sync (swap interval 0 means off)
    // holds the frames back. Screenshot runs pass false.
    pacer_.endFrame(!screenshotRun_ && !host::pacesFrames() && SDL_GL_GetSwapInterval() == 0);
}

}  // namespace hp
