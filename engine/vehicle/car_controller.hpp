#pragma once
// CarController: drives a car's four wheel colliders from the player's inputs (or an
// Autopilot on the same object): engine torque curve, automatic gearbox with reverse, steering
// that narrows with speed, brakes, handbrake, anti-roll bars, downforce and air drag, all
// shaped by the process-wide driving preset (DrivingSettings).
//
// Inputs, read every physics step while canControl is set: the "Vertical" axis (throttle;
// negative brakes, and reverses from a stop), "Horizontal" (steering), the "Jump" button
// (handbrake), plus the on-screen buttons (CarInputButtons, ThrottleButton). Only the player's
// car (VehicleManager's activePlayerVehicle, or any car when there is no manager) reads them.
#include <string>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "engine/physics/wheel_collider.hpp"
#include "engine/reflect/value.hpp"
#include "engine/vehicle/driving_settings.hpp"

namespace hp {

class Autopilot;
class Rigidbody;

enum class CarDrive { rear, front, all };

// The raw controls, as the player gives them.
struct CarControls {
    float vertical = 0;    // -1 .. 1
    float horizontal = 0;  // -1 .. 1
    bool handbrake = false;
};

// On-screen buttons held this frame (written by CarInputButtons and ThrottleButton).
struct CarTouchState {
    bool steerLeft = false, steerRight = false, gas = false, brake = false, handbrake = false;
};

class CarController final : public Component {
  public:
    CarController();
    ~CarController() override;

    // --- scene settings ---
    bool canControl = true;
    Ref<WheelCollider> frontLeftWheel, frontRightWheel, rearLeftWheel, rearRightWheel;
    // Visual wheels posed from their colliders every frame (optional).
    Ref<GameObject> frontLeftWheelModel, frontRightWheelModel, rearLeftWheelModel,
        rearRightWheelModel;
    CarDrive drive = CarDrive::rear;
    float maxEngineTorque = 380;  // N m at the curve's peak
    float minEngineRPM = 900;
    float maxEngineRPM = 6800;  // the rev limiter
    // Torque fraction at evenly spaced engine speeds from minEngineRPM to maxEngineRPM.
    std::vector<float> torqueCurve{0.62f, 0.78f, 0.9f, 0.98f, 1.f, 0.95f, 0.84f};
    std::vector<float> gearRatios{3.4f, 2.2f, 1.55f, 1.15f, 0.92f};
    float reverseGearRatio = 3.3f;
    float finalDriveRatio = 3.7f;
    float shiftUpRPM = 6100;
    float shiftDownRPM = 2800;
    float maxSpeed = 170;                    // km/h
    float maxReverseSpeed = 35;              // km/h
    float maxSteerAngle = 35;                // degrees at rest
    float highSpeedSteerAngle = 9;           // degrees at highSpeedSteerAngleAtSpeed
    float highSpeedSteerAngleAtSpeed = 120;  // km/h
    float brakeTorque = 1300;                // N m per front wheel at full brake
    float rearBrakeRatio = 0.6f;             // rear wheels get this share of it
    float handbrakeTorque = 4000;            // N m on each rear wheel
    float antiRoll = 6000;                   // N per unit of travel difference across an axle
    float downforce = 1.2f;                  // N per (m/s)^2
    float airResistance = 0.4f;              // N per (m/s)^2
    float engineBraking = 0.04f;             // fraction of brakeTorque while coasting

    // --- state ---
    // Signed speed along the car's forward axis, km/h.
    float speed() const { return speedKmh_; }
    // -1 reverse, 0 .. gearRatios.size()-1 forward gears.
    int32_t currentGear() const { return gear_; }
    float engineRPM() const { return engineRpm_; }
    float throttleInput() const { return throttle_; }
    float brakeInput() const { return brake_; }
    float steerInput() const { return steer_; }
    bool handbrakeInput() const { return handbrake_; }
    Rigidbody* rigidbody() const;
    WheelCollider* wheel(int i) const;  // 0 FL, 1 FR, 2 RL, 3 RR; null when missing
    // Steer angle the wheels get at full input at the current speed.
    float steerRange() const;
    bool isPlayer() const;

    // Upright with only its heading kept, 3 units above where it stands, at rest.
    void resetOverride();

    // Held-this-frame inputs from on-screen buttons.
    void pushTouch(const CarTouchState& t);
    void pushThrottleButton();

    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void fixedUpdate() override;
    void lateUpdate() override;

    // The driver bot on this object announces itself when enabled (null: none), so the car
    // need not look for it every step.
    void setAutopilot(Autopilot* pilot);

  private:
    CarControls readPlayer() const;
    // Fills unset wheel slots from the wheel colliders below, front to back, left to right.
    bool findWheels(bool report);
    void applyControls(const CarControls& c, float dt);
    // applyControls' parts, in the order it takes them.
    void readPedals(const CarControls& c, float vF);
    float steerWheels(WheelCollider* const (&w)[4], float input, const HandlingProfile& profile,
                      float dt);
    void driveWheels(WheelCollider* const (&w)[4], const HandlingProfile& profile, float dt);
    float shiftGears(float wheelRpm, float dt);
    float gearRatioOf(int32_t gear) const;
    void brakeWheels(WheelCollider* const (&w)[4], const HandlingProfile& profile, float vF,
                     float dt);
    void setGrip(WheelCollider* const (&w)[4], const HandlingProfile& profile);
    int pullAntiRollBars(Rigidbody& rb, WheelCollider* const (&w)[4],
                         const HandlingProfile& profile);
    void applyAirAndStability(Rigidbody& rb, WheelCollider* const (&w)[4],
                              const HandlingProfile& profile, const Vec3& vel, float vF,
                              float angle, int grounded);
    float engineTorqueAt(float rpm) const;
    float steerRangeFor(const HandlingProfile& p) const;

    float speedKmh_ = 0;
    int32_t gear_ = 0;
    float engineRpm_ = 0;
    float throttle_ = 0, brake_ = 0, steer_ = 0;
    bool handbrake_ = false;
    bool reversing_ = false;
    float shiftTimer_ = 0;
    bool wheelsChecked_ = false;
    Ref<Autopilot> autopilot_;
    WheelFrictionCurve baseForward_[4], baseSideways_[4];
    bool haveBase_ = false;
    // What the wheels' curves were last set from (settled: each took its curve as given).
    struct GripKey {
        float forward = 0, sideways = 0;
        bool handbrake = false;
        Ref<WheelCollider> wheels[4];
        uint32_t changes[4] = {0, 0, 0, 0};
    } gripKey_;
    bool gripSettled_ = false;
    float traction_[2] = {1, 1};        // drive torque kept per axle by traction control
    float antiLock_[4] = {1, 1, 1, 1};  // brake torque kept per wheel by the anti-lock brakes
    CarTouchState touch_;
    int64_t touchFrame_ = -10, throttleFrame_ = -10;
    // Headless, wheel models are posed only when one has a collider; checked for these models.
    Ref<GameObject> modelsChecked_[4];
    bool modelsCollide_ = false;
    // The body, looked up once (again only when it is gone): every step reads it.
    mutable Ref<Rigidbody> body_;
};

}  // namespace hp

HP_ENUM(hp::CarDrive, "rear", "front", "all");
