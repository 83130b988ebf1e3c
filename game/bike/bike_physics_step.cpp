// The motorbike's physics step: input, brake lights, automatic gearbox, brakes and grip, boost,
// wheel spin and contact, engine speed, drive torque, steering and the engine sound.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/core/checked.hpp"
#include "engine/core/log.hpp"
#include "engine/core/world.hpp"
#include "engine/media/audio.hpp"
#include "engine/media/light.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/physics/wheel_collider.hpp"
#include "engine/platform/input.hpp"
#include "game/bike/bike_handler.hpp"
#include "game/bike/skidmarks.hpp"

namespace hp::game {

namespace {

// Serves twice: as the wheel rpm that full throttle asks for, and as the engine's ceiling. Once
// motorRPM passes 5500 it is set back to kRPMCap, 5200, instead of resting on the limit.
constexpr float kFullThrottleRPM = 5500;
constexpr float kRPMCap = 5200;
constexpr float kOverSpeedBrake = 2000;
constexpr float kAirPush = 10000;

// Closes the share t of the remaining gap, so repeated calls approach the target ever more slowly.
// Where a value must land exactly, such as the nitro volume that is compared with 0, moveTowards
// is used instead.
float toward(float from, float to, float t) {
    return lerp(from, to, t);
}

void setVolume(const Ref<AudioSource>& a, float target, float t) {
    if (AudioSource* s = a.tryGet()) s->setVolume(toward(s->volume(), target, t));
}

void playIfStopped(AudioSource& a) {
    if (!a.isPlaying()) a.Play();
}

// Where the wheel model's centre is. Its own pose goes stale every step with its spin, which
// the position does not depend on: the parent's pose places it, without the model's refresh.
Vec3 wheelCentre(const GameObject* model, const WheelCollider& col) {
    if (!model) return col.transform().position();
    const Transform& t = model->transform();
    const Transform* parent = t.parent();
    return parent ? parent->transformPoint(t.localPosition()) : t.localPosition();
}

}  // namespace

// Asks the colliders themselves, not wheelGround's result, which counts the front wheel as
// airborne during a wheelie even while its collider still touches.
bool BikeHandler::anyWheelGrounded() const {
    for (const WheelComponent& w : wheels)
        if (const WheelCollider* c = w.collider.tryGet(); c && c->isGrounded()) return true;
    return false;
}

void BikeHandler::readInput() {
    if (!activeControl) {
        accel = 0;
        steer = 0;
        shift = false;
        brake = false;
        return;
    }
    // Touch mode leaves brake and shift as they stand; only throttle and steer are worked out
    // here. Forward wins when both pedals are held, and 0.07 a step takes the bar from centre to
    // full in about 15 steps.
    if (controlMode == ControlMode::touch) {
        accel = accelFwd != 0 ? accelFwd : accelBack;
        steer = moveTowards(steer, steerAmount, 0.07f);
        return;
    }
    accel = 0;
    shift = false;
    brake = false;
    if (crash) {
        steer = 0;
        return;
    }
    const Input& in = world().input();
    // The on-screen pedals (the touch hooks) count too, where the window has both.
    const float touchAccel = accelFwd != 0 ? accelFwd : accelBack;
    const float wheel = steerAmount != 0 ? steerAmount : in.getAxis(horizontal_);
    steer = moveTowards(steer, wheel, 0.1f);
    accel = touchAccel != 0 ? touchAccel : in.getAxis(vertical_);
    brake = in.getButton(jump_) || touchBrake;
    shift = in.getKey(leftShift_) || in.getKey(rightShift_) || touchShift;
}

// Gear 0 is reverse and 1 is first. The order of the tests matters: first gear with the throttle
// pulled back is caught before the rpm tests, so it can only wait for near standstill and then ask
// for reverse.
void BikeHandler::automaticGearbox() {
    const BikeSetting& s = bikeSetting;
    if (!s.automaticGear) return;
    if (currentGear == 0 && accel > 0) {
        if (speed < 5) ShiftUp();
    } else if (currentGear == 1 && accel < 0) {
        if (speed < 1) ShiftDown();
    } else if (motorRPM > s.shiftUpRPM && accel > 0 && speed > 10 && !brake) {
        ShiftUp();
    } else if (motorRPM < s.shiftDownRPM && currentGear >= 2) {
        ShiftDown();
    }
}

void BikeHandler::wheelSounds(size_t i, float s) {
    GameObject* slot = HP_AT(Particle, i).tryGet();
    if (!slot) return;
    WheelComponent& w = HP_AT(wheels, i);
    AudioSource* a = slot->getComponent(w.contactSound);
    if (!a) {
        // An empty effect object gets its own source, named as the controller names it.
        slot->setName("WheelParticle");
        if (slot->parent() != &gameObject()) slot->setParent(&gameObject());
        a = &slot->addComponent<AudioSource>();
        a->playOnAwake = false;
        a->loop = true;
        w.contactSound = Ref<AudioSource>(a);
    }
    const float dt = world().time().deltaTime;
    bool g = false;
    for (const HitGround& h : bikeSetting.hitGround) {
        // The clip is chosen here and the volume below. The ground clip is swapped in only once
        // the source has stopped, so a sound still playing is not cut off by it.
        g = h.grounded;
        if ((brake || std::abs(s) > 0.5f) && speed > 1)
            a->clip = h.brakeSound;
        else if (!(a->clip == h.groundSound) && !a->isPlaying())
            a->clip = h.groundSound;
    }
    if (g && speed > 5 && !brake) {
        a->setVolume(0.5f);
        playIfStopped(*a);
    } else if ((brake || std::abs(s) > 0.6f) && speed > 1) {
        if (accel < 0 || i == 1) {
            playIfStopped(*a);
            // Loudness follows speed: 30 gives half volume, and 60 or more gives full.
            a->setVolume(std::clamp(speed / 60, 0.f, 1.f));
        }
    } else {
        a->setVolume(toward(a->volume(), 0, 10 * dt));
    }
}

void BikeHandler::wheelPass(size_t i, float& rpmSum, int& driven) {
    WheelComponent& w = wheels[i];
    WheelCollider& col = *w.collider;
    const float dt = world().time().deltaTime;

    // 1. Engine feedback from the driven wheel.
    if (w.drive) {
        // The rpm this wheel reports to the engine. In neutral the throttle alone sets it, so full
        // throttle gives 700 * 2 = 1400 before the gear ratio; braking in reverse or first gives
        // at most 700, so the engine does not die with the held wheel.
        float r = 0;
        if (NeutralGear)
            r = bikeSetting.idleRPM * 2 * accel;
        else if (brake && currentGear <= 1)
            r = accel * bikeSetting.idleRPM;
        else
            r = col.rpm();
        rpmSum += r;
        ++driven;
    }

    // 2. While the rider is down the wheel models' own colliders take the contact.
    Collider* modelCollider = nullptr;
    if (GameObject* model = w.wheel.tryGet()) {
        modelCollider = model->getComponent(w.modelCollider);
    }
    col.setEnabled(!crash);
    // The lookup may yield the wheel collider itself; the comparison keeps this line from undoing
    // the one above.
    if (modelCollider && modelCollider != &col) modelCollider->setEnabled(crash);

    wheelBrakesAndGrip(w, i == 1);
    boost(dt);

    // 6. Wheel spin on the model.
    w.rotation = repeat(w.rotation + dt * col.rpm() * 360 / 60, 360);
    if (GameObject* model = w.wheel.tryGet())
        model->transform().setLocalRotation(quatFromEuler(Vec3(w.rotation, 0, 0)));

    wheelGround(i);
}

// 3. Brakes and slip. 4. Rear grip softens while braking with the throttle open (mostly it
// stays as it was).
void BikeHandler::wheelBrakesAndGrip(WheelComponent& w, bool rear) {
    // A pulled-back throttle brakes both wheels, the brake button only the rear. With the button
    // alone the front wheel enters neither branch and keeps the brake torque it already had. The
    // torque written here also replaces kOverSpeedBrake from the step before, so driveWheel has to
    // run afterwards.
    WheelCollider& col = *w.collider;
    const BikeSetting& s = bikeSetting;
    if (!brake && !(accel < 0)) {
        col.setBrakeTorque(accel == 0 ? s.coastBrake : 0);
        slip = toward(slip, 1, 0.02f);
        w_rotate = w.rotation;
    } else if (accel < 0 || (brake && rear)) {
        if (brake && accel > 0)
            slip = toward(slip, s.slipBrake, accel * 0.01f);
        else
            slip = toward(slip, 1, speed > 1 ? 0.002f : 0.02f);
        // Dropping the wanted rpm to zero makes driveWheel cut the motor on a turning wheel; after
        // the brake is released it has to build up again in fixedUpdate.
        wantedRPM = 0;
        col.setBrakeTorque(s.brakePower);
        // Goes back to the angle stored while unbraked, so the model looks locked instead of
        // spinning on.
        w.rotation = w_rotate;
    }
    if (!rear) return;
    // slip is one value for the whole bike: both wheels' passes move it, but only the rear grip
    // uses it. At a slip of 3 the rear keeps a third of the set stiffness.
    const float stiffness = s.stiffness / slip;
    if (WheelFrictionCurve f = col.forwardFriction(); !sameBits(f.stiffness, stiffness)) {
        f.stiffness = stiffness;
        col.setForwardFriction(f);
    }
    if (WheelFrictionCurve f = col.sidewaysFriction(); !sameBits(f.stiffness, stiffness)) {
        f.stiffness = stiffness;
        col.setSidewaysFriction(f);
    }
}

// 5. Boost: runs once per wheel, so the reserve drains 20 and refills 10 per second.
void BikeHandler::boost(float dt) {
    AudioSource* nitro = bikeSounds.nitro.tryGet();
    // shifmotor is a latch. Running the reserve dry clears it, and it is set again only above 20,
    // about two seconds of refilling, so a held button cannot stutter on the last drops. A full
    // reserve of 100 lasts about five seconds.
    if (shift && currentGear >= 2 && speed > 50 && shifmotor) {
        shifting = true;
        if (powerShift == 0) shifmotor = false;
        powerShift = moveTowards(powerShift, 0, 10 * dt);
        if (nitro) {
            nitro->setVolume(toward(nitro->volume(), 1, 10 * dt));
            playIfStopped(*nitro);
        }
        curTorque = powerShift > 0 ? bikeSetting.shiftPower : bikeSetting.bikePower;
    } else {
        shifting = false;
        if (powerShift > 20) shifmotor = true;
        if (nitro) {
            nitro->setVolume(moveTowards(nitro->volume(), 0, 2 * dt));
            if (nitro->volume() == 0 && nitro->isPlaying()) nitro->Stop();
        }
        powerShift = moveTowards(powerShift, 100, 5 * dt);
        curTorque = bikeSetting.bikePower;
    }
}

// 7. Ground contact: the axle follows the suspension, skid marks while down; in the air the
// bike is pushed down and turns freely.
void BikeHandler::wheelGround(size_t i) {
    WheelComponent& w = wheels[i];
    WheelCollider& col = *w.collider;
    Rigidbody& rb = *myRigidbody;
    WheelHit hit;
    // During a wheelie the front wheel counts as off the ground even if its ray still hits, so its
    // axle hangs and its marks stop.
    const bool onGround = col.GetGroundHit(hit) && !(i == 0 && Wheelie != 0);
    WheelSkidmarks* marks = col.gameObject().getComponent(w.marks);
    GameObject* axle = w.axle.tryGet();
    const float travel = bikeWheels.setting.Distance;
    if (onGround) {
        if (!bikeParticles.brakeParticlePrefab.empty()) wheelSounds(i, hit.sidewaysSlip);
        if (axle) {
            const Vec3 from = wheelCentre(w.wheel.tryGet(), col);
            // Height of the wheel centre above the contact, along the bike's up. With a radius of
            // 0.3 and a height of 0.35 the axle drops by 0.05, held within the suspension travel
            // around its starting height.
            const float d = glm::dot(from - hit.point, transform().up());
            Vec3 p = axle->transform().localPosition();
            p.y =
                std::clamp(p.y - (d - col.radius()), w.startPos.y - travel, w.startPos.y + travel);
            axle->transform().setLocalPosition(p);
        }
        rb.setAngularDrag(crash ? 0.f : 10.f);
        grounded = true;
        if (marks) marks->setEnabled(true);
    } else {
        grounded = false;
        if (marks) marks->setEnabled(false);
        if (axle) {
            Vec3 p = axle->transform().localPosition();
            p.y = w.startPos.y - travel;
            axle->transform().setLocalPosition(p);
        }
        // Needs both colliders off the ground, so a wheelie does not trigger it. The centre of
        // mass set here replaces the one from the start of fixedUpdate, which restores it next
        // step. Both wheels' passes can get here, each adding its own push.
        if (!anyWheelGrounded()) {
            rb.setCenterOfMass(Vec3(0, 0.2f, 0));
            rb.setAngularDrag(1);
            rb.AddForce(Vec3(0, -kAirPush, 0));
        }
    }
}

void BikeHandler::driveWheel(size_t i, float torque) {
    WheelComponent& w = wheels[i];
    WheelCollider& col = *w.collider;
    const BikeSetting& s = bikeSetting;
    if (w.drive) {
        // The throttle works as a target rpm: a wheel already turning faster than wantedRPM gets
        // no drive.
        if (std::abs(col.rpm()) > std::abs(wantedRPM)) {
            col.setMotorTorque(0);
        } else if (brake || accel == 0 || NeutralGear) {
            col.setMotorTorque(0);
        } else if ((speed < s.LimitForwardSpeed && currentGear > 0) ||
                   (speed < s.LimitBackwardSpeed && currentGear == 0)) {
            // Nine tenths of the last torque carries over, so a steady input builds up towards ten
            // times its value: 1080 heads for 10800. The branches that write 0 also wipe this
            // build-up.
            col.setMotorTorque(torque + col.motorTorque() * 0.9f);
        } else {
            col.setMotorTorque(0);
            col.setBrakeTorque(kOverSpeedBrake);
        }
    }
    // Steering narrows with speed. With the default 30, a speed of 90 divides the angle by 3, so
    // full lock of 30 degrees becomes 10; below 30 nothing is taken off. The inner max keeps
    // clamp's bounds in order for a setting under 1.
    const float reduce = std::clamp(speed / s.maxSteerAngle, 1.f, std::max(1.f, s.maxSteerAngle));
    // The rear wheel's stays 0 and the bar is mostly held still.
    if (const float angle = steer * w.maxSteer / reduce; !sameBits(col.steerAngle(), angle))
        col.setSteerAngle(angle);
}

void BikeHandler::engineSound() {
    const BikeSetting& s = bikeSetting;
    const float span = s.shiftUpRPM - s.idleRPM;
    // With the defaults, 700 rpm gives a pitch of 1.2 and 4000 gives 2.2. Below about 40 rpm the
    // clamp returns exactly 1, which is why the equality test that picks the idle mix works.
    Pitch = std::clamp((motorRPM - s.idleRPM) / (span != 0 ? span : 1) + 1.2f, 1.f, 10.f);
    shiftTime = moveTowards(shiftTime, 0, 0.1f);
    if (Pitch == 1 || currentGear == 0) {
        setVolume(bikeSounds.IdleEngine, 1, 0.1f);
        setVolume(bikeSounds.LowEngine, 0.5f, 0.1f);
        setVolume(bikeSounds.HighEngine, 0, 0.1f);
        return;
    }
    setVolume(bikeSounds.IdleEngine, 1.8f - Pitch, 0.1f);
    // The high loop takes over while the pitch climbs or the throttle is open, but not until
    // shiftTime has run out, at 0.1 a step.
    const bool rising = (Pitch > PitchDelay || accel > 0) && shiftTime == 0;
    setVolume(bikeSounds.LowEngine, rising ? 0.f : 1.f, 0.2f);
    setVolume(bikeSounds.HighEngine, rising ? 1.f : 0.f, 0.2f);
    if (AudioSource* a = bikeSounds.HighEngine.tryGet()) a->setPitch(Pitch);
    if (AudioSource* a = bikeSounds.LowEngine.tryGet()) a->setPitch(Pitch);
    PitchDelay = Pitch;
}

void BikeHandler::fixedUpdate() {
    Rigidbody* rb = myRigidbody.tryGet();
    if (!rb) throw SceneError("a motorbike needs a Rigidbody on its root");
    // The wheel passes index the wheels and follow their references unchecked, and treat index 1
    // as the rear; the gear clamp below needs at least one gear.
    if (wheels.size() != 2 || bikeSetting.gears.empty())
        throw SceneError("a motorbike needs two wheels and a gear table");
    const BikeSetting& s = bikeSetting;

    speed = 2.7f * glm::length(rb->velocity());
    if (crash) {
        rb->setFreezeRotationX(false);
        rb->setFreezeRotationY(false);
        rb->setFreezeRotationZ(false);
        rb->setCenterOfMass(Vec3(0));
    } else {
        rb->setFreezeRotationX(false);
        rb->setFreezeRotationY(false);
        rb->setFreezeRotationZ(true);
        rb->setCenterOfMass(s.shiftCentre);
    }

    readInput();

    // Read before the sign flip below, so pulling back lights them in reverse as well.
    const bool lightsOn = accel < 0 || speed < 1;
    for (const Ref<Light>& l : bikeLights.brakeLights)
        if (Light* light = l.tryGet())
            light->intensity = toward(light->intensity, lightsOn ? 8.f : 0.f, 0.1f);

    automaticGearbox();
    currentGear = std::clamp<int32_t>(currentGear, 0, static_cast<int32_t>(s.gears.size()) - 1);

    if (speed < 1) Backward = true;
    if (currentGear != 0)
        Backward = false;
    else if (Backward && speed < s.gears[0] * -10)
        accel = -accel;

    // Smooths the throttle: from rest, full throttle gives 550, then 1045, and settles at 5500.
    wantedRPM = accel * kFullThrottleRPM * 0.1f + wantedRPM * 0.9f;

    float rpmSum = 0;
    int driven = 0;
    // Both passes must finish before any drive torque is set: they collect the wheel rpm, choose
    // curTorque in boost and may zero wantedRPM.
    for (size_t i = 0; i < wheels.size(); ++i) wheelPass(i, rpmSum, driven);

    if (driven > 1) rpmSum /= static_cast<float>(driven);
    // Moves 5 percent a step towards wheel rpm times ratio; abs keeps it positive in reverse. A
    // wheel at 400 rpm in first, ratio 9, pulls the engine towards 3600.
    motorRPM = motorRPM * 0.95f + std::abs(rpmSum * gearRatio()) * 0.05f;
    if (motorRPM > kFullThrottleRPM) motorRPM = kRPMCap;

    // At 2000 rpm the table index is 2000 / 250 = 8, efficiency 1, so first gear without boost
    // gives 120 * 9 = 1080.
    const float torque =
        curTorque * gearRatio() * efficiencyTable[static_cast<size_t>(efficiencyIndex(motorRPM))];
    for (size_t i = 0; i < wheels.size(); ++i) driveWheel(i, torque);

    engineSound();
}

}  // namespace hp::game
