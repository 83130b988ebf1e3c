#pragma once
// The pick-up component on the root of every car-transport car: it collects coins and health
// (showing an indicator for a few seconds), notices the truck's park point and hands the
// delivery to the transport sequence, and plays the loading cut scene in which the car drives
// itself up the ramp, settles on the truck and is frozen there.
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

    void start() override;
    void onTriggerEnter(Collider& other) override;

    void waitoff();
    void Exicute();
    Routine CutScene();

  private:
    void arriveAtPark(GameObject& park);
    void setGas(bool pressed);
    void setKinematic(bool kinematic);
    void showDrivingControls(bool shown);
};

}  // namespace hp::game
