/*
 * Turns contacts into counted hits and plays out what follows each one. The collision and trigger
 * callbacks and the fixed-step scan all go through touch(), which calls hit() only when touches_
 * has no entry for the struck object; fixedUpdate() refreshes and expires those entries. hit()
 * changes the struck object's look, reports to the mode's UI controller and either shows the hits
 * or starts the failure show. The rest runs later through invoke(), working on whichever object
 * hurdles and barrier hold by then.
 */
#include "game/flow/fail_hits.hpp"

#include "engine/core/log.hpp"
#include "engine/core/world.hpp"
#include "engine/media/animator.hpp"
#include "engine/media/audio.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/contacts.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/platform/application.hpp"
#include "engine/reflect/registry.hpp"
#include "game/flow/parking_ui_controllers.hpp"
#include "game/foundation/current_instance.hpp"
#include "game/foundation/mode_binding.hpp"
#include "game/foundation/vehicle_parts.hpp"

namespace hp::game {

namespace {
// One row per mode. HitCounter keeps a reference to its row instead of a copy, so the table has to
// outlive the counters, which namespace scope ensures.
constexpr HitRules hitTable[] = {
    {.mode = Mode::carParking,
     .playsHitSound = true,
     .partChild = parts::carHidden,
     .partGrandchild = -1,
     .bodyFromAncestors = false},
    {.mode = Mode::bikeParking,
     .playsHitSound = false,
     .partChild = parts::bikeFirst,
     .partGrandchild = parts::bikeHidden,
     .bodyFromAncestors = true},
};

// A composite obstacle (a parked car, a barrier with a swinging arm) is drawn by a child.
MeshRenderer& rendererOf(GameObject& o) {
    // A renderer on the object itself wins; children are searched only when it has none.
    MeshRenderer* own = o.getComponent<MeshRenderer>();
    if (!own) own = o.getComponentInChildren<MeshRenderer>(true);
    return required(own, "MeshRenderer on the struck object " + o.path());
}
}  // namespace

void HitCounter::onCollisionEnter(Collision& c) {
    GameObject* other = c.gameObject.tryGet();
    if (other && other->compareTag("Hurdles")) touch(*other, false);
}

void HitCounter::onTriggerEnter(Collider& other) {
    if (other.compareTag("barrier")) touch(other.gameObject(), true);
}

// Scans the contacts at and below the vehicle's object, then ages the touches. If the last contact
// or near contact was at 10.0 s, the entry survives until 10.3 s and goes in the first step after
// that; the next contact then counts as a new hit.
void HitCounter::fixedUpdate() {
    PhysicsWorld& physics = PhysicsWorld::of(world());
    const double now = world().time().timeSinceLevelLoad;
    for (const PhysicsWorld::Touch& t : physics.touchesBelow(gameObject())) {
        Collider* other = t.other.tryGet();
        if (!other) continue;
        if (t.trigger ? other->compareTag("barrier") : other->compareTag("Hurdles")) {
            Touch& on = touch(other->gameObject(), t.trigger);
            on.own = t.own;
            on.other = t.other;
        }
    }
    // Out of contact but still close: the touch goes on.
    for (Touch& t : touches_) {
        // Entries refreshed by the scan already carry this step's time and skip the distance test.
        // A touch known only from a callback has no collider pair yet, so distance cannot prolong
        // it.
        const Collider* own = t.own.tryGet();
        const Collider* other = t.other.tryGet();
        if (t.lastContact < now && own && other && physics.within(*own, *other, clearance))
            t.lastContact = now;
    }
    // A destroyed object's entry goes at once, whatever its age.
    std::erase_if(touches_, [&](const Touch& t) {
        return !t.struck.tryGet() || now - t.lastContact > sameTouchSeconds;
    });
}

// The returned reference points into touches_, so use it before anything adds or erases an entry.
HitCounter::Touch& HitCounter::touch(GameObject& struck, bool isBarrier) {
    const double now = world().time().timeSinceLevelLoad;
    for (Touch& t : touches_)
        if (t.struck.tryGet() == &struck) {
            t.lastContact = now;
            return t;
        }
    // Recorded before hit() runs, so a hit that fails part way is not counted again on the next
    // contact.
    touches_.push_back({Ref<GameObject>(&struck), now, {}, {}});
    hit(struck, isBarrier);
    return touches_.back();
}

void HitCounter::hit(GameObject& struck, bool isBarrier) {
    if (rules_.playsHitSound)
        required(getComponent<AudioSource>(), "AudioSource on the vehicle").Play();
    // hurdles and orignal_material belong together: the flashing puts this look back on this
    // object. The look has to be read before override_material replaces it.
    hurdles = Ref<GameObject>(&struck);
    MeshRenderer& look = rendererOf(struck);
    orignal_material = look.materials;
    look.materials = override_material;
    log::debug("hit {} on {}", starscount + 1, struck.path());
    levelUi().countHit();
    world().application().vibrate();
    hit_effects->setActive(true);
    if (isBarrier) {
        if (Animator* anim = struck.getComponent<Animator>()) {
            barrier = Ref<GameObject>(&struck);
            anim->setEnabled(false);
            invoke("wait", barrierStopSeconds);
        }
    }
    // starscount still excludes this hit. The first three arrive with 0, 1 and 2 and go to
    // showHits(); the fourth arrives with 3 and fails.
    if (starscount >= freeHits)
        failureShow();
    else
        showHits(starscount);
    ++starscount;
    invoke("swap_material", flashPeriod);
    invoke("hiteffectsfalse", hitEffectSeconds);
}

// Hides the vehicle part named by the mode's row: a direct child when partGrandchild is negative,
// otherwise a child of that child.
void HitCounter::failureShow() {
    GameObject& self = gameObject();
    GameObject& part = rules_.partGrandchild < 0
                           ? self.child(rules_.partChild)
                           : self.child(rules_.partChild).child(rules_.partGrandchild);
    part.setActive(false);
    hit_effects->setActive(false);
    fail_effects->setActive(true);
    Rigidbody* body = getComponent<Rigidbody>();
    // Climbs only while no body is found and the row permits it, so the nearest ancestor's body is
    // used.
    for (GameObject* up = self.parent(); !body && up && rules_.bodyFromAncestors; up = up->parent())
        body = up->getComponent<Rigidbody>();
    // A kinematic body no longer responds to forces or collisions, which holds the vehicle still
    // until failure() runs.
    required(body, "Rigidbody on the vehicle").setIsKinematic(true);
    invoke("failure", failureDelay);
}

void HitCounter::wait() {
    required(barrier->getComponent<Animator>(), "Animator on barrier").setEnabled(true);
}

void HitCounter::failure() {
    fail_effects->setActive(false);
    levelUi().failBecause(FailCause::hits);
}

// Two chains calling each other without end; each hit starts one more.
void HitCounter::swap_material() {
    rendererOf(*hurdles).materials = orignal_material;
    invoke("swap_material2", flashPeriod);
}

void HitCounter::swap_material2() {
    rendererOf(*hurdles).materials = override_material;
    invoke("swap_material", flashPeriod);
}

void HitCounter::hiteffectsfalse() {
    hit_effects->setActive(false);
}

template <class Self, Mode M>
HitCounterFor<Self, M>::HitCounterFor() : HitCounter(modeRow<M>(hitTable)) {}
template <class Self, Mode M>
void HitCounterFor<Self, M>::awake() {
    becomeCurrent(instance, static_cast<Self&>(*this));
}
template <class Self, Mode M>
LevelUiController& HitCounterFor<Self, M>::levelUi() const {
    return currentUi<M>();
}

// The template's members are defined in this source file, so other files can link only against the
// modes instantiated here. A new mode needs a line here and a row in hitTable.
template class HitCounterFor<Fail, Mode::carParking>;
template class HitCounterFor<UnCompleteBikeParking, Mode::bikeParking>;

// Receives the hits taken before the current one, so the first hit hides star 0 and the third
// hides 0 to 2. image_stars needs at least i + 1 entries.
void UnCompleteBikeParking::stars(int32_t i) {
    for (int32_t k = 0; k <= i; ++k) HP_AT(image_stars, k)->setActive(false);
}

}  // namespace hp::game

using namespace hp::game;

// The names passed to invoke() above are these op names; keep the spellings the same.
HP_REGISTER(HitCounter)
    .field("override_material", &HitCounter::override_material)
    .field("starscount", &HitCounter::starscount)
    .field("barrier", &HitCounter::barrier)
    .field("hurdles", &HitCounter::hurdles)
    .field("orignal_material", &HitCounter::orignal_material)
    .field("hit_effects", &HitCounter::hit_effects)
    .field("fail_effects", &HitCounter::fail_effects)
    .op("wait", &HitCounter::wait)
    .op("failure", &HitCounter::failure)
    .op("swap_material", &HitCounter::swap_material)
    .op("swap_material2", &HitCounter::swap_material2)
    .op("hiteffectsfalse", &HitCounter::hiteffectsfalse);
HP_REGISTER(Fail).inherits<HitCounter>().instance(&Fail::instance);
HP_REGISTER(UnCompleteBikeParking)
    .inherits<HitCounter>()
    .field("image_stars", &UnCompleteBikeParking::image_stars)
    .op("stars", &UnCompleteBikeParking::stars)
    .instance(&UnCompleteBikeParking::instance);
