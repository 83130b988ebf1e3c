/*
 * Prepares one level list for the stored mode, then scrolls it. awake reads the mode and its
 * counter once, so Mode_Select must be stored before this object wakes. After that the arrows only
 * set a target in k and raise ButtonClicked; update moves the bar there over several frames and
 * picks the page from the bar's value.
 */
#include "game/menu/slider_menu.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/core/checked.hpp"
#include "engine/core/world.hpp"
#include "engine/platform/application.hpp"
#include "engine/reflect/registry.hpp"
#include "engine/store/store.hpp"
#include "engine/ui/controls.hpp"
#include "game/foundation/modes.hpp"
#include "game/foundation/progress_keys.hpp"

namespace hp::game {

namespace {

// How each mode's counter maps onto its level list, by mode number.
struct LockRule {
    int32_t cap;        // written back when the counter passes it
    bool countReached;  // the counter counts reachable levels (entries below it), car transport
};
// Indexed by mode number - 1, so the order is fixed, and a sixth mode would need a row here.
constexpr std::array<LockRule, 5> lockRules{{
    {19, true},
    {39, false},
    {49, false},
    {49, false},
    {19, false},
}};

}  // namespace

void SliderMenu::awake() {
    world().screen().setSleepTimeout(Screen::neverSleep);
    PlayerStore& store = world().store();
    const ModeInfo* mode = modeByNumber(store.getInt(keys::Mode_Select, 0));
    // With no mode for the stored number, every lock stays as the scene has it.
    if (!mode) return;
    const LockRule& rule = lockRules[static_cast<size_t>(mode->number() - 1)];
    // With a cap of 39, a counter of 40 or more is written back to the store as 39.
    if (store.getInt(mode->unlockedKey, 0) >= rule.cap + 1)
        store.setInt(mode->unlockedKey, rule.cap);
    // Read again because the line above may have lowered it. A counter of 3 hides locks 0 to 2
    // when it counts reachable levels and 0 to 3 otherwise; at 0 the first kind hides none and the
    // second hides lock 0.
    const int32_t n = store.getInt(mode->unlockedKey, 0);
    if (rule.countReached) {
        if (n >= 1)
            for (int32_t i = 0; i <= n - 1; ++i) HP_AT(Slide_Locks, i)->setActive(false);
    } else if (n >= 0) {
        for (int32_t i = 0; i <= n; ++i) HP_AT(Slide_Locks, i)->setActive(false);
    }
}

Scrollbar* SliderMenu::scrollbar() const {
    switch (ScrollType) {
        case scrolltype::Horizontal:
            return &*HorizontalScrollbar;
        case scrolltype::Vertical:
            return &*VerticalScrollbar;
    }
    return nullptr;
}

void SliderMenu::step(float by) {
    // Starts from where the bar is now, not from the old target. Pressed with the bar at 0.1 on
    // its way to 0.25, a step of 0.25 aims at 0.35.
    if (Scrollbar* bar = scrollbar()) k = bar->value();
    k = std::clamp(k + by, 0.f, 1.f);
    ButtonClicked = true;
}

void SliderMenu::NextButton() {
    step(ScrollStep);
}

void SliderMenu::PreviousButton() {
    step(-ScrollStep);
}

// After an arrow press the bar glides to k; the page nearest the bar's value shows, so a
// dragged bar turns the pages too.
void SliderMenu::update() {
    Scrollbar* bar = scrollbar();
    if (!bar) return;
    if (ButtonClicked) {
        const float maxStep = scrollSpeed * world().time().deltaTime;
        const float now = bar->value();
        // The last step lands exactly on k, which lets the compare below end the glide. At speed 3
        // and 0.02 s a frame moves 0.06, so 0 to 0.25 goes 0.06, 0.12, 0.18, 0.24, 0.25.
        const float next = std::abs(k - now) <= maxStep ? k : now + std::copysign(maxStep, k - now);
        bar->setValue(next);
        if (next == k) ButtonClicked = false;
    }
    showPage(bar->value());
}

void SliderMenu::showPage(float value) {
    if (pages.empty()) return;
    const int last = static_cast<int>(pages.size()) - 1;
    // With five pages a value of 0.4 gives 1.6, so page 2 shows. The clamp keeps a value outside 0
    // to 1 on the first or last page.
    const int page = std::clamp(static_cast<int>(std::lround(value * last)), 0, last);
    // shown_ starts at -1, so the first call sets every page, and later calls act only when the
    // page changes.
    if (page == shown_) return;
    for (int i = 0; i <= last; ++i) HP_AT(pages, i)->setActive(i == page);
    shown_ = page;
}

}  // namespace hp::game

using hp::game::scrolltype;
using hp::game::SliderMenu;

// The names stand in the order of the enum's values, 0 then 1.
HP_ENUM(scrolltype, "Horizontal", "Vertical");

HP_REGISTER(SliderMenu)
    .field("Slide_Locks", &SliderMenu::Slide_Locks)
    .field("ScrollType", &SliderMenu::ScrollType)
    .field("HorizontalScrollbar", &SliderMenu::HorizontalScrollbar)
    .field("VerticalScrollbar", &SliderMenu::VerticalScrollbar)
    .field("ScrollStep", &SliderMenu::ScrollStep)
    .field("k", &SliderMenu::k)
    .field("ButtonClicked", &SliderMenu::ButtonClicked)
    .field("pages", &SliderMenu::pages)
    .field("scrollSpeed", &SliderMenu::scrollSpeed)
    .op("NextButton", &SliderMenu::NextButton)
    .op("PreviousButton", &SliderMenu::PreviousButton);
