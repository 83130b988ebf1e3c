/*
 * Moves a motorbike rider between seated and thrown, with one countdown, timer, deciding when the
 * rider returns. Each update drains the timer, casts a short ray ahead of a fast bike, reseats the
 * rider whenever the timer stands at 0, then feeds the animator; lateUpdate places the hand and
 * foot targets. A hit detaches the rider, turns the ragdoll on, sets bike.crash and restarts the
 * timer; the next reseating stands the bike up and clears the flag.
 */
#include "game/bike/bike_animation.hpp"

#include <vector>

#include "engine/core/world.hpp"
#include "engine/media/animator.hpp"
#include "engine/media/audio.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/reflect/registry.hpp"
#include "engine/store/store.hpp"
#include "game/bike/bike_handler.hpp"
#include "game/flow/parking_ui_controllers.hpp"
#include "game/flow/transport_ui_controllers.hpp"
#include "game/foundation/mode_binding.hpp"
#include "game/foundation/progress_keys.hpp"

namespace hp::game {

namespace {
constexpr float kProbeLength = 1;
constexpr float kStandUpForce = 10000;
}  // namespace

void BikeAnimation::awake() {
    GameObject& bikeObject = *myBike;
    BikeScript = Ref<BikeHandler>(bikeObject.getComponent<BikeHandler>());
    GameObject& rider = *player;
    animator = Ref<Animator>(rider.getComponent<Animator>());
    // The rider must already sit correctly under its parent at this point: this local pose is what
    // seat restores, under the bike's MainBody.
    myPosition = rider.transform().localPosition();
    myRotation = rider.transform().localRotation();
    DisableRagdoll(true);
    bikeRigidbody = Ref<Rigidbody>(bikeObject.getComponent<Rigidbody>());
}

// Passing true switches the ragdoll on: bodies become non-kinematic and colliders are enabled.
// Passing false does the reverse and remembers the rider in ragdollOffFor_, which lets seat skip
// the search on later frames.
void BikeAnimation::DisableRagdoll(bool active) {
    GameObject* rider = player.tryGet();
    if (!rider) return;
    std::vector<Rigidbody*> bodies;
    rider->getComponentsInChildren(bodies, true);
    for (Rigidbody* b : bodies) b->setIsKinematic(!active);
    std::vector<Collider*> colliders;
    rider->getComponentsInChildren(colliders, true);
    for (Collider* c : colliders) c->setEnabled(active);
    ragdollOffFor_ = active ? Ref<GameObject>() : Ref<GameObject>(rider);
}

void BikeAnimation::onfailfall() {
    const int32_t mode = world().store().getInt(keys::Mode_Select, 0);
    if (mode == modeInfo(Mode::bikeParking).number())
        currentUi<Mode::bikeParking>().OnFail();
    else if (mode == modeInfo(Mode::bikeTransport).number())
        currentUi<Mode::bikeTransport>().OnFail();
}

void BikeAnimation::fallProbe(BikeHandler& bike) {
    GameObject* origin = eventPoint.tryGet();
    if (!origin || bike.speed <= kFallSpeed) return;
    const Transform& t = origin->transform();
    // In the air the ray dips about 14 degrees (0.25 down for 1 forward). It is normalised before
    // the cast so that kProbeLength stays the true reach.
    const Vec3 dir = bike.grounded ? t.forward() : t.transformDirection(Vec3(0, -0.25f, 1));
    RaycastHit hit;
    if (!PhysicsWorld::of(world()).raycast(t.position(), glm::normalize(dir), hit, kProbeLength))
        return;
    Collider* other = hit.other();
    GameObject* bikeRoot = myBike.tryGet();
    if (!other || (bikeRoot && other->gameObject().root() == bikeRoot->root())) return;
    GameObject& rider = *player;
    // Must come before the detach: having a parent tells a rider still on the bike from one
    // already thrown, so later hits during the same fall do not replay the sound.
    if (AudioSource* s = crashSound.tryGet(); s && rider.parent()) s->Play();
    rider.setParent(nullptr);
    DisableRagdoll(true);
    if (Animator* a = animator.tryGet()) a->setEnabled(false);
    bike.crash = true;
    timer = RestTime;
    invoke("onfailfall", kFailDelay);
}

void BikeAnimation::seat(BikeHandler& bike) {
    GameObject& rider = *player;
    if (Animator* a = animator.tryGet()) a->setEnabled(true);
    if (ragdollOffFor_.tryGet() != &rider) DisableRagdoll(false);
    if (GameObject* body = bike.bikeSetting.MainBody.tryGet()) {
        if (rider.parent() != body) rider.setParent(body, false);
        rider.transform().setLocalPosition(myPosition);
        rider.transform().setLocalRotation(myRotation);
    }
    // Still set from the last fall, so this runs once per recovery and not on each seated frame.
    // Only yaw is kept: angles of (40, 90, 70) degrees become (0, 90, 0).
    if (bike.crash) {
        if (Rigidbody* rb = bikeRigidbody.tryGet()) {
            rb->AddForce(Vec3(0, 1, 0) * kStandUpForce);
            rb->MoveRotation(quatFromEuler(Vec3(0, transform().eulerAngles().y, 0)));
        }
        bike.crash = false;
    }
}

void BikeAnimation::animate(BikeHandler& bike, float dt) {
    Animator* a = animator.tryGet();
    if (!a || !a->enabled()) return;
    // The grounded value read here is last frame's, since it is refreshed below. When the test
    // fails, steer eases out at 10 units per second, so from 1 it reaches 0 in 0.1 s.
    if (bike.speed > 50 && grounded)
        steer = bike.steer;
    else
        steer = moveTowards(steer, 0, 10 * dt);
    if (bike.grounded) {
        grounded = true;
        groundedTime = 2;
    } else {
        // Draining from 2 at 10 per second, contact must be lost for about 0.2 s before the
        // animator is told, so short hops over bumps do not flicker the pose.
        groundedTime = moveTowards(groundedTime, 0, 10 * dt);
        if (groundedTime == 0) grounded = false;
    }
    speed = bike.currentGear == 0 && bike.Backward ? -bike.speed : bike.speed;
    a->setFloat(speedParameter_, speed);
    a->setFloat(rightParameter_, steer);
    a->setBool(groundedParameter_, grounded);
}

void BikeAnimation::update() {
    BikeHandler* bike = BikeScript.tryGet();
    if (!bike) return;
    const float dt = world().time().deltaTime;
    timer = moveTowards(timer, 0, dt);
    // The probe comes before seating: a hit sets timer to RestTime, which keeps seat from putting
    // the rider straight back in the same frame.
    fallProbe(*bike);
    if (timer == 0) seat(*bike);
    animate(*bike, dt);
}

void BikeAnimation::lateUpdate() {
    Animator* a = animator.tryGet();
    BikeHandler* bike = BikeScript.tryGet();
    // A fall disables the animator, so a thrown rider gets no targets from here.
    if (!a || !a->enabled() || !bike) return;
    auto goal = [&](AvatarIKGoal g, const Ref<GameObject>& point) {
        if (GameObject* p = point.tryGet()) {
            a->setIKPosition(g, p->transform().position());
            a->setIKRotation(g, p->transform().rotation());
        }
    };
    if (!ikActive) {
        a->setIKPositionWeight(AvatarIKGoal::rightHand, 0);
        a->setIKRotationWeight(AvatarIKGoal::rightHand, 0);
        return;
    }
    for (AvatarIKGoal g : {AvatarIKGoal::leftFoot, AvatarIKGoal::rightFoot, AvatarIKGoal::leftHand,
                           AvatarIKGoal::rightHand}) {
        a->setIKPositionWeight(g, 1);
        a->setIKRotationWeight(g, 1);
    }
    goal(AvatarIKGoal::leftHand, IKPoints.leftHand);
    // The member speed is negative in reverse, so backing up at 1 or faster updates the left hand
    // alone. The left foot joins only above 30: at 20 the other three are placed.
    if (speed > -1) {
        goal(AvatarIKGoal::rightHand, IKPoints.rightHand);
        goal(AvatarIKGoal::rightFoot, IKPoints.rightFoot);
        if (bike->speed > 30) goal(AvatarIKGoal::leftFoot, IKPoints.leftFoot);
    }
}

}  // namespace hp::game

