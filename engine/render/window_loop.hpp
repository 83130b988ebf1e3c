#pragma once
// One frame of the window, called by the host's frame loop (engine/render/host.hpp):
//   events → World::frame(real dt) → audio → draw (3D, UI, overlay) → swap
// While the window is in the background the world is not stepped (game state untouched) and
// the sound holds.
#include <memory>
#include <string>

#include "engine/render/audio_output.hpp"
#include "engine/render/frame_pacing.hpp"
#include "engine/render/game_view.hpp"
#include "engine/render/window_events.hpp"
#include "engine/render/window_hotkeys.hpp"
#include "engine/render/window_input.hpp"
#include "engine/render/window_settings.hpp"

namespace hp {

class RunPlayback;
class RunWatch;
class Window;
class World;
struct WindowOptions;

class WindowLoop {
  public:
    // `fullscreen`: how the window opened.
    WindowLoop(World& world, Window& window, const WindowOptions& options, ViewConfig view,
               bool fullscreen);
    ~WindowLoop();
    WindowLoop(const WindowLoop&) = delete;
    WindowLoop& operator=(const WindowLoop&) = delete;

    // One frame; false once the window is to close.
    bool frame();
    // 1 when a requested screenshot could not be written.
    int result() const { return failed_ ? 1 : 0; }
    const FramePacer& pacer() const { return pacer_; }

  private:
    void holdInBackground();
    void stepAndDraw();
    void stepWorld();
    void stepPlayback();
    void stepWatch(RunWatch& watch);
    // While a recorded run plays: 1, 2, 4 (a click or tap: the next) set the speed, Escape,
    // gamepad B or the replay panel's BACK ends it; none of the player's input reaches the game.
    bool watchEvent(const SDL_Event& e);
    void setSpeed(int speed);
    void showSpeed();

    World& world_;
    Window& window_;
    const long long frames_;  // WindowOptions::frames
    const std::string screenshotFile_;
    bool screenshotRun_;
    GameView view_;
    AudioOutput audio_;
    WindowInput input_;
    WindowSettings settings_;
    WindowHotkeys hotkeys_;
    WindowEvents events_;
    FramePacer pacer_;
    bool quit_ = false, failed_ = false;
    RunPlayback* playback_ = nullptr;
    int speed_ = 1;  // of the --replay playback
};

}  // namespace hp
