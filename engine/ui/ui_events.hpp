#pragma once
// Pointer events for the UI: hit testing and pressing controls. The window feeds it mouse and
// touch events; the scenario runner's `click OBJ` goes through the same path at the centre of
// the object's rect. Points are screen pixels, origin top-left.
//
// Hit test: of the elements collectUiElements returns (enabled canvases, active objects), the
// last drawn one under the point that catches pointer events wins. Enabled Images with
// raycastTarget and enabled controls (Button, Slider, Scrollbar) catch them, even when not
// interactable; Text does not. The hit goes to the nearest enabled control on the hit object or
// above it, so an icon inside a button presses the button.
#include <functional>
#include <map>
#include <string>

#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "engine/core/world.hpp"

namespace hp {

class GameObject;
class RectTransform;
class Selectable;

class UiEvents : public System {
  public:
    // Pointer id of the synthetic presses click() makes.
    static constexpr int kClickPointer = -1;

    explicit UiEvents(World& world) : world_(world) {}
    static UiEvents& of(World& world) { return world.system<UiEvents>(); }

    // The topmost element catching pointer events under the point, or null.
    GameObject* hitTest(float x, float y);
    // The control that would receive a press at the point (interactable or not), or null.
    Selectable* controlAt(float x, float y);

    // Presses the control under the point if it is interactable; returns it, or null.
    Selectable* pointerDown(float x, float y, int pointer = 0);
    // Releases what this pointer holds (wherever the pointer is now). Returns true when it was
    // released over the same control: a click.
    bool pointerUp(float x, float y, int pointer = 0);
    // Hover highlight, and drags a held slider.
    void pointerMove(float x, float y, int pointer = 0);
    // Down and up at one point; true when a control took the click.
    bool click(float x, float y);

    // Centre of the object's rect in screen pixels.
    static Vec2 centerOf(const RectTransform& rt);
    // Clicks at the centre of the object's rect, exactly as a mouse would: whatever is on top
    // there gets the click (logged when that is not the object). False, with the reason, when the
    // object cannot be clicked at all: no RectTransform, inactive, not on an enabled canvas,
    // empty rect.
    bool clickObject(GameObject& target, std::string& error);

    bool holding(int pointer) const { return held_.count(pointer) != 0; }

    // Told of every press and release, and of moves while a pointer holds a control: what a
    // recorded run needs to press the same controls again.
    enum class PointerAction : uint8_t { down, up, move };
    using PointerObserver = std::function<void(PointerAction, float x, float y, int pointer)>;
    void setPointerObserver(PointerObserver observer) { observer_ = std::move(observer); }

    void sceneUnloaded(Scene&) override;

  private:
    struct Hit {
        GameObject* object = nullptr;
        Selectable* control = nullptr;
    };
    Hit hitAt(Vec2 p);

    World& world_;
    std::map<int, Ref<Selectable>> held_;
    Ref<Selectable> hovered_;
    PointerObserver observer_;
};

}  // namespace hp