using hp::game::BikeAnimation;

// These points sit inside a nested struct, out of reach of a plain member pointer, so each gets a
// getter and setter pair.
#define HP_IK_POINT(NAME, MEMBER)                                       \
    .property(                                                          \
        NAME, [](const BikeAnimation& b) { return b.IKPoints.MEMBER; }, \
        [](BikeAnimation& b, hp::Ref<hp::GameObject> v) { b.IKPoints.MEMBER = v; })

HP_REGISTER(BikeAnimation)
    .field("animator", &BikeAnimation::animator)
    .field("ikActive", &BikeAnimation::ikActive)
    .field("RestTime", &BikeAnimation::RestTime) HP_IK_POINT("IKPoints.rightHand", rightHand)
        HP_IK_POINT("IKPoints.leftHand", leftHand) HP_IK_POINT("IKPoints.rightFoot", rightFoot)
            HP_IK_POINT("IKPoints.leftFoot", leftFoot)
    .field("myBike", &BikeAnimation::myBike)
    .field("player", &BikeAnimation::player)
    .field("eventPoint", &BikeAnimation::eventPoint)
    .field("crashSound", &BikeAnimation::crashSound)
    .field("bikeRigidbody", &BikeAnimation::bikeRigidbody)
    .field("BikeScript", &BikeAnimation::BikeScript)
    .field("myPosition", &BikeAnimation::myPosition)
    .field("myRotation", &BikeAnimation::myRotation)
    .field("timer", &BikeAnimation::timer)
    .field("steer", &BikeAnimation::steer)
    .field("speed", &BikeAnimation::speed)
    .field("groundedTime", &BikeAnimation::groundedTime)
    .field("grounded", &BikeAnimation::grounded)
    .op("DisableRagdoll", &BikeAnimation::DisableRagdoll)
    .op("onfailfall", &BikeAnimation::onfailfall);
