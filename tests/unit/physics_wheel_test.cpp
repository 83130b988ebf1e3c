// Wheel colliders: the friction curve, suspension at rest, spin from motor and ground, brakes,
// slip definitions and signs, stability of the bike and car set-ups, refused settings, and a
// whole tuning set at once.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/log.hpp"
#include "engine/physics/mesh_collider.hpp"
#include "physics_test_scene.hpp"

namespace hp {
namespace {

using test::PhysicsScene;
constexpr float kG = 9.81f;
constexpr float kPi = 3.14159265f;

struct WheelTest : ::testing::Test, PhysicsScene {
    float forwardSpeed(const Rig& r) {
        return glm::dot(r.body->velocity(), r.root->transform().forward());
    }
    // Compression beyond the target position, from the wheel's pose.
    float deflection(const WheelCollider& w) {
        return w.compression() - w.suspensionSpring().targetPosition * w.suspensionDistance();
    }
};

TEST(WheelFrictionCurveTest, ValuesAtTheShapesKeyPoints) {
    WheelFrictionCurve c{0.4f, 1.f, 0.8f, 0.5f, 2.f};
    struct Row {
        float slip, value;
    } rows[] = {
        {0.f, 0.f},          {0.2f, 2.f * 0.75f},  // half way up: t(2 - t) = 0.75
        {0.4f, 2.f * 1.f},                         // extremum
        {0.6f, 2.f * 0.75f},                       // half way down: smoothstep 0.5
        {0.8f, 2.f * 0.5f},                        // asymptote
        {5.f, 2.f * 0.5f},                         // flat beyond
        {-0.4f, -2.f},                             // odd in slip
        {-5.f, -1.f},
    };
    for (const Row& r : rows) EXPECT_NEAR(c.evaluate(r.slip), r.value, 1e-5f) << r.slip;
    EXPECT_NEAR(c.slope(0), 2.f * 2 * 1 / 0.4f, 1e-4f);
    EXPECT_NEAR(c.slope(0.4f), 0.f, 1e-5f);  // zero slope at the extremum
    // Unusable values are ordered and clamped rather than dividing by zero.
    WheelFrictionCurve bad{0, -1, -3, std::nanf(""), -2};
    WheelFrictionCurve s = bad.sanitized();
    EXPECT_GT(s.extremumSlip, 0.f);
    EXPECT_GE(s.asymptoteSlip, s.extremumSlip);
    EXPECT_TRUE(std::isfinite(s.evaluate(0.3f)));
    EXPECT_EQ(s.evaluate(0.3f), 0.f);
}

TEST_F(WheelTest, StaticCompressionOfACarMatchesItsWeightOverTheSpring) {
    ground();
    Rig r = car("Car", Vec3(0, 0.2f, 0));
    for (WheelCollider* w : r.wheels) w->setSuspensionSpring({30000, 4000, 0.5f});
    seconds(4);
    const float expected = 1200 * kG / 4 / 30000;
    for (WheelCollider* w : r.wheels) {
        ASSERT_TRUE(w->isGrounded());
        EXPECT_NEAR(deflection(*w), expected, expected * 0.05f) << w->gameObject().name();
        WheelHit hit;
        ASSERT_TRUE(w->GetGroundHit(hit));
        EXPECT_NEAR(hit.force, 1200 * kG / 4, 1200 * kG / 4 * 0.05f);
    }
    EXPECT_LT(glm::length(r.body->velocity()), 0.01f);
    EXPECT_NEAR(r.root->transform().position().x, 0.f, 0.01f);
    EXPECT_NEAR(r.root->transform().position().z, 0.f, 0.01f);
}

TEST_F(WheelTest, MotorbikeSetUpStaysStableAtTheGamesStep) {
    // 150 kg, two 1000 kg wheels of radius 0.3, 0.2 travel, spring 35000, damper 4000.
    ground();
    GameObject& bike = object("Bike", Vec3(0, 0.3f, 0));
    auto& frame = bike.addComponent<BoxCollider>();
    frame.setSize(Vec3(0.4f, 0.6f, 1.6f));
    frame.setCenter(Vec3(0, 0.9f, 0));
    Rigidbody& rb = bike.addComponent<Rigidbody>();
    rb.setMass(150);
    rb.setCenterOfMass(Vec3(0, 0.4f, 0));
    rb.setFreezeRotationZ(true);
    WheelCollider* wheels[2];
    const float zs[2] = {0.7f, -0.7f};
    for (int i = 0; i < 2; ++i) {
        GameObject& w = object(i ? "Rear" : "Front", Vec3(0, 0.5f, zs[i]), &bike);
        wheels[i] = &w.addComponent<WheelCollider>();
        wheels[i]->setRadius(0.3f);
        wheels[i]->setMass(1000);
        wheels[i]->setSuspensionDistance(0.2f);
        wheels[i]->setSuspensionSpring({35000, 4000, 0.5f});
    }
    seconds(3);
    const float expected = 150 * kG / 2 / 35000;
    for (WheelCollider* w : wheels) EXPECT_NEAR(deflection(*w), expected, expected * 0.05f);
    // Ride off at full drive torque and brake hard: nothing blows up.
    for (int i = 0; i < 150; ++i) {
        wheels[1]->setMotorTorque(10800);
        steps(1);
    }
    // Each 1000 kg wheel spins like 500 kg riding along: the bike gathers speed slowly.
    EXPECT_GT(forwardSpeed({&bike, &rb, {}}), 1.f);
    wheels[1]->setMotorTorque(0);
    for (WheelCollider* w : wheels) w->setBrakeTorque(8000);
    seconds(6);
    Vec3 p = bike.transform().position();
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    EXPECT_LT(glm::length(rb.velocity()), 0.05f);
    EXPECT_NEAR(glm::dot(bike.transform().up(), Vec3(0, 1, 0)), 1.f, 0.01f);
}

TEST_F(WheelTest, MotorTorqueSpinsAWheelInTheAirByItsInertia) {
    Rig r = car("Car", Vec3(0, 50, 0));
    r.body->setUseGravity(false);
    WheelCollider& w = *r.wheels[0];
    w.setMass(20);
    w.setMotorTorque(100);
    seconds(1);
    EXPECT_FALSE(w.isGrounded());
    WheelHit hit;
    EXPECT_FALSE(w.GetGroundHit(hit));
    const float inertia = 0.5f * 20 * 0.35f * 0.35f;
    EXPECT_NEAR(w.rpm(), 100 / inertia * 1.f * 60 / (2 * kPi), 1.f);
    // Fully extended in the air: the visual hangs the whole travel below the mount.
    Vec3 pos;
    Quat rot;
    w.GetWorldPose(pos, rot);
    EXPECT_NEAR(pos.y, w.transform().position().y - 0.3f, 1e-3f);
}

TEST_F(WheelTest, RollingWheelsReportTheGroundSpeed) {
    ground();
    Rig r = car("Car", Vec3(0, 0.2f, 0));
    seconds(1);
    for (int i = 0; i < 100; ++i) {
        for (WheelCollider* w : r.wheels) w->setMotorTorque(150);
        steps(1);
    }
    for (WheelCollider* w : r.wheels) w->setMotorTorque(0);
    seconds(0.5f);
    const float v = forwardSpeed(r);
    ASSERT_GT(v, 2.f);
    for (WheelCollider* w : r.wheels) {
        EXPECT_NEAR(w->rpm() * 2 * kPi / 60 * w->radius(), v, v * 0.02f) << w->gameObject().name();
        WheelHit hit;
        ASSERT_TRUE(w->GetGroundHit(hit));
        EXPECT_NEAR(hit.forwardSlip, 0.f, 0.02f);
    }
    // The visual turns with the wheel.
    Vec3 p0, p1;
    Quat q0, q1;
    r.wheels[0]->GetWorldPose(p0, q0);
    steps(1);
    r.wheels[0]->GetWorldPose(p1, q1);
    EXPECT_GT(std::abs(glm::dot(q0 * Vec3(0, 1, 0), q1 * Vec3(0, 0, 1))), 0.01f);
}

TEST_F(WheelTest, BrakeTorqueStopsARollingCarAndHoldsIt) {
    ground();
    Rig r = car("Car", Vec3(0, 0.2f, 0));
    seconds(1);
    while (forwardSpeed(r) < 15) {
        for (WheelCollider* w : r.wheels) w->setMotorTorque(400);
        steps(1);
    }
    const float startZ = r.root->transform().position().z, v0 = forwardSpeed(r);
    for (WheelCollider* w : r.wheels) {
        w->setMotorTorque(0);
        w->setBrakeTorque(700);
    }
    seconds(5);
    EXPECT_LT(std::abs(forwardSpeed(r)), 0.05f);
    for (WheelCollider* w : r.wheels) EXPECT_NEAR(w->rpm(), 0.f, 1.f);
    // Four brakes of 700 Nm on 0.35 m wheels, within the tyres' grip, stop the car and the
    // wheels' own spin (each 20 kg wheel spins like 10 kg riding along); the lightened rear
    // wheels slip a little more, hence the margin.
    const float travelled = r.root->transform().position().z - startZ;
    const float decel = 4 * 700 / 0.35f / (1200 + 4 * 10);
    EXPECT_NEAR(travelled, v0 * v0 / (2 * decel), 0.1f * v0 * v0 / (2 * decel));
}

// A car rolling freely along +z at `speed` m/s, its wheels turning with the ground; the ground
// banked `bank` degrees about z (down towards +x when positive).
PhysicsScene::Rig rollingCar(PhysicsScene& s, float speed, float bank = 0) {
    s.ground().transform().setLocalRotation(quatFromEuler(Vec3(0, 0, -bank)));
    PhysicsScene::Rig r = s.car("Car", Vec3(0, 0.2f, 0));
    r.root->transform().setLocalRotation(quatFromEuler(Vec3(0, 0, -bank)));
    s.seconds(1);
    while (glm::dot(r.body->velocity(), Vec3(0, 0, 1)) < speed) {
        for (WheelCollider* w : r.wheels) w->setMotorTorque(300);
        s.steps(1);
    }
    for (WheelCollider* w : r.wheels) w->setMotorTorque(0);
    s.seconds(0.5f);
    return r;
}

TEST_F(WheelTest, SlipsFollowTheirDefinitionsAndSigns) {
    struct Case {
        const char* what;
        float lateral;  // sideways speed added to the rolling car, m/s along +x
        float motor, brake;
        float forwardLo, forwardHi, expectedSideways;
        float bank = 0;  // degrees: gravity then pulls sideways too
    } cases[] = {
        {"rolling straight", 0, 0, 0, -0.02f, 0.02f, 0},
        {"sliding right slowly", 0.5f, 0, 0, -0.02f, 0.02f, 0.5f},
        {"sliding right fast", 3, 0, 0, -0.02f, 0.02f, 3},
        {"sliding left", -2, 0, 0, -0.02f, 0.02f, -2},
        {"locked by the brake", 0, 0, 1e5f, 0.97f, 1.01f, 0},
        {"spinning up under the motor", 0, 2e4f, 0, -100.f, -0.3f, 0},
        {"sliding right on a banked road", 2, 0, 0, -0.02f, 0.02f, 2, 6},
        {"sliding left on a banked road", -2, 0, 0, -0.02f, 0.02f, -2, 6},
    };
    for (const Case& c : cases) {
        PhysicsScene s;
        Rig r = rollingCar(s, 10, c.bank);
        // In the car's own frame, which a banked road turns a little while it rolls.
        const Transform& t = r.root->transform();
        const float v = glm::dot(r.body->velocity(), t.forward());
        r.body->setVelocity(t.right() * c.lateral + t.forward() * v);
        r.body->setAngularVelocity(Vec3(0));
        for (WheelCollider* w : r.wheels) {
            w->setMotorTorque(c.motor);
            w->setBrakeTorque(c.brake);
        }
        s.steps(1);
        WheelHit hit;
        ASSERT_TRUE(r.wheels[3]->GetGroundHit(hit)) << c.what;
        EXPECT_NEAR(hit.sidewaysSlip, std::atan2(c.expectedSideways, v), 0.02f) << c.what;
        EXPECT_GE(hit.forwardSlip, c.forwardLo) << c.what;
        EXPECT_LE(hit.forwardSlip, c.forwardHi) << c.what;
    }
}

TEST_F(WheelTest, SideForceGrowsWithTheSlideAndTopsOutAtTheLoadTimesExtremum) {
    float previous = 0;
    for (float lateral : {0.2f, 0.5f, 1.f, 2.f}) {
        PhysicsScene s;
        Rig r = rollingCar(s, 10);
        const float v = glm::dot(r.body->velocity(), Vec3(0, 0, 1));
        r.body->setVelocity(Vec3(lateral, 0, v));
        s.steps(1);
        float lost = lateral - r.body->velocity().x;  // the side force opposes the slide
        EXPECT_GT(lost, previous) << lateral;
        previous = lost;
    }
    EXPECT_LT(previous / 0.02f, 1.05f * kG);
}

TEST_F(WheelTest, DegenerateWheelSettingsAreRefusedAndNeverPoisonThePose) {
    log::Capture logs;
    ground();
    Rig r = car("Car", Vec3(0, 0.2f, 0));
    WheelCollider& w = *r.wheels[0];
    const float nan = std::nanf("");
    w.setRadius(0);
    w.setMass(0);
    w.setSuspensionSpring({-5, nan, 3});
    w.setMotorTorque(nan);
    w.setBrakeTorque(INFINITY);
    w.setSteerAngle(nan);
    w.setSuspensionDistance(-1);
    EXPECT_FLOAT_EQ(w.radius(), 0.35f);
    EXPECT_FLOAT_EQ(w.mass(), 20.f);
    EXPECT_FLOAT_EQ(w.suspensionSpring().targetPosition, 1.f);
    EXPECT_TRUE(logs.contains("/Car/FL:WheelCollider.radius"));
    EXPECT_TRUE(logs.contains("WheelCollider.spring"));
    EXPECT_TRUE(logs.contains("WheelCollider.motorTorque"));
    // A spring far too stiff for its load is clamped (and said so), not run unstable.
    r.wheels[1]->setSuspensionSpring({1e9f, 0, 0.5f});
    seconds(3);
    EXPECT_TRUE(logs.contains("too stiff"));
    Vec3 p = r.root->transform().position();
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    Vec3 wp;
    Quat wq;
    w.GetWorldPose(wp, wq);
    EXPECT_TRUE(std::isfinite(wp.y) && std::isfinite(wq.w));
    EXPECT_LT(glm::length(r.body->velocity()), 0.5f);
}

// A whole tuning set at once is checked field by field as the single setters check it: the
// good values are taken, the bad ones kept as they were (or clamped) and warned of.
TEST_F(WheelTest, SettingsSetAtOnceAreCheckedAsTheSingleSettersCheckThem) {
    Rig r = car("Car", Vec3(0, 0.2f, 0));
    const float nan = std::nanf("");
    WheelSettings good;
    good.radius = 0.42f;
    good.mass = 31;
    good.suspensionDistance = 0.25f;
    good.suspensionSpring = {28000, 3900, 0.4f};
    good.forceAppPointDistance = 0.1f;
    good.forwardFriction = {0.3f, 1.1f, 0.9f, 0.6f, 1.2f};
    good.sidewaysFriction = {0.25f, 0.9f, 0.6f, 0.7f, 0.8f};
    WheelSettings bad = good;
    bad.radius = 0;
    bad.mass = nan;
    bad.suspensionDistance = -1;
    bad.suspensionSpring = {-5, nan, 3};
    bad.forceAppPointDistance = INFINITY;
    bad.forwardFriction.extremumSlip = -2;
    bad.sidewaysFriction.stiffness = nan;
    for (const bool takeBad : {false, true}) {
        SCOPED_TRACE(takeBad ? "bad values" : "good values");
        const WheelSettings& s = takeBad ? bad : good;
        log::Capture logs;
        WheelCollider& atOnce = *r.wheels[0];
        WheelCollider& oneByOne = *r.wheels[1];
        atOnce.setSettings(s);
        oneByOne.setRadius(s.radius);
        oneByOne.setMass(s.mass);
        oneByOne.setSuspensionDistance(s.suspensionDistance);
        oneByOne.setSuspensionSpring(s.suspensionSpring);
        oneByOne.setForceAppPointDistance(s.forceAppPointDistance);
        oneByOne.setForwardFriction(s.forwardFriction);
        oneByOne.setSidewaysFriction(s.sidewaysFriction);
        const WheelSettings& a = atOnce.settings();
        const WheelSettings& b = oneByOne.settings();
        EXPECT_EQ(a.radius, b.radius);
        EXPECT_EQ(a.mass, b.mass);
        EXPECT_EQ(a.suspensionDistance, b.suspensionDistance);
        EXPECT_EQ(a.suspensionSpring.spring, b.suspensionSpring.spring);
        EXPECT_EQ(a.suspensionSpring.damper, b.suspensionSpring.damper);
        EXPECT_EQ(a.suspensionSpring.targetPosition, b.suspensionSpring.targetPosition);
        EXPECT_EQ(a.forceAppPointDistance, b.forceAppPointDistance);
        for (auto curve : {&WheelSettings::forwardFriction, &WheelSettings::sidewaysFriction}) {
            EXPECT_EQ((a.*curve).extremumSlip, (b.*curve).extremumSlip);
            EXPECT_EQ((a.*curve).extremumValue, (b.*curve).extremumValue);
            EXPECT_EQ((a.*curve).asymptoteSlip, (b.*curve).asymptoteSlip);
            EXPECT_EQ((a.*curve).asymptoteValue, (b.*curve).asymptoteValue);
            EXPECT_EQ((a.*curve).stiffness, (b.*curve).stiffness);
        }
        if (!takeBad) {
            EXPECT_EQ(a.radius, 0.42f);
            EXPECT_EQ(a.forwardFriction.extremumValue, 1.1f);
            EXPECT_FALSE(logs.contains("WheelCollider"));
        } else {
            EXPECT_EQ(a.radius, 0.42f);  // kept from the good set
            EXPECT_EQ(a.mass, 31.f);
            EXPECT_EQ(a.suspensionSpring.targetPosition, 1.f);
            for (const char* field :
                 {"radius", "mass", "suspensionDistance", "spring", "damper",
                  "forceAppPointDistance", "forwardFriction", "sidewaysFriction"})
                EXPECT_TRUE(logs.contains(std::string("/Car/FL:WheelCollider.") + field)) << field;
        }
    }
}

TEST_F(WheelTest, BrakedCarHoldsOnAHeightfieldSlopeAndRollsDownWhenReleased) {
    // A 100 m square hill rising 10 m towards +z (about 5.7 degrees), 11 by 11 samples.
    GameObject& hill = object("Hill", Vec3(-50, 0, -50));
    auto& hf = hill.addComponent<HeightfieldCollider>();
    std::vector<float> heights;
    for (int z = 0; z < 11; ++z)
        for (int x = 0; x < 11; ++x) heights.push_back(float(z) / 10);
    hf.setResolution(11, 11);
    hf.setSize(Vec3(100, 10, 100));
    hf.setHeights(heights);
    Rig r = car("Car", Vec3(0, 5.3f, 0));
    for (WheelCollider* w : r.wheels) w->setBrakeTorque(2000);
    seconds(2);
    const Vec3 parked = r.root->transform().position();
    seconds(3);
    EXPECT_LT(glm::length(r.root->transform().position() - parked), 0.02f);
    for (WheelCollider* w : r.wheels) w->setBrakeTorque(0);
    seconds(3);
    EXPECT_LT(r.root->transform().position().z, parked.z - 2.f);  // rolled back down the hill
}

TEST_F(WheelTest, DisabledWheelReportsNoGroundAndCarriesNothing) {
    ground();
    Rig r = car("Car", Vec3(0, 0.2f, 0));
    seconds(2);
    WheelCollider& w = *r.wheels[0];
    ASSERT_TRUE(w.isGrounded());
    w.setEnabled(false);
    WheelHit hit;
    EXPECT_FALSE(w.GetGroundHit(hit));
    seconds(2);
    EXPECT_FALSE(w.isGrounded());
    EXPECT_GT(r.wheels[1]->sprungMass(), 1200.f / 4 * 1.2f);  // the others carry its share
    w.setEnabled(true);
    seconds(2);
    EXPECT_TRUE(w.GetGroundHit(hit));
    EXPECT_NEAR(hit.force, 1200 * kG / 4, 1200 * kG / 4 * 0.1f);
}

TEST_F(WheelTest, WheelWithoutABodySaysSoOnceAndDoesNothing) {
    log::Capture logs;
    ground();
    GameObject& loose = object("Loose", Vec3(0, 0.5f, 0));
    auto& w = loose.addComponent<WheelCollider>();
    w.setMotorTorque(100);
    seconds(1);
    EXPECT_FALSE(w.isGrounded());
    EXPECT_EQ(w.rpm(), 0.f);
    size_t lines = 0;
    for (auto& l : logs.lines()) lines += l.find("no Rigidbody") != std::string::npos;
    EXPECT_EQ(lines, 1u);
}

}  // namespace
}  // namespace hp
