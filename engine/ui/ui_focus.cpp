/*
 * Drives the on-screen buttons from the keyboard. At the end of a frame one key is turned into a
 * move, a submit or a cancel, and all three work on the buttons currently drawn. Whether a button
 * can be reached is decided by the same hit test the mouse uses, so both agree on what is covered.
 * The focus is stored as a Ref and checked again at every use, since pages can open or close in
 * between.
 */
#include "engine/ui/ui_focus.hpp"

#include <limits>
#include <vector>

#include "engine/platform/input.hpp"
#include "engine/reflect/registry.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/controls.hpp"
#include "engine/ui/ui_events.hpp"

namespace hp {

// These carry no fields; their presence on a button's object is all that is tested.
HP_REGISTER(CancelButton);
HP_REGISTER(NoNavigation);
HP_REGISTER(FirstFocus);

namespace {

Vec2 centre(const Button& b) {
    const RectTransform* rt = b.getComponent<RectTransform>();
    return rt ? rt->screenRect().center() : Vec2(0);
}

// Buttons on screen in draw order.
std::vector<Button*> buttonsShowing(World& world) {
    std::vector<Button*> out;
    for (const UiElement& e : collectUiElements(world))
        if (Button* b = e.object->getComponent<Button>()) out.push_back(b);
    return out;
}

}  // namespace

bool UiFocus::takesPart(Button& b) {
    if (!b.isInteractable() || b.onClick.empty() || b.getComponent<NoNavigation>()) return false;
    const RectTransform* rt = b.getComponent<RectTransform>();
    if (!rt) return false;
    const Vec2 c = rt->screenRect().center();
    return UiEvents::of(world_).controlAt(c.x, c.y) == &b;
}

// A button that stops taking part is not forgotten: it counts as focused again if it returns
// before another is chosen.
Button* UiFocus::focused() {
    Button* b = focus_.tryGet();
    return b && takesPart(*b) ? b : nullptr;
}

// A zero direction picks a starting button when nothing is focused and changes nothing otherwise,
// as every along is then 0.
void UiFocus::move(Vec2 d) {
    Button* from = focused();
    Button* best = nullptr;
    float bestScore = std::numeric_limits<float>::max();
    for (Button* b : buttonsShowing(world_)) {
        if (b == from || !takesPart(*b)) continue;
        if (!from) {
            // The first button showing, unless the page names the one to start on.
            if (!best) best = b;
            if (b->getComponent<FirstFocus>()) {
                best = b;
                break;
            }
            continue;
        }
        const Vec2 v = centre(*b) - centre(*from);
        const float along = v.x * d.x + v.y * d.y;
        // Drops buttons behind or level with the current one.
        if (along <= 1) continue;
        const float across = std::abs(v.x * d.y - v.y * d.x);
        // Sideways distance costs double. Going right, a button 100 px straight ahead scores 100
        // and beats one 50 ahead and 40 off, at 130.
        const float score = along + 2 * across;
        if (score < bestScore) {
            bestScore = score;
            best = b;
        }
    }
    if (best) focus_ = Ref<Button>(best);
}

bool UiFocus::submit() {
    Button* b = focused();
    if (!b) {
        move({0, 0});
        return false;
    }
    b->invokeClick();
    return true;
}

// Unlike takesPart, this accepts buttons marked NoNavigation or without click bindings. It returns
// straight after invokeClick, as the bindings may destroy other buttons in the list.
bool UiFocus::cancel() {
    std::vector<Button*> showing = buttonsShowing(world_);
    for (auto it = showing.rbegin(); it != showing.rend(); ++it) {
        Button& b = **it;
        if (!b.getComponent<CancelButton>() || !b.isInteractable()) continue;
        const RectTransform* rt = b.getComponent<RectTransform>();
        const Vec2 c = rt ? rt->screenRect().center() : Vec2(-1);
        if (UiEvents::of(world_).controlAt(c.x, c.y) != &b) continue;
        b.invokeClick();
        return true;
    }
    return false;
}

void UiFocus::endOfFrame() {
    Input& in = world_.input();
    const struct {
        const char* key;
        Vec2 d;
    } arrows[] = {{"up", {0, -1}}, {"down", {0, 1}}, {"left", {-1, 0}}, {"right", {1, 0}}};
    // Only one key acts per frame: escape first, then enter, then the first arrow found.
    if (in.getKeyDown("escape")) {
        keyboard_ = true;
        cancel();
    } else if (in.getKeyDown("return") || in.getKeyDown("keypad enter")) {
        keyboard_ = true;
        submit();
    } else {
        for (const auto& a : arrows)
            if (in.getKeyDown(a.key)) {
                keyboard_ = true;
                move(a.d);
                break;
            }
    }
    // Once the menus are worked with keys, a page that opens gets a focus of its own.
    if (keyboard_ && !focused()) move({0, 0});
}

}  // namespace hp
