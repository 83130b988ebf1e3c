/*
 * Turns pointer positions into presses, releases, drags and hover changes on controls. Positions
 * are resolved by hitAt, while held_ remembers which control each pointer went down on, so the
 * matching up reaches it wherever the pointer ends. Controls are kept as Ref because the bindings
 * a press or release runs may destroy them or call back in here. Scripted clicks go through
 * pointerDown and pointerUp and so meet the same rules as real ones.
 */
#include "engine/ui/ui_events.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "engine/core/log.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/controls.hpp"
#include "engine/ui/image.hpp"

namespace hp {
namespace {

bool catchesPointer(const GameObject& o) {
    for (auto& c : o.components()) {
        if (!c->enabled()) continue;
        if (auto* img = dynamic_cast<const Image*>(c.get()); img && img->raycastTarget) return true;
        if (dynamic_cast<const Selectable*>(c.get())) return true;
    }
    return false;
}

// Looks at enabled, not at interactable: a greyed-out control still takes the hit instead of
// letting it through to a control further up.
Selectable* enabledControl(const GameObject& o) {
    for (auto& c : o.components())
        if (auto* s = dynamic_cast<Selectable*>(c.get()); s && s->enabled()) return s;
    return nullptr;
}

bool isWithin(const GameObject* o, const GameObject& ancestor) {
    for (; o; o = o->parent())
        if (o == &ancestor) return true;
    return false;
}

}  // namespace

// Walks the draw order backwards, so the first match is the topmost and ends the search even when
// no control is found. The climb for a control includes the canvas object but goes no higher.
UiEvents::Hit UiEvents::hitAt(Vec2 p) {
    std::vector<UiElement> elements = collectUiElements(world_);
    for (auto it = elements.rbegin(); it != elements.rend(); ++it) {
        if (!it->rect.contains(p) || !catchesPointer(*it->object)) continue;
        Hit hit{it->object, nullptr};
        const GameObject* top = &it->canvas->gameObject();
        for (GameObject* o = it->object; o && !hit.control; o = o->parent()) {
            hit.control = enabledControl(*o);
            if (o == top) break;
        }
        return hit;
    }
    return {};
}

GameObject* UiEvents::hitTest(float x, float y) {
    return hitAt({x, y}).object;
}

Selectable* UiEvents::controlAt(float x, float y) {
    return hitAt({x, y}).control;
}

Selectable* UiEvents::pointerDown(float x, float y, int pointer) {
    if (observer_) observer_(PointerAction::down, x, y, pointer);
    // A down without an up (a lost window event): let go of the old press first.
    if (auto it = held_.find(pointer); it != held_.end()) {
        // Copied and erased before release, whose bindings may change held_ and invalidate the
        // iterator. Passing false keeps this from counting as a click.
        Ref<Selectable> old = it->second;
        held_.erase(it);
        if (Selectable* s = old.tryGet()) s->release({x, y}, false);
    }
    // Looked up after the old press is let go, since its bindings may have changed what lies here.
    Selectable* s = controlAt(x, y);
    if (!s || !s->isInteractable()) return nullptr;
    // Recorded before press so that holding() is already true for its bindings. The local Ref
    // makes the result null if they destroy the control.
    held_[pointer] = Ref<Selectable>(s);
    Ref<Selectable> ref(s);
    s->press({x, y});
    return ref.tryGet();
}

bool UiEvents::pointerUp(float x, float y, int pointer) {
    if (observer_) observer_(PointerAction::up, x, y, pointer);
    auto it = held_.find(pointer);
    if (it == held_.end()) return false;
    Ref<Selectable> ref = it->second;
    held_.erase(it);
    Selectable* s = ref.tryGet();
    if (!s) return false;
    // Tested before release, because the up and click bindings may hide or move the control.
    bool over = controlAt(x, y) == s;
    return s->release({x, y}, over) && over;
}

void UiEvents::pointerMove(float x, float y, int pointer) {
    if (observer_ && held_.count(pointer)) observer_(PointerAction::move, x, y, pointer);
    Selectable* now = controlAt(x, y);
    Selectable* before = hovered_.tryGet();
    // One hover is shared by all pointers, so the last one to move decides it.
    if (before != now) {
        if (before) before->setHovered(false);
        if (now) now->setHovered(true);
        hovered_ = Ref<Selectable>(now);
    }
    if (auto it = held_.find(pointer); it != held_.end())
        if (Selectable* s = it->second.tryGet()) s->drag({x, y});
}

bool UiEvents::click(float x, float y) {
    // Its own pointer id keeps a scripted click from releasing what a real pointer holds.
    pointerDown(x, y, kClickPointer);
    return pointerUp(x, y, kClickPointer);
}

Vec2 UiEvents::centerOf(const RectTransform& rt) {
    return rt.screenRect().center();
}

// True means the click was sent, not that the target received it.
bool UiEvents::clickObject(GameObject& target, std::string& error) {
    if (!target.getComponent<RectTransform>()) {
        error = fmt::format("{} has no RectTransform to click", target.path());
        return false;
    }
    if (!target.activeInHierarchy()) {
        error = fmt::format("{} is not active", target.path());
        return false;
    }
    std::vector<UiElement> elements = collectUiElements(world_);
    auto el = std::find_if(elements.begin(), elements.end(),
                           [&](const UiElement& e) { return e.object == &target; });
    if (el == elements.end()) {
        error = fmt::format("{} is not on an enabled canvas", target.path());
        return false;
    }
    if (el->rect.width <= 0 || el->rect.height <= 0) {
        error = fmt::format("{} has an empty rect", target.path());
        return false;
    }
    Vec2 p = el->rect.center();
    Hit hit = hitAt(p);
    // Used only for the log line: the hit counts as reaching the target when it lands on the
    // target or a descendant, or resolves to a control on the target itself.
    bool reaches = hit.object && (isWithin(hit.object, target) ||
                                  (hit.control && &hit.control->gameObject() == &target));
    if (!reaches)
        log::info("click {} at ({}, {}): the pointer lands on {}", target.path(), p.x, p.y,
                  hit.object ? hit.object->path() : std::string("nothing"));
    click(p.x, p.y);
    return true;
}

// Dead controls are dropped without a release; presses on surviving ones stay held.
void UiEvents::sceneUnloaded(Scene&) {
    std::erase_if(held_, [](const auto& kv) { return !kv.second.alive(); });
    if (!hovered_.alive()) hovered_.reset();
}

}  // namespace hp
