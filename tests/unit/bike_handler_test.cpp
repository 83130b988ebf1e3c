// The motorbike controller on a small hand-built bike: gearbox, efficiency, engine speed cap,
// steering, boost, brakes, air push-down, reverse and the body pose.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "engine/media/animator.hpp"
#include "engine/media/audio.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/platform/input.hpp"
#include "game/bike/bike_animation.hpp"
#include "game/bike/bike_handler.hpp"
#include "game/bike/skidmarks.hpp"
#include "tests/unit/physics_test_scene.hpp"

namespace hp::test {
namespace {

using namespace hp::game;

struct BikeRig : PhysicsScene {
    GameObject* root = nullptr;
    BikeHandler* bike = nullptr;
    Rigidbody* body = nullptr;
    AudioSource* gearSound = nullptr;

    explicit BikeRig(bool automatic = true, float height = 0.05f) {
        ground();
        root = &object("Bike", Vec3(0, height, 0));
        root->setActive(false);
        body = &root->addComponent<Rigidbody>();
        body->setMass(180);
        auto& hull = root->addComponent<BoxCollider>();
        hull.setSize(Vec3(0.6f, 0.7f, 1.9f));
        hull.setCenter(Vec3(0, 1.0f, 0));
        GameObject& mainBody = object("MainBody", Vec3(0), root);
        GameObject& steer = object("Fork", Vec3(0, 0, 0.72f), &mainBody);
        GameObject& axleF = object("AxleFront", Vec3(0, 0.5f, 0), &steer);
        GameObject& wheelF = object("Front", Vec3(0), &axleF);
        GameObject& axleB = object("AxleBack", Vec3(0, 0.5f, -0.72f), &mainBody);
        GameObject& wheelB = object("Back", Vec3(0), &axleB);
        GameObject& sounds = object("Gear", Vec3(0), root);
        gearSound = &sounds.addComponent<AudioSource>();
        gearSound->playOnAwake = false;
        auto tick = std::make_unique<AudioClip>();
        tick->duration = 0.5f;
        gearSound->clip =
            Ref<AudioClip>(&static_cast<AudioClip&>(world.activeScene().addAsset(std::move(tick))));
        bike = &root->addComponent<BikeHandler>();
        bike->activeControl = true;
        bike->bikeWheels.wheels = {&wheelF, &wheelB, &axleF, &axleB};
        bike->bikeWheels.setting = {0.32f, 12, 0.15f};
        bike->bikeSetting.MainBody = &mainBody;
        bike->bikeSetting.bikeSteer = &steer;
        bike->bikeSetting.automaticGear = automatic;
        bike->bikeSounds.switchGear = gearSound;
        root->setActive(true);
    }
    void at(double seconds) { world.time().timeSinceLevelLoad = seconds; }
    void step() { world.frame(kStep); }
    WheelCollider& wheel(size_t i) { return *bike->wheels.at(i).collider; }
    void ride(Vec3 velocity) {
        body->setVelocity(velocity);
        body->WakeUp();
    }
};

TEST(BikeGearbox, ManualStatesDelaysAndRefusals) {
    BikeRig rig(false);
    BikeHandler& b = *rig.bike;
    ASSERT_EQ(b.currentGear, 0);
    ASSERT_TRUE(b.NeutralGear);
    // time, shift (+1 up, -1 down), gear and neutral after, whether it was accepted.
    const struct {
        double at;
        int shift;
        int gear;
        bool neutral;
        bool accepted;
    } steps[] = {
        {10.0, -1, 0, false, true},   // neutral -> reverse
        {10.5, -1, 0, false, false},  // reverse: nothing below
        {11.0, +1, 0, true, true},    // reverse -> neutral
        {12.5, +1, 1, false, true},   // neutral -> gear 1
        {13.0, +1, 1, false, false},  // within a second of the last up-shift
        {13.55, -1, 0, true, true},   // gear 1 -> neutral
        {13.6, -1, 0, true, false},   // 0.05 s after a down-shift
        {13.8, +1, 1, false, true},   // 0.1 s after it: accepted
        {14.5, -1, 1, false, false},  // 0.7 s after an up-shift
        {14.8, -1, 0, true, true},    // 1.0 s after it
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.at);
        rig.at(s.at);
        const float delay = b.shiftDelay, hold = b.shiftTime;
        rig.gearSound->Stop();
        if (s.shift > 0)
            b.ShiftUp();
        else
            b.ShiftDown();
        EXPECT_EQ(b.currentGear, s.gear);
        EXPECT_EQ(b.NeutralGear, s.neutral);
        EXPECT_EQ(rig.gearSound->isPlaying(), s.accepted);
        if (!s.accepted) {
            EXPECT_EQ(b.shiftDelay, delay);
            EXPECT_EQ(b.shiftTime, hold);
        } else {
            EXPECT_FLOAT_EQ(b.shiftTime, s.shift > 0 ? 1.f : 2.f);
        }
    }
}

TEST(BikeGearbox, AutomaticStartsInGearZeroAndStopsAtTheTop) {
    BikeRig rig(true);
    BikeHandler& b = *rig.bike;
    EXPECT_EQ(b.currentGear, 0);
    EXPECT_FALSE(b.NeutralGear);
    for (int k = 1; k <= 5; ++k) {
        rig.at(10.0 * k);
        b.ShiftUp();
        EXPECT_EQ(b.currentGear, k);
    }
    rig.at(100);
    rig.gearSound->Stop();
    b.ShiftUp();
    EXPECT_EQ(b.currentGear, 5);
    EXPECT_FALSE(rig.gearSound->isPlaying());
    rig.at(110);
    b.ShiftDown();
    EXPECT_EQ(b.currentGear, 4);
}

TEST(BikeEngine, EfficiencyIndexAndSpeedCap) {
    BikeRig rig;
    BikeHandler& b = *rig.bike;
    const struct {
        float rpm;
        int index;
    } table[] = {{0, 0}, {249, 0}, {1999, 7}, {2000, 8}, {5200, 20}, {9000, 21}, {-300, 0}};
    for (const auto& t : table) EXPECT_EQ(b.efficiencyIndex(t.rpm), t.index) << t.rpm;
    EXPECT_FLOAT_EQ(b.efficiencyTable[7], 1.0f);

    rig.seconds(1);  // at rest: the wheels add nothing
    b.activeControl = false;
    b.motorRPM = 5600 / 0.95f;
    rig.step();
    EXPECT_FLOAT_EQ(b.motorRPM, 5200);
}

TEST(BikeSteering, FrontWheelTurnsLessWithSpeed) {
    BikeRig rig;
    rig.seconds(1);
    rig.world.input().setAxis("Horizontal", 1);
    rig.bike->steer = 1;
    rig.ride(rig.root->transform().forward() * (60 / 2.7f));
    rig.step();
    EXPECT_NEAR(rig.bike->speed, 60, 0.01f);
    EXPECT_NEAR(rig.wheel(0).steerAngle(), 15, 0.01f);
    EXPECT_EQ(rig.wheel(1).steerAngle(), 0);
}

TEST(BikeBoost, AFreshBikeBoostsInItsFirstQualifyingStep) {
    BikeRig rig(false);  // manual, so the gearbox stays in gear 2
    BikeHandler& b = *rig.bike;
    rig.seconds(1);
    b.NeutralGear = false;
    EXPECT_TRUE(b.shifmotor);  // armed by the passes of the first second
    b.shifmotor = false;       // as created
    b.powerShift = 100;
    b.currentGear = 2;
    rig.world.input().setKey("left shift", true);
    rig.world.input().setAxis("Vertical", 1);
    rig.ride(rig.root->transform().forward() * (60 / 2.7f));
    rig.step();
    EXPECT_TRUE(b.shifting);
    EXPECT_EQ(b.curTorque, b.bikeSetting.shiftPower);
    EXPECT_NEAR(b.powerShift, 100 - 10 * 0.02f, 1e-4f);

    // Drained: the pass that reaches 0 uses bikePower, the next clears shifmotor.
    b.powerShift = 0.1f;
    rig.ride(rig.root->transform().forward() * (60 / 2.7f));
    rig.step();
    EXPECT_EQ(b.curTorque, b.bikeSetting.bikePower);
    EXPECT_FALSE(b.shifmotor);
}

TEST(BikeBrakes, CoastingAndRearOnlyBraking) {
    BikeRig rig;
    BikeHandler& b = *rig.bike;
    rig.seconds(1);
    b.activeControl = false;
    rig.step();
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(rig.wheel(i).brakeTorque(), 3000) << i;
        EXPECT_EQ(rig.wheel(i).motorTorque(), 0) << i;
    }

