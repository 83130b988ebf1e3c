#pragma once
// The pick-up component on the root of every car-transport car: it collects coins and health
// (showing an indicator for a few seconds), notices the truck's park point and hands the
// delivery to the transport sequence, and plays the loading cut scene in which the car drives
// itself up the ramp, settles on the truck and is frozen there. On its way up it keeps to a
// loading pace and stops short of whatever stands ahead on the deck (the headboard, or the car
// loaded before it), so every car gets a place of its own.
#include "engine/core/component.hpp"
#include "engine/core/object.hpp"
#include "engine/core/routine.hpp"

namespace hp::game {

class newpick final : public Component {
  public:
    // Seconds an indicator stays up after a pick-up.
    static constexpr float indicatorSeconds = 3;

    static Ref<newpick> ins;

    Ref<GameObject> healthimg;
    Ref<GameObject> coinimg;
    Ref<GameObject> StaticTruck;      // carries the animator with "Go"
    Ref<GameObject> AnimaCam;         // the cut-scene camera
    Ref<GameObject> GasButton;        // carries the car package's ThrottleButton
    Ref<GameObject> OtherObjContain;  // the park point entered, set in play

    // Loading pace, and the gap left to what stands ahead.
    static constexpr float loadingSpeed = 5;    // m/s
    static constexpr float loadingBraking = 4;  // m/s^2 planned
    static constexpr float stopGap = 0.5f;      // m

    void start() override;
    void onTriggerEnter(Collider& other) override;
    void fixedUpdate() override;

    void waitoff();
    void Exicute();
    Routine CutScene();

  private:
    void arriveAtPark(GameObject& park);
    void setGas(bool pressed);
    // One physics step of the drive up onto the truck.
    void driveToPlace();
    // Free way ahead of the car's body, up to `range` metres.
    float clearanceAhead(float range) const;
    void setKinematic(bool kinematic);
    void showDrivingControls(bool shown);

    bool loading_ = false;  // the cut scene's drive onto the truck is on
};

}  // namespace hp::game
