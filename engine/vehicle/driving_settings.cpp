/*
 * Keeps one driving preset in force across scenes and turns it into handling numbers. A component
 * that awakes while no instance is alive becomes the instance if it sits in the keep-alive scene;
 * otherwise ensure makes one there and it copies its preset over. current reads the preset afresh
 * on each call.
 */
#include "engine/vehicle/driving_settings.hpp"

#include "engine/core/log.hpp"
#include "engine/core/world.hpp"
#include "engine/reflect/registry.hpp"

namespace hp {

Ref<DrivingSettings> DrivingSettings::instance;

void DrivingSettings::awake() {
    if (instance.alive() && instance.get() != this) return;  // the process-wide one stays
    if (gameObject().scene() == &world().keepAliveScene()) {
        instance = Ref<DrivingSettings>(this);
        return;
    }
    // A scene's settings seed the process-wide instance the first time only.
    DrivingSettings& kept = ensure(world());
    kept.preset = preset;
}

DrivingSettings& DrivingSettings::ensure(World& world) {
    if (DrivingSettings* d = instance.tryGet()) return *d;
    GameObject& o = world.createObject("DrivingSettings", nullptr, &world.keepAliveScene());
    DrivingSettings& d = o.addComponent<DrivingSettings>();
    // Set here too, so the instance is in place on return whether or not awake has run by then.
    instance = Ref<DrivingSettings>(&d);
    return d;
}

HandlingProfile DrivingSettings::profile(DrivingPreset p) {
    HandlingProfile h;
    // The simulator preset keeps the struct's defaults; fun raises grip and cuts torque at lower
    // slip (traction 0.3 instead of 0.8).
    if (p == DrivingPreset::fun) {
        h.forwardGrip = 1.3f;
        h.sidewaysGrip = 1.6f;
        h.steerSpeed = 6.f;
        h.highSpeedSteer = 1.6f;
        h.yawStability = 4.f;
        h.antiRoll = 2.f;
        h.downforce = 2.f;
        h.tractionSlip = 0.3f;
        h.brakeSlip = 0.25f;
    }
    return h;
}

HandlingProfile DrivingSettings::current() {
    DrivingSettings* d = instance.tryGet();
    return profile(d ? d->preset : DrivingPreset::simulator);
}

}  // namespace hp

using hp::DrivingSettings;

HP_REGISTER(DrivingSettings)
    .field("preset", &DrivingSettings::preset)
    .op("SetSimulator", &DrivingSettings::SetSimulator)
    .op("SetFun", &DrivingSettings::SetFun)
    .instance(&DrivingSettings::instance);
