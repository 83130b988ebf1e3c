/*
 * Each physics step turns one set of controls, from an active Autopilot or else the player, into
 * motor torque, brake torque, steering angle and grip on four wheel colliders, plus forces on the
 * body. The stages run in a fixed order because later ones read members that earlier ones leave
 * behind: signed speed, then the pedals and the reversing state, then gear and engine speed, then
 * grip. On-screen buttons arrive between steps and carry a frame stamp, so old presses expire by
 * themselves. Visual wheels are posed separately in lateUpdate. Without a body and four wheels a
 * step does nothing.
 */
#include "engine/vehicle/car_controller.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/checked.hpp"
#include "engine/core/log.hpp"
#include "engine/core/world.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/platform/input.hpp"
#include "engine/reflect/registry.hpp"
#include "engine/vehicle/autopilot.hpp"
#include "engine/vehicle/vehicle_manager.hpp"

namespace hp {
namespace {

constexpr float kPi = 3.14159265f;
// Below this forward speed (m/s) a held brake becomes reverse, and forward throttle leaves it.
constexpr float kReverseSpeed = 1.f;
constexpr float kShiftPause = 0.4f;  // seconds between gear changes

// Exact float comparison is intended: setGrip uses it to see whether a wheel holds precisely the
// curve it was given, so a tolerance would hide a value the wheel had altered.
bool sameCurve(const WheelFrictionCurve& a, const WheelFrictionCurve& b) {
    return a.extremumSlip == b.extremumSlip && a.extremumValue == b.extremumValue &&
           a.asymptoteSlip == b.asymptoteSlip && a.asymptoteValue == b.asymptoteValue &&
           a.stiffness == b.stiffness;
}

}  // namespace

CarController::CarController() = default;
CarController::~CarController() = default;

Rigidbody* CarController::rigidbody() const {
    return gameObject().getComponent(body_);
}

WheelCollider* CarController::wheel(int i) const {
    switch (i) {
        case 0:
            return frontLeftWheel.tryGet();
        case 1:
            return frontRightWheel.tryGet();
        case 2:
            return rearLeftWheel.tryGet();
        case 3:
            return rearRightWheel.tryGet();
        default:
            return nullptr;
    }
}

// A manager whose active vehicle is unset or gone makes this false for every car; only a missing
// manager lets any car count as the player's.
bool CarController::isPlayer() const {
    VehicleManager* m = VehicleManager::instance.tryGet();
    return !m || m->activePlayerVehicle.tryGet() == this;
}

float CarController::steerRange() const {
    return steerRangeFor(DrivingSettings::current());
}

// The limit falls linearly with speed in either direction. With the default angles and a preset
// factor of 1, 60 km/h is half of 120, so the result is 35 + (9 - 35) * 0.5 = 22 degrees. The min
// stops a preset from making the steering wider at speed than at rest, and the floor of 1 on the
// divisor avoids dividing by zero.
float CarController::steerRangeFor(const HandlingProfile& p) const {
    float at = highSpeedSteerAngleAtSpeed > 1 ? highSpeedSteerAngleAtSpeed : 1;
    float high = std::min(maxSteerAngle, highSpeedSteerAngle * p.highSpeedSteer);
    return maxSteerAngle + (high - maxSteerAngle) * clamp01(std::abs(speedKmh_) / at);
}

void CarController::awake() {
    DrivingSettings::ensure(world());
    // A car built in code may get its wheels after this; the first physics step looks again.
    findWheels(false);
    // A pilot that has already announced itself through setAutopilot is kept; the lookup only
    // covers the case where none has.
    if (!autopilot_.tryGet()) setAutopilot(getComponent<Autopilot>());
}

void CarController::setAutopilot(Autopilot* pilot) {
    autopilot_ = Ref<Autopilot>(pilot);
}

// All or nothing: if even one slot is empty, all four are assigned again from the children,
// including those already set. With any count other than four the slots stay as they were.
bool CarController::findWheels(bool report) {
    if (wheel(0) && wheel(1) && wheel(2) && wheel(3)) return true;
    std::vector<WheelCollider*> found;
    gameObject().getComponentsInChildren(found, true);
    if (found.size() != 4) {
        if (report)
            log::error(
                "vehicle: {}: a car needs four wheel colliders (found {}); set "
                "frontLeftWheel, frontRightWheel, rearLeftWheel and rearRightWheel",
                gameObject().path(), found.size());
        return false;
    }
    // Positions are compared in the car's own space, so front and left come out the same wherever
    // the car stands and whichever way it faces.
    const Transform& t = transform();
    auto local = [&](WheelCollider* w) {
        return t.inverseTransformPoint(w->transform().position());
    };
    std::sort(found.begin(), found.end(), [&](WheelCollider* a, WheelCollider* b) {
        Vec3 pa = local(a), pb = local(b);
        if (std::abs(pa.z - pb.z) > 1e-3f) return pa.z > pb.z;
        return pa.x < pb.x;
    });
    // The sort settles which two wheels form the front pair, but it ignores x when z differs by
    // more than 1e-3. Front wheels at z 1.30 and 1.31 would come out in z order, so each pair is
    // put left to right again here.
    auto order = [&](WheelCollider*& l, WheelCollider*& r) {
        if (local(l).x > local(r).x) std::swap(l, r);
    };
    order(found[0], found[1]);
    order(found[2], found[3]);
    frontLeftWheel = found[0];
    frontRightWheel = found[1];
    rearLeftWheel = found[2];
    rearRightWheel = found[3];
    return true;
}

void CarController::onEnable() {
    world().system<VehicleSystem>().announce(*this);
}

void CarController::onDisable() {
    // A car nobody drives stands parked.
    for (int i = 0; i < 4; ++i)
        if (WheelCollider* w = wheel(i)) {
            // These torques replace whatever the last physics step set, so a car disabled at full
            // throttle does not keep its drive torque. With the defaults each front wheel gets
            // 1300 * 0.04 = 52 N m and each rear wheel the full 4000.
            w->setMotorTorque(0);
            w->setBrakeTorque(i >= 2 ? handbrakeTorque : brakeTorque * engineBraking);
        }
    throttle_ = brake_ = 0;
}

// The frame stamp is what makes a press expire: nothing clears touch_, so a button counts as held
// only while this is called again frame after frame.
void CarController::pushTouch(const CarTouchState& t) {
    touch_ = t;
    touchFrame_ = world().time().frameCount;
}

void CarController::pushThrottleButton() {
    throttleFrame_ = world().time().frameCount;
}

// Keyboard and on-screen inputs are added and then clamped, so holding both for the same direction
// gives no more than 1, and gas with brake cancels out.
CarControls CarController::readPlayer() const {
    const Input& in = world().input();
    CarControls c;
    c.vertical = in.getAxis("Vertical");
    c.horizontal = in.getAxis("Horizontal");
    c.handbrake = in.getButton("Jump");
    // Pushed during the previous frame's update, read in this frame's physics steps.
    const int64_t frame = world().time().frameCount;
    // The starting stamp of -10 keeps this false from frame 0 on until something is pushed.
    if (touchFrame_ >= frame - 1) {
        c.vertical += (touch_.gas ? 1.f : 0.f) - (touch_.brake ? 1.f : 0.f);
        c.horizontal += (touch_.steerRight ? 1.f : 0.f) - (touch_.steerLeft ? 1.f : 0.f);
        c.handbrake = c.handbrake || touch_.handbrake;
    }
    // The throttle button wins over a brake: a vertical of -1 becomes 1 here, whereas the touch
    // gas above would only bring it to 0.
    if (throttleFrame_ >= frame - 1) c.vertical = std::max(c.vertical, 1.f);
    c.vertical = std::clamp(c.vertical, -1.f, 1.f);
    c.horizontal = std::clamp(c.horizontal, -1.f, 1.f);
    return c;
}

// An enabled autopilot comes before the player, and disabling it hands the car back. When nobody
// drives, the zero controls are still applied, so the car coasts with engine braking, anti-roll
// and drag instead of keeping its last torques.
void CarController::fixedUpdate() {
    // The flag is set whatever the result, so a car with the wrong number of wheels logs its error
    // once and not on every step.
    if (!wheelsChecked_) {
        wheelsChecked_ = true;
        findWheels(true);
    }
    CarControls c;
    if (canControl) {
        if (Autopilot* ap = autopilot_.tryGet(); ap && ap->isActiveAndEnabled())
            c = ap->drive(*this);
        else if (isPlayer())
            c = readPlayer();
    }
    applyControls(c, world().time().deltaTime);
}

// Interpolates linearly between curve points and holds the end values outside the range. With the
// defaults, 2375 rpm is a quarter of the way from 900 to 6800, so u = 0.25 * 6 = 1.5, halfway
// between 0.78 and 0.9, giving 380 * 0.84 = 319.2 N m. Clamping i and j keeps the top end, and a
// curve of one point, inside the vector.
float CarController::engineTorqueAt(float rpm) const {
    if (torqueCurve.empty()) return maxEngineTorque;
    float span = std::max(1.f, maxEngineRPM - minEngineRPM);
    float u = clamp01((rpm - minEngineRPM) / span) * float(torqueCurve.size() - 1);
    size_t i = std::min(static_cast<size_t>(u), torqueCurve.size() - 1);
    size_t j = std::min(i + 1, torqueCurve.size() - 1);
    float f = u - float(i);
    return maxEngineTorque * (torqueCurve[i] * (1 - f) + torqueCurve[j] * f);
}

void CarController::applyControls(const CarControls& c, float dt) {
    Rigidbody* rb = rigidbody();
    WheelCollider* w[4] = {wheel(0), wheel(1), wheel(2), wheel(3)};
    // Written as !(dt > 0) so that a NaN step is refused as well as a zero or negative one.
    if (!rb || !w[0] || !w[1] || !w[2] || !w[3] || !(dt > 0)) return;
    const HandlingProfile profile = DrivingSettings::current();
    const Vec3 vel = rb->velocity();
    const float vF = glm::dot(vel, transform().forward());
    // Must come before steering and drive, which read speedKmh_ for the steering limit and the top
    // speed cut-off.
    speedKmh_ = vF * 3.6f;
    // Sets reversing_, throttle_ and brake_ for the drive and brake stages below, so it has to run
    // ahead of both.
    readPedals(c, vF);
    const float angle = steerWheels(w, c.horizontal, profile, dt);
    driveWheels(w, profile, dt);
    brakeWheels(w, profile, vF, dt);
    // Must precede the stability help, which takes its grip estimate from the base curves captured
    // here on the first step.
    setGrip(w, profile);
    const int grounded = pullAntiRollBars(*rb, w, profile);
    applyAirAndStability(*rb, w, profile, vel, vF, angle, grounded);
}

// Throttle, brake and reverse from one axis, as a pedal pair with automatic reverse.
void CarController::readPedals(const CarControls& c, float vF) {
    const float v = std::isfinite(c.vertical) ? std::clamp(c.vertical, -1.f, 1.f) : 0.f;
    throttle_ = brake_ = 0;
    // Direction changes only once the car is nearly stopped. Going forward at 10 m/s, full
    // negative input brakes; at 1 m/s or less the same held input switches to reverse and becomes
    // throttle. Leaving reverse mirrors this at -1 m/s. Zero input keeps the present direction, so
    // letting go of the pedal does not shift out of reverse.
    if (!reversing_) {
        if (v > 0)
            throttle_ = v;
        else if (v < 0 && vF > kReverseSpeed)
            brake_ = -v;
        else if (v < 0)
            reversing_ = true, throttle_ = -v;
    } else {
        if (v < 0)
            throttle_ = -v;
        else if (v > 0 && vF < -kReverseSpeed)
            brake_ = v;
        else if (v > 0)
            reversing_ = false, throttle_ = v;
    }
    handbrake_ = c.handbrake;
}

// Steering eases towards the input, faster on the way back. The front wheels' angle.
float CarController::steerWheels(WheelCollider* const (&w)[4], float input,
                                 const HandlingProfile& profile, float dt) {
    const float target = std::isfinite(input) ? std::clamp(input, -1.f, 1.f) : 0.f;
    // The second test catches a change of side: from 0.5 towards -1 the target is larger in size,
    // yet the wheel first has to come back through the centre, so it also gets the 1.5 times rate.
    const bool returning = std::abs(target) < std::abs(steer_) || target * steer_ < 0;
    steer_ = moveTowards(steer_, target, profile.steerSpeed * (returning ? 1.5f : 1.f) * dt);
    const float angle = steer_ * steerRangeFor(profile);
    w[0]->setSteerAngle(angle);
    w[1]->setSteerAngle(angle);
    return angle;
}

// Reverse gives a positive ratio too; driveWheels adds the sign. First gear with the defaults is
// 3.4 * 3.7 = 12.58. With no gears listed the car has a single gear of ratio 1 before the final
// drive.
float CarController::gearRatioOf(int32_t g) const {
    if (g < 0) return reverseGearRatio * finalDriveRatio;
    return (gearRatios.empty() ? 1.f : HP_AT(gearRatios, g)) * finalDriveRatio;
}

// The gear for the engine speed the driven wheels give (shifting at most every kShiftPause);
// its ratio.
float CarController::shiftGears(float wheelRpm, float dt) {
    if (reversing_)
        gear_ = -1;
    else if (gear_ < 0)
        gear_ = 0;
    // Brings the gear back into range if gearRatios became shorter since the last step, before it
    // is used as an index. Reverse, at -1, passes through unchanged.
    if (!gearRatios.empty()) gear_ = std::min<int32_t>(gear_, int32_t(gearRatios.size()) - 1);
    // The wheels' sign is dropped and the result never falls below idle, so a standing or
    // backward-rolling car still has a usable engine speed.
    auto rpmAt = [&](float ratio) { return std::max(minEngineRPM, std::abs(wheelRpm) * ratio); };
    // Ratio and engine speed of the current gear, again only when the gearbox shifts.
    float ratio = gearRatioOf(gear_);
    float rpm = rpmAt(ratio);
    shiftTimer_ -= dt;
    // The shift thresholds must lie further apart than the step between gears, or the box would
    // hunt. With the defaults, shifting up from first at 6100 rpm lands at 6100 * 2.2 / 3.4, about
    // 3947, well above the 2800 that shifts down. Shifting up also needs throttle, so a coasting
    // car holds its gear or drops down.
    if (gear_ >= 0 && shiftTimer_ <= 0) {
        const int32_t was = gear_;
        if (rpm > shiftUpRPM && gear_ + 1 < int32_t(gearRatios.size()) && throttle_ > 0) {
            ++gear_;
            shiftTimer_ = kShiftPause;
        } else if (rpm < shiftDownRPM && gear_ > 0) {
            --gear_;
            shiftTimer_ = kShiftPause;
        }
        // Worked out again so that the engine speed stored and the ratio returned belong to the
        // same gear.
        if (gear_ != was) {
            ratio = gearRatioOf(gear_);
            rpm = rpmAt(ratio);
        }
    }
    engineRpm_ = rpm;
    return ratio;
}

// Engine speed from the driven wheels through the gearbox, and the engine's torque shared out
// over the driven axles.
void CarController::driveWheels(WheelCollider* const (&w)[4], const HandlingProfile& profile,
                                float dt) {
    const bool frontDriven = drive != CarDrive::rear, rearDriven = drive != CarDrive::front;
    float wheelRpm = 0;
    int driven = 0;
    for (int i = 0; i < 4; ++i)
        if (i < 2 ? frontDriven : rearDriven) wheelRpm += w[i]->rpm(), ++driven;
    wheelRpm /= float(std::max(1, driven));
    // Also refreshes engineRpm_, which the torque lookup and the rev limiter below depend on.
    const float ratio = shiftGears(wheelRpm, dt);
    // Total for the driven wheels together. At the curve's peak in first gear with full throttle,
    // the defaults give 380 * 12.58 * 0.9, about 4302 N m, or about 2151 on each wheel of a
    // rear-driven car before traction control.
    float torque = engineTorqueAt(engineRpm_) * throttle_ * ratio * 0.9f;
    if (engineRpm_ >= maxEngineRPM) torque = 0;
    if (std::abs(speedKmh_) >= (reversing_ ? maxReverseSpeed : maxSpeed)) torque = 0;
    const float direction = reversing_ ? -1.f : 1.f;
    for (int axle = 0; axle < 2; ++axle) {
        // Zero is written rather than skipping the axle, so torque left from before a change of
        // drive does not linger on its wheels.
        if (!(axle == 0 ? frontDriven : rearDriven)) {
            w[axle * 2]->setMotorTorque(0);
            w[axle * 2 + 1]->setMotorTorque(0);
            continue;
        }
        // Traction control, per axle so both sides pull alike: back off while a wheel spins.
        float spin =
            std::min(w[axle * 2]->groundForwardSlip(), w[axle * 2 + 1]->groundForwardSlip()) *
            direction;
        // The share drops by 30 percent on each slipping step, from 1 to the floor of 0.2 in five
        // steps, and then grows by 2 per second, so full torque is back after 0.4 s. The cut is
        // per step while the recovery follows dt.
        float& keep = traction_[axle];
        keep = spin < -profile.tractionSlip ? std::max(0.2f, keep * 0.7f)
                                            : std::min(1.f, keep + 2 * dt);
        float wt = torque / float(std::max(1, driven)) * direction * keep;
        w[axle * 2]->setMotorTorque(wt);
        w[axle * 2 + 1]->setMotorTorque(wt);
    }
}

// Brakes: the pedal on all four (less on the rear), with anti-lock; the handbrake on the rear;
// a little engine braking when coasting.
void CarController::brakeWheels(WheelCollider* const (&w)[4], const HandlingProfile& profile,
                                float vF, float dt) {
    // Three cases: pedal pressed, coasting, or driving with no brake at all. Coasting with the
    // defaults gives 1300 * 0.04 = 52 N m in front and 52 * 0.6 = 31.2 at the rear.
    float pedal =
        brake_ > 0 ? brakeTorque * brake_ : (throttle_ == 0 ? brakeTorque * engineBraking : 0.f);
    for (int i = 0; i < 4; ++i) {
        bool rear = i >= 2;
        // Kept between steps and eased like the traction share, but per wheel. The slip is
        // multiplied by the direction of travel so that locking is recognised when the car rolls
        // backwards as well.
        float& keep = antiLock_[i];
        bool locking =
            brake_ > 0 && w[i]->groundForwardSlip() * (vF >= 0 ? 1.f : -1.f) > profile.brakeSlip;
        keep = locking ? std::max(0.2f, keep * 0.7f) : std::min(1.f, keep + 2 * dt);
        // The anti-lock share applies only to the pedal, so a share still recovering does not
        // weaken engine braking.
        float bt = pedal * (rear ? rearBrakeRatio : 1.f) * (brake_ > 0 ? keep : 1.f);
        // The handbrake is added after the anti-lock share, so it can lock the rear wheels on
        // purpose. With the pedal fully down as well, a rear wheel gets up to 780 + 4000 = 4780 N
        // m by default.
        w[i]->setBrakeTorque(bt + (rear && handbrake_ ? handbrakeTorque : 0));
    }
}

// Grip by preset; a pulled handbrake lets the rear slide.
void CarController::setGrip(WheelCollider* const (&w)[4], const HandlingProfile& profile) {
    // The original curves are captured once, before the first scaling. Each later change
    // multiplies these and not the wheel's present curve; otherwise grip would shrink or grow
    // further with each change of preset or pull of the handbrake.
    if (!haveBase_) {
        for (int i = 0; i < 4; ++i) {
            baseForward_[i] = w[i]->forwardFriction();
            baseSideways_[i] = w[i]->sidewaysFriction();
        }
        haveBase_ = true;
    }
    // The curves set last time still hold while the grip, the handbrake, the wheels and their
    // curves are the same.
    const Ref<WheelCollider>* slots[4] = {&frontLeftWheel, &frontRightWheel, &rearLeftWheel,
                                          &rearRightWheel};
    bool same = gripSettled_ && gripKey_.forward == profile.forwardGrip &&
                gripKey_.sideways == profile.sidewaysGrip && gripKey_.handbrake == handbrake_;
    for (int i = 0; i < 4 && same; ++i)
        same = gripKey_.wheels[i] == *slots[i] && gripKey_.changes[i] == w[i]->frictionChanges();
    if (same) return;
    gripSettled_ = true;
    for (int i = 0; i < 4; ++i) {
        WheelFrictionCurve f = baseForward_[i], s = baseSideways_[i];
        f.stiffness *= profile.forwardGrip;
        s.stiffness *= profile.sidewaysGrip * (i >= 2 && handbrake_ ? 0.6f : 1.f);
        // A wheel's curves are kept sanitized, so setting the same one again changes nothing;
        // one that sanitizing changed is tried again next step.
        if (!sameCurve(w[i]->forwardFriction(), f)) {
            w[i]->setForwardFriction(f);
            gripSettled_ = gripSettled_ && sameCurve(w[i]->forwardFriction(), f);
        }
        if (!sameCurve(w[i]->sidewaysFriction(), s)) {
            w[i]->setSidewaysFriction(s);
            gripSettled_ = gripSettled_ && sameCurve(w[i]->sidewaysFriction(), s);
        }
        gripKey_.wheels[i] = *slots[i];
        // Read after the setters above, so the car's own writes are not taken for an outside
        // change on the next step.
        gripKey_.changes[i] = w[i]->frictionChanges();
    }
    gripKey_.forward = profile.forwardGrip;
    gripKey_.sideways = profile.sidewaysGrip;
    gripKey_.handbrake = handbrake_;
}

// Anti-roll bars: the more extended side of an axle is pulled down, the other pushed up. How
// many wheels are on the ground.
int CarController::pullAntiRollBars(Rigidbody& rb, WheelCollider* const (&w)[4],
                                    const HandlingProfile& profile) {
    int grounded = 0;
    for (int axle = 0; axle < 2; ++axle) {
        WheelCollider* l = w[axle * 2];
        WheelCollider* r = w[axle * 2 + 1];
        // 1 means fully extended or off the ground, 0 means pressed in by the whole suspension
        // travel. The d > 0 test avoids dividing by zero for a wheel without travel.
        auto extension = [](const WheelCollider* x) {
            float d = x->suspensionDistance();
            return x->isGrounded() && d > 0 ? 1 - x->compression() / d : 1.f;
        };
        // Positive when the left side hangs lower. With the left wheel in the air (1), the right
        // half compressed (0.5) and a preset factor of 1, the force is 0.5 * 6000 = 3000 N; only
        // the right wheel, being grounded, receives its share.
        float force = (extension(l) - extension(r)) * antiRoll * profile.antiRoll;
        if (l->isGrounded())
            rb.AddForceAtPosition(l->transform().up() * -force, l->transform().position()),
                ++grounded;
        if (r->isGrounded())
            rb.AddForceAtPosition(r->transform().up() * force, r->transform().position()),
                ++grounded;
    }
    return grounded;
}

// Air: drag against the motion, downforce with speed. Stability help: a car yawing faster
// than its steering (and its grip) allows is eased back.
void CarController::applyAirAndStability(Rigidbody& rb, WheelCollider* const (&w)[4],
                                         const HandlingProfile& profile, const Vec3& vel, float vF,
                                         float angle, int grounded) {
    const Vec3 up = transform().up();
    const float speed2 = glm::dot(vel, vel);
    // Multiplying the velocity by its own length gives a force that grows with the square of the
    // speed: 20 m/s makes 400 * 0.4 = 160 N. Downforce uses the same square but only with a wheel
    // on the ground, so a car in the air is not pushed down.
    if (speed2 > 1e-6f) rb.AddForce(-vel * std::sqrt(speed2) * airResistance);
    if (grounded > 0) rb.AddForce(-up * downforce * profile.downforce * speed2);
    // The speed limit also keeps the division by vF below well away from zero. With fewer than
    // three wheels down the car may rotate freely.
    if (profile.yawStability > 0 && grounded >= 3 && std::abs(vF) > 1) {
        float wheelbase = glm::length(w[0]->transform().position() - w[2]->transform().position());
        // Yaw rate of a car following its front wheels without sliding, in rad/s. At 10 m/s with
        // 10 degrees of steering and a 2.5 m wheelbase it is 10 * 0.176 / 2.5, about 0.7.
        float wanted = wheelbase > 0.1f ? vF * std::tan(angle * kPi / 180.f) / wheelbase : 0.f;
        float grip = 9.81f * baseSideways_[2].extremumValue * baseSideways_[2].stiffness *
                     profile.sidewaysGrip;
        // Sideways acceleration is speed times yaw rate, so grip divided by speed is the fastest
        // turn the tyres can hold. With a grip factor of 1, 20 m/s allows 9.81 / 20, about 0.49
        // rad/s. The rear left wheel's base curve stands in for the whole car.
        float most = grip / std::abs(vF);
        wanted = std::clamp(wanted, -most, most);
        float yaw = glm::dot(rb.angularVelocity(), up);
        // Acts only on too much yaw or yaw in the wrong direction. A car turning less than its
        // steering asks for is left alone, so this does not help it round a corner.
        if (std::abs(yaw) > std::abs(wanted) || yaw * wanted < 0)
            rb.AddTorque(up * ((wanted - yaw) * profile.yawStability), ForceMode::Acceleration);
    }
}

void CarController::resetOverride() {
    Transform& t = transform();
    float heading = t.eulerAngles().y;
    t.setPosition(t.position() + Vec3(0, 3, 0));
    t.setRotation(quatFromEuler(Vec3(0, heading, 0)));
    if (Rigidbody* rb = rigidbody()) {
        rb->setVelocity(Vec3(0));
        rb->setAngularVelocity(Vec3(0));
    }
    // Returns to first gear and forward drive to match the car now being at rest; the eased
    // steering position is kept.
    reversing_ = false;
    gear_ = 0;
}

void CarController::lateUpdate() {
    const Ref<GameObject>* models[4] = {&frontLeftWheelModel, &frontRightWheelModel,
                                        &rearLeftWheelModel, &rearRightWheelModel};
    // Wheel models are only looked at, unless a scene gave one a collider (looked up again
    // only when the models change).
    if (!world().drawsPicture()) {
        bool same = true;
        // A single changed model causes all four to be looked at again, because modelsCollide_ is
        // one answer for the whole set.
        for (int i = 0; i < 4; ++i) same = same && *models[i] == modelsChecked_[i];
        if (!same) {
            modelsCollide_ = false;
            for (int i = 0; i < 4; ++i) {
                modelsChecked_[i] = *models[i];
                if (GameObject* g = models[i]->tryGet();
                    g && g->getComponentInChildren<Collider>(true))
                    modelsCollide_ = true;
            }
        }
        if (!modelsCollide_) return;
    }
    // Each wheel is handled by itself, so a car with only some models set, or with a collider
    // missing, still has its complete pairs posed.
    for (int i = 0; i < 4; ++i) {
        GameObject* m = models[i]->tryGet();
        WheelCollider* w = wheel(i);
        if (!m || !w) continue;
        Vec3 pos;
        Quat rot;
        w->GetWorldPose(pos, rot);
        m->transform().setPosition(pos);
        m->transform().setRotation(rot);
    }
}

}  // namespace hp

