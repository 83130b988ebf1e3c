/*
 * Turns stored progress into the state of the mode screen and stores what the player picks there.
 * modeselction unlocks buttons and chooses a flare once, when the scene starts; the mode_select
 * and modeselect methods then write the choices to the store, each class under its own key.
 * Material_Inv later reads the environment number that modeoffroads stores.
 */
#include "game/menu/mode_screen.hpp"

#include "engine/core/world.hpp"
#include "engine/media/animator.hpp"
#include "engine/reflect/registry.hpp"
#include "engine/store/store.hpp"
#include "engine/ui/controls.hpp"
#include "game/flow/level_result.hpp"
#include "game/foundation/current_instance.hpp"
#include "game/foundation/progress_keys.hpp"

namespace hp::game {

namespace {

void makeInteractable(GameObject& button) {
    required(button.getComponent<Button>(), "Button on a mode button").interactable = true;
}

Animator& animatorOf(GameObject& o) {
    return required(o.getComponent<Animator>(), "Animator on " + o.name());
}

}  // namespace

// Numbers run from 1 to 7 and are not checked, so flare(0) or flare(8) would read outside the
// array. The same holds for modeButton().
Ref<GameObject>& modeselction::flare(int n) {
    Ref<GameObject>* flares[] = {&flare1, &falre2, &flare3, &flare4, &flare5, &flare6, &flare7};
    return *flares[n - 1];
}

Ref<GameObject>& modeselction::modeButton(int n) {
    Ref<GameObject>* modes[] = {&mode1, &mode2, &mode3, &mode4, &mode5, &mode6, &mode7};
    return *modes[n - 1];
}

// Flares above `last` are not touched. That is enough for start(), whose steps call this with
// rising numbers.
void modeselction::onlyFlare(int last) {
    for (int n = 1; n < last; ++n) flare(n)->setActive(false);
    flare(last)->setActive(true);
}

// The steps run in this order on purpose: the flare of the last step that fires stays on.
void modeselction::start() {
    PlayerStore& store = world().store();
    const int32_t U = store.getInt(keys::UnlockedLevels, 0);
    const int32_t B = store.getInt(keys::UnlockedLevelsBike, 0);
    const int32_t P = store.getInt(keys::UnlockedLevelsParking, 0);
    const int32_t Q = store.getInt(keys::UnlockedLevelsBikeParking, 0);
    // Scheduled by name: the string has to match the operation registered below for animation1().
    invoke("animation1", 3);
    if (U >= 20) makeInteractable(*modeButton(2));
    // The counters stop at 19 and 39 in the level lists, so 40 is out of reach: the two
    // off-road shortcuts also open once the transport mode's last level has been won.
    if (U >= 40 || lastLevelWon(store, modeInfo(Mode::carTransport)))
        makeInteractable(*modeButton(6));
    // With U = 25 and B = 20 this lights flare 2, then the next step puts it out and lights flare
    // 3. Button 2 was already unlocked above, because the upper limit of 39 applies to the flare
    // alone.
    if (U >= 20 && U <= 39) onlyFlare(2);
    if (B >= 20) {
        onlyFlare(3);
        makeInteractable(*modeButton(3));
    }
    if (P >= 50) {
        onlyFlare(4);
        makeInteractable(*modeButton(4));
    }
    if (Q >= 50) {
        onlyFlare(5);
        makeInteractable(*modeButton(5));
    }
    if (U >= 40 && U <= 59) onlyFlare(6);
    if (B >= 40) {
        onlyFlare(7);
        makeInteractable(*modeButton(7));
    }
    // Opens the button without moving the flare, so the flare chosen by the steps above stays lit.
    if (lastLevelWon(store, modeInfo(Mode::bikeTransport))) makeInteractable(*modeButton(7));
}

void modeselction::mode_select(int32_t mode) {
    world().store().setInt(keys::Mode_Select, mode);
}

void modeselction::animation1() {
    animatorOf(*scrollanim).setEnabled(false);
}

// Numbers 1 to 4 leave just that button's animator running, and 5 to 7 stop all four, as those
// modes have no animator here. Any other number is still stored but leaves the animators as they
// are.
void modeanimator::mode_select(int32_t anim) {
    world().store().setInt(keys::animatorpref, anim);
    Ref<GameObject>* animated[] = {&mode1, &mode2, &mode3, &mode4};
    if (anim >= 1 && anim <= 7)
        for (int n = 1; n <= 4; ++n) animatorOf(**animated[n - 1]).setEnabled(n == anim);
}

// Material_Inv applies 1, 2 and 3 as snow, forest and desert; for other values it keeps the
// scene's own look.
void modeoffroads::modeselect(int32_t m) {
    world().store().setInt(keys::modeselect, m);
}

}  // namespace hp::game

using hp::game::modeanimator;
using hp::game::modeoffroads;
using hp::game::modeselction;

HP_REGISTER(modeselction)
    .field("mode1", &modeselction::mode1)
    .field("mode2", &modeselction::mode2)
    .field("mode3", &modeselction::mode3)
    .field("mode4", &modeselction::mode4)
    .field("mode5", &modeselction::mode5)
    .field("mode6", &modeselction::mode6)
    .field("mode7", &modeselction::mode7)
    .field("flare1", &modeselction::flare1)
    .field("falre2", &modeselction::falre2)
    .field("flare3", &modeselction::flare3)
    .field("flare4", &modeselction::flare4)
    .field("flare5", &modeselction::flare5)
    .field("flare6", &modeselction::flare6)
    .field("flare7", &modeselction::flare7)
    .field("scrollanim", &modeselction::scrollanim)
    .op("mode_select", &modeselction::mode_select)
    .op("animation1", &modeselction::animation1);

HP_REGISTER(modeanimator)
    .field("mode1", &modeanimator::mode1)
    .field("mode2", &modeanimator::mode2)
    .field("mode3", &modeanimator::mode3)
    .field("mode4", &modeanimator::mode4)
    .op("mode_select", &modeanimator::mode_select);

HP_REGISTER(modeoffroads).op("modeselect", &modeoffroads::modeselect);
