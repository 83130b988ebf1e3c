#pragma once
// One frame's SDL events, in order of who may take them: the developer overlay looks at each,
// the window's own keys are taken first, then a shown full-screen ad (it holds the input
// until closed), then the game's Input. Tracks whether the window is closed, unfocused or
// hidden; every held key and finger is let go when it goes to the background. While a
// recorded run plays, its watcher takes what the game would have had.
#include <functional>

union SDL_Event;

namespace hp {

class GameView;
class Window;
class WindowHotkeys;
class WindowInput;
class World;

class WindowEvents {
  public:
    WindowEvents(World& world, Window& window, GameView& view, WindowInput& input,
                 WindowHotkeys& hotkeys)
        : world_(world), window_(window), view_(view), input_(input), hotkeys_(hotkeys) {}

    void poll();
    // Sees each event before the game's Input; true: the game does not get it.
    void setWatcher(std::function<bool(const SDL_Event&)> watcher) {
        watcher_ = std::move(watcher);
    }
    bool quit() const { return quit_; }
    // Unfocused or hidden: the game holds still.
    bool inBackground() const { return !focused_ || hidden_; }
    bool hidden() const { return hidden_; }

  private:
    void windowEvent(int event);

    World& world_;
    Window& window_;
    GameView& view_;
    WindowInput& input_;
    WindowHotkeys& hotkeys_;
    std::function<bool(const SDL_Event&)> watcher_;
    bool focused_ = true, hidden_ = false, quit_ = false;
};

}  // namespace hp