    // Throttle open, then the brake button with it still open.
    b.activeControl = true;
    rig.world.input().setAxis("Vertical", 1);
    rig.seconds(1);
    ASSERT_EQ(rig.wheel(0).brakeTorque(), 0);
    rig.world.input().setButton("Jump", true);
    const float slipBefore = b.slip;
    rig.step();
    EXPECT_EQ(rig.wheel(1).brakeTorque(), b.bikeSetting.brakePower);
    EXPECT_EQ(rig.wheel(0).brakeTorque(), 0);
    EXPECT_EQ(rig.wheel(1).motorTorque(), 0);
    EXPECT_GT(b.slip, slipBefore);
    EXPECT_FLOAT_EQ(rig.wheel(1).forwardFriction().stiffness, b.bikeSetting.stiffness / b.slip);
    EXPECT_FLOAT_EQ(rig.wheel(1).sidewaysFriction().stiffness, b.bikeSetting.stiffness / b.slip);
}

TEST(BikeAir, BothWheelsOffTheGroundPushTwice) {
    BikeRig rig(true, 20);  // far above the ground
    BikeHandler& b = *rig.bike;
    rig.body->setUseGravity(false);
    rig.step();
    EXPECT_FALSE(b.grounded);
    EXPECT_EQ(rig.body->centerOfMass(), Vec3(0, 0.2f, 0));
    EXPECT_EQ(rig.body->angularDrag(), 1);
    rig.ride(Vec3(0));
    rig.step();
    // Two pushes of 10000 N on 180 kg for one step.
    EXPECT_NEAR(rig.body->velocity().y, -2 * 10000 / 180.f * 0.02f, 0.02f);
}

