/*
 * Passes on-screen button state to a car once per update, where it counts for a short time, so a
 * held button has to be sent again each frame.
 */
#include "engine/vehicle/car_input.hpp"

#include "engine/reflect/registry.hpp"
#include "engine/vehicle/vehicle_manager.hpp"

namespace hp {
namespace {

// A car set on the component wins over the manager's player car; with neither, the result is null
// and the callers send nothing.
CarController* carFor(const Ref<CarController>& own) {
    if (CarController* c = own.tryGet()) return c;
    VehicleManager* m = VehicleManager::instance.tryGet();
    return m ? m->player() : nullptr;
}

}  // namespace

CarController* ThrottleButton::target() const {
    return carFor(car);
}

void ThrottleButton::update() {
    // Release needs no message, because the car's frame stamp runs out.
    if (!pressed) return;
    if (CarController* c = target()) c->pushThrottleButton();
}

CarController* CarInputButtons::target() const {
    return carFor(car);
}

void CarInputButtons::update() {
    // Sent even with nothing held, so a released button clears at once instead of waiting for the
    // last push to lapse.
    if (CarController* c = target()) c->pushTouch(held);
}

}  // namespace hp

using hp::CarInputButtons;
using hp::ThrottleButton;

HP_REGISTER(ThrottleButton)
    .field("pressed", &ThrottleButton::pressed)
    .field("car", &ThrottleButton::car)
    .op("Press", &ThrottleButton::Press)
    .op("Release", &ThrottleButton::Release)
    .op("SetPressed", &ThrottleButton::SetPressed);

HP_REGISTER(CarInputButtons)
    .field("car", &CarInputButtons::car)
    .op("SteerLeftDown", &CarInputButtons::SteerLeftDown)
    .op("SteerLeftUp", &CarInputButtons::SteerLeftUp)
    .op("SteerRightDown", &CarInputButtons::SteerRightDown)
    .op("SteerRightUp", &CarInputButtons::SteerRightUp)
    .op("GasDown", &CarInputButtons::GasDown)
    .op("GasUp", &CarInputButtons::GasUp)
    .op("BrakeDown", &CarInputButtons::BrakeDown)
    .op("BrakeUp", &CarInputButtons::BrakeUp)
    .op("HandbrakeDown", &CarInputButtons::HandbrakeDown)
    .op("HandbrakeUp", &CarInputButtons::HandbrakeUp)
    .op("ReleaseAll", &CarInputButtons::ReleaseAll);
