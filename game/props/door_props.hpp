#pragma once
// Doors, gates, barriers and the truck plank that open for the player's vehicle. Their moving
// parts are Animator state machines in the scene: the "slide" parameter opens and shuts them,
// the "GATE_Barrier" state lifts a gate barrier.
#include "engine/core/component.hpp"
#include "engine/core/object.hpp"

namespace hp {
class Animator;
}

namespace hp::game {

// Turns the garage door one step by hand on the entering and leaving frames.
class GarageAnim final : public Component {
  public:
    static constexpr float stepDegreesPerSecond = 220 * 10;

    Ref<GameObject> GarageDoor;
    Ref<Animator> GarageDoorAnim;

    void onTriggerEnter(Collider& other) override;
    void onTriggerExit(Collider& other) override;
    void SlideDoors(bool state);
};

class Gate_Barrier final : public Component {
  public:
    static constexpr const char* openState = "GATE_Barrier";

    Ref<GameObject> GarageDoor;
    Ref<Animator> GarageDoorAnim;

    void start() override;
    void onTriggerEnter(Collider& other) override;
    void SlideDoors(bool state);
};

// Sliding double door: opens for any body and shuts when it leaves.
class doorclose final : public Component {
  public:
    Ref<GameObject> leftdoor;
    Ref<GameObject> rightdoor;
    Ref<Animator> leftanim;
    Ref<Animator> rightanim;

    void start() override;
    void onTriggerEnter(Collider& other) override;
    void onTriggerExit(Collider& other) override;
    void SlideDoors(bool state);
};

// Truck ramp: the plank slides down and the player's body holds still a moment, once a level.
class truckanimation final : public Component {
  public:
    Ref<GameObject> player;
    Ref<GameObject> truckplank;
    Ref<Animator> truckpark;

    void start() override;
    void onTriggerEnter(Collider& other) override;
    void onTriggerExit(Collider& other) override;
    void slideparkdoor(bool state);
    void kinemticfalse();
    void destroyscript();
};

}  // namespace hp::game
