#pragma once
// The motorbike's own controller: it makes two wheel colliders next to the wheel models, runs
// the gearbox, leans the visible body while the physical one stays upright, and every physics
// step turns the rider's input into brake, grip, boost, drive and steer on the two wheels.
// Speeds are in the bike's speed unit: 2.7 x the body's speed in m/s.
#include <array>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "engine/platform/input.hpp"
#include "engine/reflect/value.hpp"

namespace hp {
class AudioClip;
class AudioSource;
class Collider;
class Light;
class ParticleSystem;
class Rigidbody;
class WheelCollider;
}  // namespace hp

namespace hp::game {

class WheelSkidmarks;

struct WheelSetting {
    float Radius = 0.3f;
    float Weight = 1000;
    float Distance = 0.2f;
};

struct ConnectWheel {
    Ref<GameObject> wheelFront, wheelBack, AxleFront, AxleBack;
};

struct BikeWheels {
    ConnectWheel wheels;
    WheelSetting setting;
};

struct BikeLights {
    std::vector<Ref<Light>> brakeLights;
};

struct BikeSounds {
    Ref<AudioSource> IdleEngine, LowEngine, HighEngine, lowCrash, nitro, switchGear;
};

struct BikeParticles {
    Ref<GameObject> brakeParticlePrefab;
    Ref<ParticleSystem> shiftParticle1, shiftParticle2;
};

// One surface's sounds. The scene format has no nested records: the scene lists them as
// "bikeSetting.hitGround.brakeSound", ".groundSound" and ".grounded", one entry per surface.
struct HitGround {
    bool grounded = false;
    Ref<AudioClip> brakeSound, groundSound;
    Color brakeColor{1, 1, 1, 1};
};

struct BikeSetting {
    bool showNormalGizmos = false;
    std::vector<HitGround> hitGround;
    Ref<GameObject> bikerMan;
    std::vector<Ref<GameObject>> cameraSwitchView;
    Ref<GameObject> MainBody, bikeSteer;
    float maxWheelie = 40;
    float speedWheelie = 30;
    float slipBrake = 3;
    float springs = 35000;
    float dampers = 4000;
    float bikePower = 120;
    float shiftPower = 150;
    float brakePower = 8000;
    // Brake torque on both wheels while the throttle is released. 3000 suits a heavy bike on
    // heavy wheels; on a light one it locks them, and coasting stops it as hard as the brake.
    float coastBrake = 3000;
    Vec3 shiftCentre{0, -0.6f, 0};
    float maxSteerAngle = 30;
    float maxTurn = 1.5f;
    float shiftDownRPM = 1500;
    float shiftUpRPM = 4000;
    float idleRPM = 700;
    float stiffness = 1;
    bool automaticGear = true;
    std::vector<float> gears{-10, 9, 6, 4.5f, 3, 2.5f};
    float LimitBackwardSpeed = 60;
    float LimitForwardSpeed = 220;
};

// A conversion that remembers its last answer: the bike asks again each frame, often with the
// very same input (bit for bit, so -0 and 0 are told apart).
template <class In, class Out, Out (*Convert)(const In&)>
class LastAnswer {
  public:
    Out operator()(const In& in) {
        if (!known_ || !sameBits(in, in_)) {
            in_ = in;
            out_ = Convert(in);
            known_ = true;
        }
        return out_;
    }

  private:
    In in_{};
    Out out_{};
    bool known_ = false;
};
using EulerRotation = LastAnswer<Vec3, Quat, quatFromEuler>;

struct WheelComponent {
    Ref<GameObject> wheel, axle;
    Ref<WheelCollider> collider;
    Vec3 startPos{0, 0, 0};
    float rotation = 0;
    float maxSteer = 0;
    bool drive = false;
    // Found once (again only when gone): the physics pass asks every step.
    Ref<Collider> modelCollider;
    Ref<WheelSkidmarks> marks;
    Ref<AudioSource> contactSound;  // on the wheel's effect object (`Particle`)
};

enum class ControlMode { simple = 1, touch = 2 };

class BikeHandler final : public Component {
  public:
    static constexpr int kEfficiencyEntries = 22;

