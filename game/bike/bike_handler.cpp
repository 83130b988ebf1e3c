#include "game/bike/bike_handler.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/checked.hpp"
#include "engine/core/log.hpp"
#include "engine/core/world.hpp"
#include "engine/media/audio.hpp"
#include "engine/media/light.hpp"
#include "engine/media/particles.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/physics/wheel_collider.hpp"
#include "engine/platform/input.hpp"
#include "engine/reflect/registry.hpp"

namespace hp::game {

// Gives the collider an object of its own under the bike, placed at the wheel but turned like the
// bike, so the wheel model's own rotation has no effect on it. The axle may be null.
WheelComponent BikeHandler::SetWheelComponent(GameObject& wheel, GameObject* axle, bool drive,
                                              float maxSteer) {
    GameObject& holder = world().createObject(wheel.name() + "WheelCollider", &gameObject());
    holder.transform().setPosition(wheel.transform().position());
    holder.transform().setRotation(transform().rotation());
    WheelComponent w;
    w.wheel = Ref<GameObject>(&wheel);
    w.axle = Ref<GameObject>(axle);
    w.drive = drive;
    w.maxSteer = maxSteer;
    w.collider = Ref<WheelCollider>(&holder.addComponent<WheelCollider>());
    // The axle's local position before any movement, or zero without an axle.
    w.startPos = axle ? axle->transform().localPosition() : Vec3(0);
    w.rotation = 0;
    return w;
}

void BikeHandler::awake() {
    const BikeSetting& s = bikeSetting;
    if (s.automaticGear) NeutralGear = false;
    myRigidbody = Ref<Rigidbody>(getComponent<Rigidbody>());
    if (GameObject* steerObject = s.bikeSteer.tryGet())
        SteerRotation = steerObject->transform().localRotation();

    const ConnectWheel& c = bikeWheels.wheels;
    wheels.clear();
    wheels.push_back(
        SetWheelComponent(*c.wheelFront, c.AxleFront.tryGet(), false, s.maxSteerAngle));
    wheels.push_back(SetWheelComponent(*c.wheelBack, c.AxleBack.tryGet(), true, 0));

    const WheelSetting& ws = bikeWheels.setting;
    for (WheelComponent& w : wheels) {
        Transform& t = w.collider->transform();
        Vec3 p = t.localPosition();
        t.setLocalPosition(Vec3(0, p.y, p.z));
        WheelCollider& col = *w.collider;
        WheelSettings tuning = col.settings();
        tuning.suspensionDistance = ws.Distance;
        tuning.suspensionSpring.spring = s.springs;
        tuning.suspensionSpring.damper = s.dampers;
        tuning.radius = ws.Radius;
        tuning.mass = ws.Weight;
        WheelFrictionCurve& fwd = tuning.forwardFriction;
        fwd.asymptoteValue = 0.5f;
        fwd.extremumSlip = 0.4f;
        fwd.asymptoteSlip = 0.8f;
        fwd.stiffness = s.stiffness;
        WheelFrictionCurve& side = tuning.sidewaysFriction;
        side.asymptoteValue = 0.75f;
        side.extremumSlip = 0.2f;
        side.asymptoteSlip = 0.5f;
        side.stiffness = s.stiffness;
        col.setSettings(tuning);
    }
}

// The gear is clamped to the list: with six ratios, gear 9 reads the last and -1 the first. An
// empty list gives 0, which callers must allow for before dividing by it.
float BikeHandler::gearRatio() const {
    const auto& g = bikeSetting.gears;
    if (g.empty()) return 0;
    return g[static_cast<size_t>(
        std::clamp<int32_t>(currentGear, 0, static_cast<int32_t>(g.size()) - 1))];
}

// Turns engine speed into a table index: with a step of 250, 1000 rpm gives 4. A step of zero or
// less is replaced by 250, so the division is defined.
int BikeHandler::efficiencyIndex(float rpm) const {
    const float step = efficiencyTableStep > 0 ? efficiencyTableStep : 250;
    const float index = std::floor(rpm / step);
    if (!(index >= 0)) return 0;  // also NaN
    // The limit is applied while the value is still a float, because converting a huge one to int
    // would be undefined.
    return static_cast<int>(std::min(index, float(kEfficiencyEntries - 1)));
}

namespace {
// Stop comes first so that a sound still playing begins again from its start.
void playFromStart(const Ref<AudioSource>& source) {
    if (AudioSource* a = source.tryGet()) {
        a->Stop();
        a->Play();
    }
}

}  // namespace

// Neutral is gear 0 with NeutralGear set, and reverse is gear 0 without it. A manual bike in
// reverse therefore needs two shifts to reach first: one sets the flag, the next clears it and
// selects gear 1. An automatic bike goes from 0 to 1 directly.
void BikeHandler::ShiftUp() {
    const float now = static_cast<float>(world().time().timeSinceLevelLoad);
    if (now < shiftDelay) return;
    const int32_t last = static_cast<int32_t>(bikeSetting.gears.size()) - 1;
    // In top gear the call ends without a sound or a new delay. An empty list makes last -1 and
    // ends here too.
    if (currentGear >= last) return;
    if (bikeSetting.automaticGear || currentGear != 0) {
        ++currentGear;
    } else if (NeutralGear) {
        currentGear = 1;
        NeutralGear = false;
    } else {
        NeutralGear = true;
    }
    // Holds back shifts both ways for a second. ShiftDown sets only a tenth of a second, so
    // several gears can be dropped quickly.
    shiftDelay = now + 1;
    shiftTime = 1;
    playFromStart(bikeSounds.switchGear);
}

// Goes the way of ShiftUp in reverse. A manual bike in gear 2 drops to 1, then to gear 0 with the
// neutral flag, then to reverse as the flag is cleared.
void BikeHandler::ShiftDown() {
    const float now = static_cast<float>(world().time().timeSinceLevelLoad);
    if (now < shiftDelay) return;
    // Gear 0 without the flag is reverse, and nothing lies below it.
    if (currentGear <= 0 && !NeutralGear) return;
    if (bikeSetting.automaticGear) {
        --currentGear;
    } else if (currentGear == 0) {
        NeutralGear = false;
    } else if (currentGear > 1) {
        --currentGear;
    } else if (!NeutralGear) {
        // Reached from gear 1: both fields change together, since gear 0 without the flag would
        // mean reverse.
        currentGear = 0;
        NeutralGear = true;
    }
    shiftTime = 2;
    shiftDelay = now + 0.1f;
    playFromStart(bikeSounds.switchGear);
}

void BikeHandler::update() {
    const float dt = world().time().deltaTime;
    const BikeSetting& s = bikeSetting;
    // The keys count only for a manual bike under control. An automatic one gets no shift from
    // this method.
    if (activeControl && !s.automaticGear) {
        const Input& in = world().input();
        if (in.getKeyDown(pageUp_)) ShiftUp();
        if (in.getKeyDown(pageDown_)) ShiftDown();
    }
    // The lean angle has the opposite sign to the steering input: full steer with a maximum of 30
    // degrees aims for -30. The factor 10 * dt closes a fifth of the gap in a frame of 0.02 s.
    steer2 = lerpAngle(steer2, -(steer * s.maxSteerAngle), 10 * dt);
    // Lean grows with speed and is complete from 100 on. With steer2 at -30, maxTurn 1.5 and speed
    // 50 the aim is -22.5 degrees; at rest it is 0, so turning the bar of a standing bike doesn't
    // tip it.
    MotorRotation =
        lerpAngle(MotorRotation, steer2 * s.maxTurn * std::clamp(speed / 100, 0.f, 1.f), 5 * dt);
    if (GameObject* handlebar = s.bikeSteer.tryGet()) {
        // Uses the angle the front collider really has, not the raw input, so the bar agrees with
        // the wheel. Before wheels is filled it stays straight.
        const float angle = wheels.empty() ? 0.f : wheels[0].collider->steerAngle();
        handlebar->transform().setLocalRotation(SteerRotation * barTurn_(Vec3(0, angle, 0)));
    }
    GameObject* body = s.MainBody.tryGet();
    // A crashed bike shows its body without added lean or lift. Returning here also skips the
    // upright correction below, which would otherwise hold the rigidbody up and keep it from
    // falling over.
    if (crash) {
        if (body) body->transform().setLocalRotation(identityQuat());
        Wheelie = 0;
        return;
    }
    const Quat worldRotation = transform().rotation();
    const float worldRoll = roll_(worldRotation);
    // More than a quarter turn over counts as upside down, and the correction then aims for a roll
    // of 180 and not 0. A bike at roll 200 is turned by -20 to lie level on its top, where aiming
    // for 0 would whip it round.
    flipRotate = worldRoll > 90 && worldRoll < 270 ? 180.f : 0.f;

    // The lift builds up while shifting, at speed 100 half as fast as at 50, and otherwise sinks
    // to zero at 2.6 times speedWheelie per second.
    Wheelie = std::clamp(Wheelie, 0.f, s.maxWheelie);
    if (shifting)
        Wheelie += s.speedWheelie * dt / (speed / 50);
    else
        Wheelie = moveTowards(Wheelie, 0, s.speedWheelie * 2 * dt * 1.3f);

    // Under an unturned parent both rotations usually hold the same bits: one roll then.
    const Quat& localRotation = transform().localRotation();
    const float r =
        sameBits(localRotation, worldRotation) ? worldRoll : rollFromQuat(localRotation);
    // Subtracting r cancels the roll that the parent passes on, so the lean seen is the one
    // wanted: with r at 5 and MotorRotation at -20 the body gets -25, and 5 - 25 makes -20. The
    // negative pitch raises the front.
    deltaRotation1 = lean_(Vec3(-Wheelie, 0, MotorRotation + flipRotate - r));
    // The rigidbody takes the roll correction alone. Multiplied on the right it turns about the
    // bike's own long axis, so the direction it faces is kept.
    deltaRotation2 = upright_(Vec3(0, 0, flipRotate - r));
    if (Rigidbody* rb = myRigidbody.tryGet()) rb->MoveRotation(rb->rotation() * deltaRotation2);
    if (body) body->transform().setLocalRotation(deltaRotation1);
}

// Plays for any contact, however light, and leaves the crash flag alone.
void BikeHandler::onCollisionEnter(Collision&) {
    playFromStart(bikeSounds.lowCrash);
}

}  // namespace hp::game

