#pragma once
// The window's own keys, never seen by the game: F1 developer overlay, F11 fullscreen (kept
// in the settings), F12 screenshot (a PNG in the screenshot folder; the path is printed).
#include <SDL.h>

#include <filesystem>

namespace hp {

class GameView;
class WindowSettings;

class WindowHotkeys {
  public:
    // `screenshotRun`: a --screenshot run, which keeps its window as it is.
    WindowHotkeys(GameView& view, WindowSettings& settings, std::filesystem::path screenshotDir,
                  bool screenshotRun);

    // True when `e` was one of these keys (then nothing else gets it).
    bool handle(const SDL_Event& e);
    // After the frame is drawn: writes the F12 screenshot asked for during its events.
    void afterDraw();

  private:
    GameView& view_;
    WindowSettings& settings_;
    std::filesystem::path screenshotDir_;
    bool screenshotRun_;
    bool wantShot_ = false;
};

}  // namespace hp