    ControlMode controlMode = ControlMode::simple;
    bool activeControl = false;
    BikeWheels bikeWheels;
    BikeLights bikeLights;
    BikeSounds bikeSounds;
    BikeParticles bikeParticles;
    std::vector<Ref<GameObject>> Particle{4};
    BikeSetting bikeSetting;

    // Run-time state.
    std::vector<WheelComponent> wheels;
    Ref<Rigidbody> myRigidbody;
    Quat SteerRotation = identityQuat();
    float speed = 0;
    float steer = 0, steer2 = 0;
    float accel = 0;
    bool brake = false, shift = false;
    float accelFwd = 0, accelBack = 0, steerAmount = 0;
    // What the on-screen hooks hold, kept apart from `brake` and `shift` (which the simple
    // mode's input step rewrites), so the pedals also ride a bike in the simple mode.
    bool touchBrake = false, touchShift = false;
    bool crash = false;
    bool grounded = true;
    int32_t currentGear = 0;
    bool NeutralGear = true;
    float shiftDelay = 0;
    float shiftTime = 0;
    float motorRPM = 0, wantedRPM = 0;
    std::array<float, kEfficiencyEntries> efficiencyTable{
        0.6f, 0.65f, 0.7f, 0.75f, 0.8f, 0.85f, 0.9f,  1.0f, 1.0f, 0.95f, 0.8f,
        0.7f, 0.6f,  0.5f, 0.45f, 0.4f, 0.36f, 0.33f, 0.3f, 0.2f, 0.1f,  0.05f};
    float efficiencyTableStep = 250;
    float curTorque = 100;
    float powerShift = 100;
    bool shifmotor = false;
    bool shifting = false;
    float slip = 0;
    float w_rotate = 0;
    bool Backward = false;
    float Wheelie = 0, MotorRotation = 0, flipRotate = 0;
    Quat deltaRotation1 = identityQuat(), deltaRotation2 = identityQuat();
    float Pitch = 0, PitchDelay = 0;

    WheelComponent SetWheelComponent(GameObject& wheel, GameObject* axle, bool drive,
                                     float maxSteer);
    void ShiftUp();
    void ShiftDown();
    // Efficiency for an engine speed: index motorRPM / efficiencyTableStep, clamped to the table.
    int efficiencyIndex(float rpm) const;
    // The gear ratio of the current gear (0 when the table is empty).
    float gearRatio() const;

    void awake() override;
    void update() override;
    void fixedUpdate() override;
    void onCollisionEnter(Collision&) override;

  private:
    void readInput();
    void automaticGearbox();
    void wheelPass(size_t i, float& rpmSum, int& driven);
    // wheelPass' parts.
    void wheelBrakesAndGrip(WheelComponent& w, bool rear);
    void boost(float dt);
    void wheelGround(size_t i);
    void wheelSounds(size_t i, float sidewaysSlip);
    void driveWheel(size_t i, float torque);
    void engineSound();
    bool anyWheelGrounded() const;

    // The rider's inputs, read every step and frame.
    Input::Axis horizontal_{"Horizontal"}, vertical_{"Vertical"};
    Input::Button jump_{"Jump"};
    Input::Key leftShift_{"left shift"}, rightShift_{"right shift"};
    Input::Key pageUp_{"page up"}, pageDown_{"page down"};

    // The handlebar's turn, the body's lean and upright correction, and the bike's roll.
    EulerRotation barTurn_, lean_, upright_;
    LastAnswer<Quat, float, rollFromQuat> roll_;
};

}  // namespace hp::game

// By number: 1 simple, 2 touch (0 is no mode and reads as simple).
HP_ENUM(hp::game::ControlMode, "", "simple", "touch");
