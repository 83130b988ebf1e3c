#pragma once
// The rider: animator parameters from the bike, hand and foot targets on the bike, and the
// fall. A probe ahead of the bike that hits something at very high speed throws the rider off
// as a ragdoll; the level fails 3 s later in the bike modes, and after `RestTime` the rider
// is seated again and the bike stood up.
#include "engine/core/component.hpp"
#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "engine/media/animator.hpp"

namespace hp {
class AudioSource;
class Rigidbody;
}  // namespace hp

namespace hp::game {

class BikeHandler;

struct IKPointsClass {
    Ref<GameObject> rightHand, leftHand, rightFoot, leftFoot;
};

class BikeAnimation final : public Component {
  public:
    static constexpr float kFallSpeed = 500;  // speed unit
    static constexpr float kFailDelay = 3;    // s from the fall to the level's failure

    Ref<Animator> animator;
    bool ikActive = false;
    float RestTime = 5;
    IKPointsClass IKPoints;
    Ref<GameObject> myBike;
    Ref<GameObject> player;
    Ref<GameObject> eventPoint;
    Ref<AudioSource> crashSound;
    Ref<Rigidbody> bikeRigidbody;
    Ref<BikeHandler> BikeScript;
    Vec3 myPosition{0, 0, 0};
    Quat myRotation = identityQuat();
    float timer = 0;
    float steer = 0, speed = 0;
    float groundedTime = 0;
    bool grounded = true;

    void DisableRagdoll(bool active);
    void onfailfall();

    void awake() override;
    void update() override;
    void lateUpdate() override;

  private:
    void fallProbe(BikeHandler& bike);
    void seat(BikeHandler& bike);
    void animate(BikeHandler& bike, float dt);

    // The rider whose ragdoll is switched off and stays so: seating again each frame then
    // need not walk the rider's parts. Only DisableRagdoll switches them.
    Ref<GameObject> ragdollOffFor_;
    Animator::Parameter speedParameter_{"speed"}, rightParameter_{"right"},
        groundedParameter_{"grounded"};
};

}  // namespace hp::game