TEST(BikeReverse, RestThenPullBackThenForwardAgain) {
    BikeRig rig;
    BikeHandler& b = *rig.bike;
    Input& in = rig.world.input();
    in.setAxis("Vertical", 1);
    rig.seconds(0.5f);
    EXPECT_EQ(b.currentGear, 1);
    EXPECT_FALSE(b.Backward);
    in.setAxis("Vertical", 0);
    rig.seconds(2);
    in.setAxis("Vertical", -1);
    rig.step();
    EXPECT_EQ(b.currentGear, 0);
    rig.seconds(0.2f);
    EXPECT_TRUE(b.Backward);
    EXPECT_EQ(b.accel, 1);  // inverted: pulling back drives backwards
    EXPECT_EQ(rig.wheel(1).brakeTorque(), 0);
    rig.seconds(1.5f);
    EXPECT_LT(glm::dot(rig.body->velocity(), rig.root->transform().forward()), -0.3f);
    // Pushing forward while rolling back brakes first, then selects gear 1 below speed 5.
    in.setAxis("Vertical", 1);
    rig.step();
    EXPECT_EQ(b.accel, -1);
    rig.seconds(2);
    EXPECT_EQ(b.currentGear, 1);
    EXPECT_FALSE(b.Backward);
}

TEST(BikePose, RollCorrectionAndLean) {
    const struct {
        float roll;
        float flip;
    } table[] = {{120, 180}, {90, 0}, {270, 0}, {30, 0}};
    for (const auto& t : table) {
        SCOPED_TRACE(t.roll);
        BikeRig rig(true, 20);
        rig.body->setUseGravity(false);
        rig.root->transform().setRotation(quatFromEuler(Vec3(0, 0, t.roll)));
        rig.world.frame(0.001f);  // a frame without a physics step
        EXPECT_EQ(rig.bike->flipRotate, t.flip);
        rig.step();
        rig.step();
        const float roll = rig.root->transform().eulerAngles().z;
        EXPECT_NEAR(std::min(std::abs(roll - t.flip), 360 - std::abs(roll - t.flip)), 0, 0.5f);
    }
    // Under a rolled parent the flip follows the world roll, the correction the bike's own.
    const struct {
        float parentRoll, ownRoll, flip;
    } parented[] = {{40, 10, 0}, {100, 10, 180}, {-30, 0, 0}};
    for (const auto& t : parented) {
        SCOPED_TRACE(t.parentRoll);
        BikeRig rig(true, 20);
        rig.body->setUseGravity(false);
        GameObject& holder = rig.object("Holder", Vec3(0));
        holder.transform().setRotation(quatFromEuler(Vec3(0, 0, t.parentRoll)));
        rig.root->setParent(&holder, false);
        rig.root->transform().setLocalRotation(quatFromEuler(Vec3(0, 0, t.ownRoll)));
        rig.world.frame(0.001f);
        EXPECT_EQ(rig.bike->flipRotate, t.flip);
        const float own = rig.root->transform().localEulerAngles().z;
        EXPECT_EQ(rig.bike->deltaRotation2, quatFromEuler(Vec3(0, 0, t.flip - own)));
    }
    // The lean target grows with speed up to 100.
    BikeRig rig;
    rig.bike->steer = 1;
    rig.bike->speed = 0;
    rig.bike->update();
    EXPECT_EQ(rig.bike->MotorRotation, 0);
}

