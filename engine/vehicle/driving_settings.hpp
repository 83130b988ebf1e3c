#pragma once
// The process-wide driving preset. Its current instance lives in the keep-alive scene, so a
// preset set in one scene stays in force in the next until something sets it again; a
// DrivingSettings placed in a scene hands its preset to that instance the first time only.
#include "engine/core/component.hpp"
#include "engine/core/object.hpp"
#include "engine/reflect/value.hpp"

namespace hp {

class World;

enum class DrivingPreset { simulator, fun };

// What a preset does to every car.
struct HandlingProfile {
    float forwardGrip = 1;      // times the wheels' forward friction stiffness
    float sidewaysGrip = 1;     // times their sideways friction stiffness
    float steerSpeed = 2.5f;    // steering input travel per second
    float highSpeedSteer = 1;   // times the car's high-speed steer angle
    float yawStability = 0;     // yaw-rate correction towards the steered path (1/s)
    float antiRoll = 1;         // times the car's anti-roll force
    float downforce = 1;        // times the car's downforce
    float tractionSlip = 0.8f;  // drive torque is cut on an axle spinning past this slip
    float brakeSlip = 0.6f;     // brake torque is cut on a wheel locking past this slip
};

class DrivingSettings final : public Component {
  public:
    static Ref<DrivingSettings> instance;

    DrivingPreset preset = DrivingPreset::simulator;

    void awake() override;

    // The current instance, made in the keep-alive scene if there is none yet.
    static DrivingSettings& ensure(World& world);
    // The handling of a preset; `current` is that of the current instance (simulator if none).
    static HandlingProfile profile(DrivingPreset p);
    static HandlingProfile current();

    void SetSimulator() { preset = DrivingPreset::simulator; }
    void SetFun() { preset = DrivingPreset::fun; }
};

}  // namespace hp

HP_ENUM(hp::DrivingPreset, "simulator", "fun");
