/*
 * Turns presses, releases and pointer positions into control state and data-driven calls.
 * Selectable counts presses and passes them to the onPress and onRelease hooks, which Button
 * answers by running its binding lists. Slider and Scrollbar clamp a new value first and run
 * onValueChanged only if the stored value changed. The binding lists all go through runBindings,
 * which reports a call's error and goes on to the next.
 */
#include "engine/ui/controls.hpp"

#include <fmt/format.h>

#include <cmath>
#include <memory>

#include "engine/core/world.hpp"
#include "engine/reflect/registry.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/image.hpp"

namespace hp {

HP_REGISTER(Selectable)
    .field("interactable", &Selectable::interactable)
    .field("normalColor", &Selectable::normalColor)
    .field("highlightedColor", &Selectable::highlightedColor)
    .field("pressedColor", &Selectable::pressedColor)
    .field("disabledColor", &Selectable::disabledColor);
HP_REGISTER(Button)
    .inherits<Selectable>()
    .field("onClick", &Button::onClick)
    .field("onDown", &Button::onDown)
    .field("onUp", &Button::onUp);
HP_REGISTER(Slider)
    .inherits<Selectable>()
    .property("value", &Slider::value, &Slider::setValueWithoutNotify)
    .field("fillImage", &Slider::fillImage)
    .field("onValueChanged", &Slider::onValueChanged);
HP_REGISTER(Scrollbar)
    .inherits<Selectable>()
    .property("value", &Scrollbar::value, &Scrollbar::setValueWithoutNotify)
    .property("size", &Scrollbar::size, &Scrollbar::setSize)
    .field("onValueChanged", &Scrollbar::onValueChanged);

namespace {

float clampValue(float v) {
    // NaN becomes 0: it never equals itself, so a stored NaN would make setValue notify even when
    // nothing changed.
    return std::isnan(v) ? 0.f : clamp01(v);
}

}  // namespace

void runBindings(Component& owner, const std::vector<CallSpec>& bindings, std::string_view list,
                 const Value* value) {
    // A binding may edit the list or destroy the owner; run a copy and name the owner only
    // while it lives.
    const std::vector<CallSpec> calls = bindings;
    Ref<Component> self(owner);
    World& world = owner.world();
    for (size_t i = 0; i < calls.size(); ++i) {
        CallSpec call = calls[i];
        // An argument written in the binding wins; the control's value only fills a gap.
        if (value && !call.arg) call.arg = std::make_shared<Value>(*value);
        std::string step = fmt::format("{}[{}] {}", list, i, call.op);
        std::string error;
        world.guard(self.tryGet(), step, [&] { error = Registry::call(call); });
        if (!error.empty()) world.reportError(self.tryGet(), step, error);
    }
}

// --- Selectable ---

Color Selectable::tint() const {
    if (!isInteractable()) return disabledColor;
    if (pressed()) return pressedColor;
    if (hovered_) return highlightedColor;
    return normalColor;
}

void Selectable::press(Vec2 point) {
    // Counted before the hook, so that an onDisable set off by a binding clears this press as
    // well.
    ++pressCount_;
    onPress(point);
}

bool Selectable::release(Vec2 point, bool over) {
    // A release that arrives after onDisable has cleared the count is dropped, and no hook runs.
    if (pressCount_ == 0) return false;
    --pressCount_;
    onRelease(point, over);
    return true;
}

void Selectable::onDisable() {
    pressCount_ = 0;
    hovered_ = false;
}

// --- Button ---

void Button::invokeClick() {
    if (isInteractable()) runBindings(*this, onClick, "onClick");
}

void Button::onPress(Vec2) {
    runBindings(*this, onDown, "onDown");
}

// Letting go outside the button still runs onUp, but not onClick.
void Button::onRelease(Vec2, bool over) {
    runBindings(*this, onUp, "onUp");
    // onUp may have switched the button off.
    if (over && isInteractable()) runBindings(*this, onClick, "onClick");
}

// --- Slider ---

void Slider::setValue(float v) {
    float old = value_;
    setValueWithoutNotify(v);
    // Compared after clamping: at 1, setValue(1.5) stores 1 again and runs nothing.
    if (value_ == old) return;
    Value arg(value_);
    runBindings(*this, onValueChanged, "onValueChanged", &arg);
}

void Slider::setValueWithoutNotify(float v) {
    value_ = clampValue(v);
    syncFill();
}

void Slider::onEnable() {
    // Passes on a value that was set while fillImage did not resolve to an image.
    syncFill();
}

void Slider::syncFill() {
    if (Image* fill = fillImage.tryGet()) fill->setFillAmount(value_);
}

void Slider::followPointer(Vec2 p) {
    auto* rt = getComponent<RectTransform>();
    if (!rt) return;
    Rect r = rt->screenRect();
    if (r.width <= 0) return;
    // Both sides are in screen pixels: for a rect at x 100 and 200 wide, a pointer at 150 gives
    // 0.25. Past either end the result leaves 0..1 and setValue clamps it.
    setValue((p.x - r.x) / r.width);
}

// --- Scrollbar ---

void Scrollbar::setValue(float v) {
    float old = value_;
    setValueWithoutNotify(v);
    if (value_ == old) return;
    Value arg(value_);
    runBindings(*this, onValueChanged, "onValueChanged", &arg);
}

void Scrollbar::setValueWithoutNotify(float v) {
    value_ = clampValue(v);
}

void Scrollbar::setSize(float s) {
    // A size change runs no bindings, unlike a value change.
    size_ = clampValue(s);
}

}  // namespace hp
