#pragma once
// Pressable UI controls: Button, Slider, Scrollbar. UiEvents feeds them pointer events after
// hit testing; their bindings (lists of CallSpec) run through the class registry.
//   {"type": "Button", "interactable": true,
//    "onClick": [{"target": "@uictl", "op": "PauseButton"},
//                {"target": "@panel", "op": "SetActive", "arg": true}]}
#include <string_view>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/math.hpp"
#include "engine/reflect/value.hpp"

namespace hp {

class Image;

// Runs bindings in order. A failing one (unknown op, missing target, thrown error) is reported
// through World::reportError at `owner` and the rest still run. A binding without its own
// argument gets `value` when given (a slider passes its new value).
void runBindings(Component& owner, const std::vector<CallSpec>& bindings, std::string_view list,
                 const Value* value = nullptr);

// Shared by every control: interactable flag, tint colours, pointer state.
class Selectable : public Component {
  public:
    bool interactable = true;
    Color normalColor{1, 1, 1, 1};
    Color highlightedColor{0.96f, 0.96f, 0.96f, 1};
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

    // True while a pointer that went down on this control is held, wherever it is now.
    bool pressed() const { return pressCount_ > 0; }
    bool highlighted() const { return hovered_; }
    bool isInteractable() const { return interactable && isActiveAndEnabled(); }
    // The colour the renderer multiplies the control's image with.
    Color tint() const;

    // Pointer events, called by UiEvents.
    void press(Vec2 point);
    // `over`: released over this control, which makes it a click. False when the press had
    // already been dropped (the control was switched off meanwhile).
    bool release(Vec2 point, bool over);
    void drag(Vec2 point) { onDrag(point); }
    void setHovered(bool h) { hovered_ = h; }

    // A control switched off loses its pointer state; no up or click bindings run.
    void onDisable() override;

  protected:
    virtual void onPress(Vec2) {}
    virtual void onRelease(Vec2, bool /*over*/) {}
    virtual void onDrag(Vec2) {}

  private:
    int pressCount_ = 0;
    bool hovered_ = false;
};

class Button : public Selectable {
  public:
    std::vector<CallSpec> onClick;
    std::vector<CallSpec> onDown;
    std::vector<CallSpec> onUp;

    // Runs onClick as a click would, if the button is interactable (game code, keyboard).
    void invokeClick();

  protected:
    void onPress(Vec2) override;
    void onRelease(Vec2, bool over) override;
};

// A horizontal slider, 0 at the left edge of its rect and 1 at the right.
class Slider : public Selectable {
  public:
    Ref<Image> fillImage;  // its fillAmount follows the value
    std::vector<CallSpec> onValueChanged;

    float value() const { return value_; }
    // Clamped to 0..1 (NaN: 0); runs onValueChanged when the value changes.
    void setValue(float v);
    // Scene data and restores use this one: no bindings run.
    void setValueWithoutNotify(float v);

    void onEnable() override;

  protected:
    void onPress(Vec2 p) override { followPointer(p); }
    void onDrag(Vec2 p) override { followPointer(p); }

  private:
    void followPointer(Vec2 p);
    void syncFill();
    float value_ = 0;
};

class Scrollbar : public Selectable {
  public:
    std::vector<CallSpec> onValueChanged;

    float value() const { return value_; }
    // Clamped to 0..1 (NaN: 0); runs onValueChanged when the value changes.
    void setValue(float v);
    void setValueWithoutNotify(float v);
    // Handle length as a fraction of the track, 0..1.
    float size() const { return size_; }
    void setSize(float s);

  private:
    float value_ = 0;
    float size_ = 0.2f;
};

}  // namespace hp
