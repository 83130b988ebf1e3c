#pragma once
// Menus without a mouse: a focus that the arrow keys (and the gamepad's d-pad, which the window
// maps to them) move between the buttons showing on screen, Enter (gamepad A) presses it, and
// Escape (gamepad B) presses the topmost showing button marked CancelButton ("back").
//
// A button takes part when it is interactable, has click bindings, carries no NoNavigation and
// is what a mouse would hit at its centre (so buttons under an open panel, under a lock or off
// screen are left out). The focus moves to the nearest button in the pressed direction; once a
// menu key was used, a newly opened page focuses its FirstFocus button, else its first one. Keys
// are read at the end of each frame, after the game's own steps, from the world's Input.
#include "engine/core/component.hpp"
#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "engine/core/world.hpp"

namespace hp {

class Button;

// Escape and gamepad B press the button this sits on (the topmost showing one, when several).
class CancelButton : public Component {};
// Keeps a button out of the arrow-key focus (in-level buttons while driving with the arrows).
class NoNavigation : public Component {};
// The button a page's focus starts on instead of its first one (the safe answer of a dialog).
class FirstFocus : public Component {};

class UiFocus : public System {
  public:
    explicit UiFocus(World& world) : world_(world) {}
    static UiFocus& of(World& world) { return world.system<UiFocus>(); }

    // The focused button while it still takes part, else null.
    Button* focused();
    // Moves the focus along a screen direction (x right, y down); focuses the first button
    // when none is.
    void move(Vec2 direction);
    // Presses the focused button (or focuses the first one when none is). True when pressed.
    bool submit();
    // Presses the topmost showing CancelButton. True when one was pressed.
    bool cancel();

    void endOfFrame() override;
    void sceneUnloaded(Scene&) override { focus_.reset(); }

  private:
    bool takesPart(Button& b);
    World& world_;
    Ref<Button> focus_;
    bool keyboard_ = false;  // a menu key was used: keep a focus on whatever page is open
};

}  // namespace hp
