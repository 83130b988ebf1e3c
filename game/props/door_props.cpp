/*
 * Moves doors, a barrier and a truck's plank when something enters or leaves a trigger. The work
 * is done either by turning the door's transform or through an Animator, mostly by its boolean
 * parameter "slide". Except in GarageAnim, start looks up the animators that the bool methods use,
 * so those methods must not run before it. Apart from doorclose, the triggers react only to
 * colliders tagged Player.
 */
#include "game/props/door_props.hpp"

#include "engine/core/world.hpp"
#include "engine/media/animator.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/reflect/registry.hpp"
#include "game/foundation/current_instance.hpp"

namespace hp::game {

namespace {
constexpr const char* slide = "slide";

// `field` is only the text handed to required, to say which component on which object was needed.
Ref<Animator> animatorOn(GameObject& o, const char* field) {
    return Ref<Animator>(&required(o.getComponent<Animator>(), field));
}
}  // namespace

void GarageAnim::onTriggerEnter(Collider& other) {
    if (!other.compareTag("Player")) return;
    GameObject& door = *GarageDoor;
    // A running animator could write the door's pose again and undo the turn made on the next
    // line.
    required(door.getComponent<Animator>(), "Animator on GarageDoor").setEnabled(false);
    door.transform().rotate(Vec3(0, 0, -stepDegreesPerSecond * world().time().deltaTime));
}

void GarageAnim::onTriggerExit(Collider& other) {
    if (!other.compareTag("Player")) return;
    GarageDoor->transform().rotate(Vec3(0, 0, stepDegreesPerSecond * world().time().deltaTime));
}

// GarageAnim has no start to look this animator up, so the scene must set GarageDoorAnim itself.
void GarageAnim::SlideDoors(bool state) {
    GarageDoorAnim->setBool(slide, state);
}

void Gate_Barrier::start() {
    // Replaces whatever the scene stored in GarageDoorAnim with the animator found on GarageDoor.
    GarageDoorAnim = animatorOn(*GarageDoor, "Animator on GarageDoor");
}

void Gate_Barrier::onTriggerEnter(Collider& other) {
    if (!other.compareTag("Player")) return;
    // Plays the open state directly and leaves "slide" alone; that parameter changes only through
    // SlideDoors.
    required(GarageDoor->getComponent<Animator>(), "Animator on GarageDoor").Play(openState);
}

void Gate_Barrier::SlideDoors(bool state) {
    GarageDoorAnim->setBool(slide, state);
}

void doorclose::start() {
    leftanim = animatorOn(*leftdoor, "Animator on leftdoor");
    rightanim = animatorOn(*rightdoor, "Animator on rightdoor");
}

// There is no tag check here, so any collider moves the two doors, not just the player's.
void doorclose::onTriggerEnter(Collider&) {
    SlideDoors(true);
}

void doorclose::onTriggerExit(Collider&) {
    SlideDoors(false);
}

void doorclose::SlideDoors(bool state) {
    leftanim->setBool(slide, state);
    rightanim->setBool(slide, state);
}

void truckanimation::start() {
    truckpark = animatorOn(*truckplank, "Animator on truckplank");
}

// Holds the player still for a second while the plank moves. The release is queued before the
// switch-off due at the same moment; keep that order, as the body must not stay kinematic once
// this object is inactive.
void truckanimation::onTriggerEnter(Collider& other) {
    if (!other.compareTag("Player")) return;
    slideparkdoor(true);
    // A kinematic body does not respond to forces or gravity, so the vehicle stays put until
    // kinemticfalse runs.
    required(player->getComponent<Rigidbody>(), "Rigidbody on player").setIsKinematic(true);
    invoke("kinemticfalse", 1);
    invoke("destroyscript", 1);
}

void truckanimation::onTriggerExit(Collider& other) {
    if (!other.compareTag("Player")) return;
    slideparkdoor(true);
    invoke("destroyscript", 2);
}

void truckanimation::slideparkdoor(bool state) {
    truckpark->setBool(slide, state);
}

void truckanimation::kinemticfalse() {
    required(player->getComponent<Rigidbody>(), "Rigidbody on player").setIsKinematic(false);
}

// Nothing is destroyed: the object is only made inactive, and setting it active again would bring
// the trigger back.
void truckanimation::destroyscript() {
    gameObject().setActive(false);
}

}  // namespace hp::game

using namespace hp::game;

HP_REGISTER(GarageAnim)
    .field("GarageDoor", &GarageAnim::GarageDoor)
    .field("GarageDoorAnim", &GarageAnim::GarageDoorAnim)
    .op("SlideDoors", &GarageAnim::SlideDoors);
HP_REGISTER(Gate_Barrier)
    .field("GarageDoor", &Gate_Barrier::GarageDoor)
    .field("GarageDoorAnim", &Gate_Barrier::GarageDoorAnim)
    .op("SlideDoors", &Gate_Barrier::SlideDoors);
HP_REGISTER(doorclose)
    .field("leftdoor", &doorclose::leftdoor)
    .field("rightdoor", &doorclose::rightdoor)
    .field("leftanim", &doorclose::leftanim)
    .field("rightanim", &doorclose::rightanim)
    .op("SlideDoors", &doorclose::SlideDoors);
// onTriggerEnter and onTriggerExit pass kinemticfalse and destroyscript to invoke as strings, so
// the spellings here must match theirs.
HP_REGISTER(truckanimation)
    .field("player", &truckanimation::player)
    .field("truckplank", &truckanimation::truckplank)
    .field("truckpark", &truckanimation::truckpark)
    .op("slideparkdoor", &truckanimation::slideparkdoor)
    .op("kinemticfalse", &truckanimation::kinemticfalse)
    .op("destroyscript", &truckanimation::destroyscript);
