#pragma once
// Window input into the engine's named Input and the UI's pointer events.
//
// Keyboard: arrows and the keys bound in the Input (WASD by default) drive the "Horizontal" and
// "Vertical" axes, the bound handbrake key (Space) the "Jump" button; every key is also an Input
// key under its lower-case name ("left shift", "page up", "g", "escape", "space", "up", ...).
// Held keys and axes are re-read every frame.
//
// Gamepad (the first SDL game controller): left stick x to "Horizontal"; left stick y, and the
// right trigger minus the left trigger, to "Vertical". Buttons: A "Jump" (and key "space"),
// B key "e", X the camera's bound key ("c"), Y key "r", Back key "g", Start key "escape", shoulders
// keys "page down" / "page up", left stick press key "left shift". For the menus the d-pad also
// gives the arrow keys, A "return" and B "escape". Vibration rumbles it.
//
// Mouse and touch: presses, releases and moves go to UiEvents (mouse pointer 0, fingers
// 1 + finger id), in screen pixels, so a held on-screen pedal stays pressed while held.
#include <SDL.h>

#include <set>
#include <string>

namespace hp {

class World;

class WindowInput {
  public:
    explicit WindowInput(World& world);
    ~WindowInput();
    WindowInput(const WindowInput&) = delete;
    WindowInput& operator=(const WindowInput&) = delete;

    // GL pixels per window coordinate (mouse events come in window coordinates).
    void setPixelRatio(float r) { pixelRatio_ = r > 0 ? r : 1; }

    // One SDL event. `pointerBlocked`: the developer overlay has the mouse.
    void handle(const SDL_Event& e, bool pointerBlocked = false);
    // Axes from what is held now, written when that changes; call once per frame before
    // World::frame.
    void updateAxes();
    // Lets go of every held key, button and pointer (the window lost focus), without clicks.
    void releaseAll();
    // Rumbles the gamepad, or logs a line when there is none.
    void vibrate(float strength = 0.75f, int milliseconds = 250);
    bool hasGamepad() const { return pad_ != nullptr; }

    // The Input key name of an SDL key ("left shift", "page up", "g"); empty for unnamed keys.
    static std::string keyName(SDL_Keycode key);

  private:
    void key(SDL_Keycode k, bool down);
    void padButton(Uint8 b, bool down);
    void openPad(int index);

    bool held(std::string_view name) const { return heldKeys_.count(std::string(name)) != 0; }
    void updateJump();

    World& world_;
    float pixelRatio_ = 1;
    std::set<std::string> heldKeys_;
    std::set<int> heldPointers_;
    bool padJump_ = false;
    float sentH_ = 0, sentV_ = 0;  // the axes as the keys and stick last set them
    SDL_GameController* pad_ = nullptr;
    bool controllerSystem_ = false;
};

}  // namespace hp