using hp::game::BikeHandler;
using hp::game::HitGround;

namespace {

// hitGround records are listed field by field, one entry per surface.
template <class M>
auto hitGroundList(M HitGround::*m) {
    // Returns a getter and a setter for one member across all records, so each member reads as a
    // list of its own, with entry i belonging to surface i.
    return std::pair{[m](const BikeHandler& b) {
                         std::vector<M> out;
                         for (const HitGround& h : b.bikeSetting.hitGround) out.push_back(h.*m);
                         return out;
                     },
                     [m](BikeHandler& b, std::vector<M> v) {
                         auto& list = b.bikeSetting.hitGround;
                         // The list grows but never shrinks, because the members arrive one after
                         // another and in any order. A shorter list must not cut off records that
                         // another has filled: three sounds followed by two flags leave three
                         // records, the last with its flag unchanged.
                         if (list.size() < v.size()) list.resize(v.size());
                         for (size_t i = 0; i < v.size(); ++i) list[i].*m = v[i];
                     }};
}

}  // namespace

// The settings records are fields of their own records; scenes name them with dotted paths
// ("bikeSetting.springs"), as the scene format has no nested records.
#define HP_BIKE_FIELD(NAME, EXPR)                                                         \
    .property(                                                                            \
        NAME, [](const BikeHandler& b) { return b.EXPR; },                                \
        [](BikeHandler& b, std::decay_t<decltype(std::declval<BikeHandler&>().EXPR)> v) { \
            b.EXPR = std::move(v);                                                        \
        })