bool sameBits(const Quat& a, const Quat& b) {
    return std::bit_cast<std::array<uint32_t, 4>>(a) == std::bit_cast<std::array<uint32_t, 4>>(b);
}

// The remembered conversion answers as quatFromEuler does, whatever came before it.
TEST(BikePose, RememberedRotationsMatchAFreshConversion) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Vec3 inputs[] = {{0, 0, 0},    {0, 0, 0},       {-0.f, 0, 0}, {0, -0.f, -0.f}, {30, 0, 0},
                           {30, 0, 0},   {30, 0, 1e-30f}, {nan, 0, 0},  {nan, 0, 0},     {0, 0, 0},
                           {-5, 2, 725}, {-5, 2, 725},    {1e9f, 0, 0}, {0, 45, 0}};
    EulerRotation remembered;
    for (const Vec3& in : inputs) {
        SCOPED_TRACE(testing::Message() << in.x << " " << in.y << " " << in.z);
        EXPECT_TRUE(sameBits(remembered(in), quatFromEuler(in)));
    }
    LastAnswer<Quat, float, rollFromQuat> roll;
    for (const Vec3& in : inputs) {
        const Quat q = quatFromEuler(in);
        EXPECT_EQ(std::bit_cast<uint32_t>(roll(q)), std::bit_cast<uint32_t>(rollFromQuat(q)));
    }
    // The handlebar is set again each frame, so a turn from elsewhere or a new rest pose does
    // not stick, even while the steering angle holds still.
    BikeRig rig;
    GameObject& fork = *rig.bike->bikeSetting.bikeSteer;
    rig.wheel(0).setSteerAngle(12);
    rig.bike->update();
    const Quat held = fork.transform().localRotation();
    EXPECT_TRUE(sameBits(held, rig.bike->SteerRotation * quatFromEuler(Vec3(0, 12, 0))));
    fork.transform().setLocalRotation(quatFromEuler(Vec3(0, 90, 0)));
    rig.bike->update();
    EXPECT_TRUE(sameBits(fork.transform().localRotation(), held));
    rig.bike->SteerRotation = quatFromEuler(Vec3(10, 0, 0));
    rig.bike->update();
    EXPECT_TRUE(sameBits(fork.transform().localRotation(),
                         rig.bike->SteerRotation * quatFromEuler(Vec3(0, 12, 0))));
}

