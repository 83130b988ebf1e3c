#pragma once
// The world's Settings as the window applies and writes them: volumes, shadow quality and
// fullscreen whenever the settings change, and F11's fullscreen kept for the next start. The
// window follows the fullscreen setting only when it changes, so --fullscreen holds until the
// player picks otherwise.
#include <cstdint>

namespace hp {

class GameView;
class Settings;
class Window;
class World;

class WindowSettings {
  public:
    // `fullscreen`: how the window opened. `fixed` (a screenshot run) never switches it.
    WindowSettings(World& world, Window& window, GameView& view, bool fullscreen, bool fixed);

    // Applies the settings if they changed since last time.
    void apply();
    // F11: switches the window and writes the choice into the settings file.
    void toggleFullscreenAndKeep();

  private:
    World& world_;
    Settings& settings_;
    Window& window_;
    GameView& view_;
    bool fixed_;
    uint64_t applied_ = 0;  // the settings revision last applied
    bool fullscreen_;
    bool fullscreenSetting_;
};

}  // namespace hp