using hp::CarController;

// The strings are the names under which reflection knows these members, so a member renamed in C++
// should keep its string here.
HP_REGISTER(CarController)
    .field("canControl", &CarController::canControl)
    .field("frontLeftWheel", &CarController::frontLeftWheel)
    .field("frontRightWheel", &CarController::frontRightWheel)
    .field("rearLeftWheel", &CarController::rearLeftWheel)
    .field("rearRightWheel", &CarController::rearRightWheel)
    .field("frontLeftWheelModel", &CarController::frontLeftWheelModel)
    .field("frontRightWheelModel", &CarController::frontRightWheelModel)
    .field("rearLeftWheelModel", &CarController::rearLeftWheelModel)
    .field("rearRightWheelModel", &CarController::rearRightWheelModel)
    .field("drive", &CarController::drive)
    .field("maxEngineTorque", &CarController::maxEngineTorque)
    .field("minEngineRPM", &CarController::minEngineRPM)
    .field("maxEngineRPM", &CarController::maxEngineRPM)
    .field("torqueCurve", &CarController::torqueCurve)
    .field("gearRatios", &CarController::gearRatios)
    .field("reverseGearRatio", &CarController::reverseGearRatio)
    .field("finalDriveRatio", &CarController::finalDriveRatio)
    .field("shiftUpRPM", &CarController::shiftUpRPM)
    .field("shiftDownRPM", &CarController::shiftDownRPM)
    .field("maxSpeed", &CarController::maxSpeed)
    .field("maxReverseSpeed", &CarController::maxReverseSpeed)
    .field("maxSteerAngle", &CarController::maxSteerAngle)
    .field("highSpeedSteerAngle", &CarController::highSpeedSteerAngle)
    .field("highSpeedSteerAngleAtSpeed", &CarController::highSpeedSteerAngleAtSpeed)
    .field("brakeTorque", &CarController::brakeTorque)
    .field("rearBrakeRatio", &CarController::rearBrakeRatio)
    .field("handbrakeTorque", &CarController::handbrakeTorque)
    .field("antiRoll", &CarController::antiRoll)
    .field("downforce", &CarController::downforce)
    .field("airResistance", &CarController::airResistance)
    .field("engineBraking", &CarController::engineBraking)
    // State the inspector and scenarios read; writes (a scene file's copy) are ignored.
    .property("speed", &CarController::speed, [](CarController&, float) {})
    .property("currentGear", &CarController::currentGear, [](CarController&, int32_t) {})
    .property("engineRPM", &CarController::engineRPM, [](CarController&, float) {})
    .op("resetOverride", &CarController::resetOverride);