HP_REGISTER(BikeHandler)
    .field("controlMode", &BikeHandler::controlMode)
    .field("activeControl", &BikeHandler::activeControl)
        HP_BIKE_FIELD("bikeWheels.wheels.wheelFront",
                      bikeWheels.wheels.wheelFront) HP_BIKE_FIELD("bikeWheels.wheels.wheelBack",
                                                                  bikeWheels.wheels.wheelBack)
            HP_BIKE_FIELD("bikeWheels.wheels.AxleFront",
                          bikeWheels.wheels.AxleFront) HP_BIKE_FIELD("bikeWheels.wheels.AxleBack",
                                                                     bikeWheels.wheels.AxleBack)
                HP_BIKE_FIELD("bikeWheels.setting.Radius", bikeWheels.setting.Radius) HP_BIKE_FIELD(
                    "bikeWheels.setting.Weight",
                    bikeWheels.setting.Weight) HP_BIKE_FIELD("bikeWheels.setting.Distance",
                                                             bikeWheels.setting.Distance)
                    HP_BIKE_FIELD("bikeLights.brakeLights", bikeLights.brakeLights)
                        HP_BIKE_FIELD("bikeSounds.IdleEngine",
                                      bikeSounds.IdleEngine) HP_BIKE_FIELD("bikeSounds.LowEngine",
                                                                           bikeSounds.LowEngine)
                            HP_BIKE_FIELD("bikeSounds.HighEngine", bikeSounds.HighEngine)
                                HP_BIKE_FIELD("bikeSounds.lowCrash", bikeSounds.lowCrash)
                                    HP_BIKE_FIELD("bikeSounds.nitro", bikeSounds.nitro)
                                        HP_BIKE_FIELD("bikeSounds.switchGear",
                                                      bikeSounds.switchGear)
                                            HP_BIKE_FIELD("bikeParticles.brakeParticlePrefab",
                                                          bikeParticles.brakeParticlePrefab)
                                                HP_BIKE_FIELD("bikeParticles.shiftParticle1",
                                                              bikeParticles.shiftParticle1)
                                                    HP_BIKE_FIELD("bikeParticles.shiftParticle2",
                                                                  bikeParticles.shiftParticle2)
    .field("Particle", &BikeHandler::Particle) HP_BIKE_FIELD(
        "bikeSetting.showNormalGizmos",
        bikeSetting.showNormalGizmos) HP_BIKE_FIELD("bikeSetting.bikerMan", bikeSetting.bikerMan)
        HP_BIKE_FIELD("bikeSetting.cameraSwitchView", bikeSetting.cameraSwitchView) HP_BIKE_FIELD(
            "bikeSetting.MainBody", bikeSetting.MainBody) HP_BIKE_FIELD("bikeSetting.bikeSteer",
                                                                        bikeSetting.bikeSteer)
            HP_BIKE_FIELD("bikeSetting.maxWheelie", bikeSetting.maxWheelie) HP_BIKE_FIELD(
                "bikeSetting.speedWheelie",
                bikeSetting.speedWheelie) HP_BIKE_FIELD("bikeSetting.slipBrake",
                                                        bikeSetting.slipBrake)
                HP_BIKE_FIELD("bikeSetting.springs", bikeSetting.springs) HP_BIKE_FIELD(
                    "bikeSetting.dampers",
                    bikeSetting.dampers) HP_BIKE_FIELD("bikeSetting.bikePower",
                                                       bikeSetting.bikePower)
                    HP_BIKE_FIELD("bikeSetting.shiftPower", bikeSetting.shiftPower) HP_BIKE_FIELD(
                        "bikeSetting.brakePower",
                        bikeSetting.brakePower) HP_BIKE_FIELD("bikeSetting.coastBrake",
                                                              bikeSetting.coastBrake)
                        HP_BIKE_FIELD(
                            "bikeSetting.shiftCentre",
                            bikeSetting.shiftCentre) HP_BIKE_FIELD("bikeSetting.maxSteerAngle",
                                                                   bikeSetting.maxSteerAngle)
                            HP_BIKE_FIELD("bikeSetting.maxTurn", bikeSetting.maxTurn) HP_BIKE_FIELD(
                                "bikeSetting.shiftDownRPM",
                                bikeSetting.shiftDownRPM) HP_BIKE_FIELD("bikeSetting.shiftUpRPM",
                                                                        bikeSetting.shiftUpRPM)
                                HP_BIKE_FIELD("bikeSetting.idleRPM", bikeSetting.idleRPM)
                                    HP_BIKE_FIELD("bikeSetting.stiffness", bikeSetting.stiffness)
                                        HP_BIKE_FIELD("bikeSetting.automaticGear",
                                                      bikeSetting.automaticGear)
                                            HP_BIKE_FIELD("bikeSetting.gears", bikeSetting.gears)
                                                HP_BIKE_FIELD("bikeSetting.LimitBackwardSpeed",
                                                              bikeSetting.LimitBackwardSpeed)
                                                    HP_BIKE_FIELD("bikeSetting.LimitForwardSpeed",
                                                                  bikeSetting.LimitForwardSpeed)
    .property("bikeSetting.hitGround.brakeSound", hitGroundList(&HitGround::brakeSound).first,
              hitGroundList(&HitGround::brakeSound).second)
    .property("bikeSetting.hitGround.groundSound", hitGroundList(&HitGround::groundSound).first,
              hitGroundList(&HitGround::groundSound).second)
    .property("bikeSetting.hitGround.grounded", hitGroundList(&HitGround::grounded).first,
              hitGroundList(&HitGround::grounded).second)
    .field("speed", &BikeHandler::speed)
    .field("steer", &BikeHandler::steer)
    .field("steer2", &BikeHandler::steer2)
    .field("accel", &BikeHandler::accel)
    .field("brake", &BikeHandler::brake)
    .field("shift", &BikeHandler::shift)
    .field("accelFwd", &BikeHandler::accelFwd)
    .field("accelBack", &BikeHandler::accelBack)
    .field("steerAmount", &BikeHandler::steerAmount)
    .field("crash", &BikeHandler::crash)
    .field("grounded", &BikeHandler::grounded)
    .field("currentGear", &BikeHandler::currentGear)
    .field("NeutralGear", &BikeHandler::NeutralGear)
    .field("shiftDelay", &BikeHandler::shiftDelay)
    .field("shiftTime", &BikeHandler::shiftTime)
    .field("motorRPM", &BikeHandler::motorRPM)
    .field("wantedRPM", &BikeHandler::wantedRPM)
    .field("efficiencyTableStep", &BikeHandler::efficiencyTableStep)
    .field("curTorque", &BikeHandler::curTorque)
    .field("powerShift", &BikeHandler::powerShift)
    .field("shifmotor", &BikeHandler::shifmotor)
    .field("shifting", &BikeHandler::shifting)
    .field("slip", &BikeHandler::slip)
    .field("w_rotate", &BikeHandler::w_rotate)
    .field("Backward", &BikeHandler::Backward)
    .field("Wheelie", &BikeHandler::Wheelie)
    .field("MotorRotation", &BikeHandler::MotorRotation)
    .field("flipRotate", &BikeHandler::flipRotate)
    .field("Pitch", &BikeHandler::Pitch)
    .field("PitchDelay", &BikeHandler::PitchDelay)
    .op("ShiftUp", &BikeHandler::ShiftUp)
    .op("ShiftDown", &BikeHandler::ShiftDown);
