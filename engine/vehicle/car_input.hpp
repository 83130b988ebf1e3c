#pragma once
// On-screen driving controls. Their operations are meant for UI buttons' press and release
// bindings; while a control is held and its object is active, the car it drives (its `car`,
// or the player's car when that is empty) gets it as input.
#include "engine/core/component.hpp"
#include "engine/core/object.hpp"
#include "engine/vehicle/car_controller.hpp"

namespace hp {

// The throttle pedal: while `pressed`, the car accelerates as if the throttle were held.
class ThrottleButton final : public Component {
  public:
    bool pressed = false;
    Ref<CarController> car;

    void Press() { pressed = true; }
    void Release() { pressed = false; }
    void SetPressed(bool p) { pressed = p; }
    CarController* target() const;

    void update() override;
};

// Steering, gas, brake and handbrake buttons.
class CarInputButtons final : public Component {
  public:
    Ref<CarController> car;
    CarTouchState held;

    void SteerLeftDown() { held.steerLeft = true; }
    void SteerLeftUp() { held.steerLeft = false; }
    void SteerRightDown() { held.steerRight = true; }
    void SteerRightUp() { held.steerRight = false; }
    void GasDown() { held.gas = true; }
    void GasUp() { held.gas = false; }
    void BrakeDown() { held.brake = true; }
    void BrakeUp() { held.brake = false; }
    void HandbrakeDown() { held.handbrake = true; }
    void HandbrakeUp() { held.handbrake = false; }
    void ReleaseAll() { held = {}; }
    CarController* target() const;

    void update() override;
    void onDisable() override { held = {}; }
};

}  // namespace hp