// A wheel sliding sideways lays skid marks while the picture is drawn, none while nobody looks,
// and a fresh ribbon once the picture is back.
TEST(BikeSkidding, MarksOnlyWhileThePictureIsDrawn) {
    BikeRig rig;
    Skidmarks& marks = rig.object("Skidmarks", Vec3(0)).addComponent<Skidmarks>();
    rig.step();
    struct Phase {
        bool drawn;
        bool marked;
    };
    int32_t seen = 0;
    for (const Phase& p : {Phase{true, true}, Phase{false, false}, Phase{true, true}}) {
        rig.world.setDrawsPicture(p.drawn);
        const int32_t before = marks.numMarks;
        for (int i = 0; i < 10; ++i) {
            rig.ride(Vec3(6, 0, 0));
            rig.step();
        }
        EXPECT_EQ(marks.numMarks > before, p.marked) << "drawn " << p.drawn;
        if (p.drawn && seen > 0) {
            EXPECT_EQ(marks.skidmarks.at(static_cast<size_t>(before)).lastIndex, -1);
        }
        seen = marks.numMarks;
    }
}

// The rider's hand and foot goals follow their points on the bike while the picture is drawn;
// headless they are left alone.
TEST(BikeRider, IKGoalsFollowTheirPointsOnlyWhileThePictureIsDrawn) {
    BikeRig rig;
    GameObject& rider = rig.object("Rider", Vec3(0, 1, 0), rig.bike->bikeSetting.MainBody.get());
    Animator& animator = rider.addComponent<Animator>();
    GameObject& grip = rig.object("Left grip", Vec3(-0.3f, 1.1f, 0.6f), rig.root);
    GameObject& riding = rig.object("RiderLogic", Vec3(0), rig.root);
    riding.setActive(false);
    auto& anim = riding.addComponent<BikeAnimation>();
    anim.myBike = rig.root;
    anim.player = &rider;
    anim.ikActive = true;
    anim.IKPoints.leftHand = &grip;
    riding.setActive(true);
    for (bool drawn : {false, true}) {
        rig.world.setDrawsPicture(drawn);
        rig.step();
        EXPECT_EQ(animator.getIKPositionWeight(AvatarIKGoal::leftHand), drawn ? 1.f : 0.f);
        EXPECT_EQ(animator.getIKPosition(AvatarIKGoal::leftHand),
                  drawn ? grip.transform().position() : Vec3(0));
    }
}

// The seated rider's ragdoll parts are kinematic and their colliders off; switched on (as a
// fall does), the next seating switches them off again, every time.
TEST(BikeRider, SeatingSwitchesTheRagdollOffAfterEachTimeItWasOn) {
    BikeRig rig;
    GameObject& rider = rig.object("Rider", Vec3(0, 1, 0), rig.bike->bikeSetting.MainBody.get());
    GameObject& arm = rig.object("Arm", Vec3(0.3f, 0.4f, 0), &rider);
    auto& limb = arm.addComponent<Rigidbody>();
    auto& box = arm.addComponent<BoxCollider>();
    GameObject& riding = rig.object("RiderLogic", Vec3(0), rig.root);
    riding.setActive(false);
    auto& anim = riding.addComponent<BikeAnimation>();
    anim.myBike = rig.root;
    anim.player = &rider;
    riding.setActive(true);
    auto seated = [&] { return limb.isKinematic() && !box.enabled(); };
    EXPECT_FALSE(seated());  // awake lets the ragdoll loose until the first seating
    for (int round = 0; round < 3; ++round) {
        rig.step();
        EXPECT_TRUE(seated()) << "round " << round;
        rig.step();
        EXPECT_TRUE(seated()) << "round " << round;
        anim.DisableRagdoll(true);
        EXPECT_FALSE(seated()) << "round " << round;
    }
}

}  // namespace
}  // namespace hp::test
