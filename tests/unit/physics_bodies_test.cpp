// Rigid bodies: gravity, resting contact, kinematic bodies, force modes, teleports, locks,
// compound bodies and refused settings.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "engine/core/log.hpp"
#include "physics_test_scene.hpp"

namespace hp {
namespace {

using test::PhysicsScene;

// Steps small physics scenes and checks how rigid bodies, colliders and transforms act on each
// other. A test builds objects with box() or object(), changes settings, advances with steps() or
// seconds(), then reads transforms, velocities or ray hits. Changes from game code are picked up
// by the next step, which is why steps stand between a change and its check. MovePosition sweeps a
// kinematic body and gives it velocity, while setting the transform teleports it. Tests whose
// cases must not touch each other build their own World or PhysicsScene inside the loop.
struct BodiesTest : ::testing::Test, PhysicsScene {};

TEST_F(BodiesTest, BoxSettlesOnPlaneAndComesToRest) {
    ground();
    GameObject& b = box("Box", Vec3(0, 3, 0));
    seconds(3);
    Rigidbody& rb = *b.getComponent<Rigidbody>();
    EXPECT_NEAR(b.transform().position().y, 0.5f, 0.02f);
    EXPECT_NEAR(glm::length(rb.velocity()), 0.f, 0.05f);
    EXPECT_NEAR(std::abs(glm::dot(b.transform().up(), Vec3(0, 1, 0))), 1.f, 1e-3f);
}

TEST_F(BodiesTest, KinematicBodyHoldsItsPlaceAndPushesDynamicOnes) {
    ground();
    GameObject& k = box("Pusher", Vec3(-3, 0.5f, 0));
    Rigidbody& krb = *k.getComponent<Rigidbody>();
    krb.setIsKinematic(true);
    GameObject& floating = box("Floating", Vec3(0, 5, 10));
    floating.getComponent<Rigidbody>()->setIsKinematic(true);
    GameObject& target = box("Target", Vec3(0, 0.5f, 0));
    seconds(0.5f);
    EXPECT_FLOAT_EQ(floating.transform().position().y, 5.f);
    for (int i = 0; i < 100; ++i) {
        // The target is taken from the current place, so the moves add up: 100 steps of 0.05 from
        // -3 end at 2.
        krb.MovePosition(k.transform().position() + Vec3(0.05f, 0, 0));
        steps(1);
    }
    EXPECT_NEAR(k.transform().position().x, 2.f, 1e-4f);
    EXPECT_NEAR(krb.velocity().x, 0.05f / kStep, 1e-2f);  // swept: what it pushes feels this
    EXPECT_GT(target.transform().position().x, 2.f);      // shoved ahead of the pusher
    // Moving its transform teleports it instead: no velocity to fling anything with.
    k.transform().setPosition(Vec3(-30, 0.5f, 0));
    steps(1);
    EXPECT_FLOAT_EQ(k.transform().position().x, -30.f);
    EXPECT_NEAR(glm::length(krb.velocity()), 0.f, 1e-4f);
}

TEST_F(BodiesTest, ForceModesChangeVelocityAsDocumented) {
    // Force and Impulse are divided by the mass, Force and Acceleration multiplied by the step:
    // the same push of 10 on mass 2 gives 5 as an Impulse but 10 as a VelocityChange.
    struct Case {
        ForceMode mode;
        float expectedVx;  // after one step, mass 2, push 10 along x
    } cases[] = {
        {ForceMode::Force, 10.f / 2 * kStep},
        {ForceMode::Acceleration, 10.f * kStep},
        {ForceMode::Impulse, 10.f / 2},
        {ForceMode::VelocityChange, 10.f},
    };
    for (const Case& c : cases) {
        World w;
        GameObject& o = w.createObject("Body");
        o.addComponent<SphereCollider>();
        Rigidbody& rb = o.addComponent<Rigidbody>();
        rb.setMass(2);
        rb.setUseGravity(false);
        w.frame(kStep);
        rb.AddForce(Vec3(10, 0, 0), c.mode);
        w.frame(kStep);
        EXPECT_NEAR(rb.velocity().x, c.expectedVx, 1e-4f) << static_cast<int>(c.mode);
        // No new AddForce before this frame: a force that was kept would add its change a second
        // time.
        w.frame(kStep);
        EXPECT_NEAR(rb.velocity().x, c.expectedVx, 1e-4f) << "forces last one step only";
    }
}

TEST_F(BodiesTest, MovingTheTransformTeleportsTheBodyAndKeepsItsVelocity) {
    GameObject& b = box("Box", Vec3(0, 10, 0));
    Rigidbody& rb = *b.getComponent<Rigidbody>();
    rb.setUseGravity(false);
    rb.setVelocity(Vec3(1, 0, 0));
    steps(5);
    b.transform().setPosition(Vec3(50, 20, 0));
    steps(1);
    // One 0.02 s step at velocity 1 after the jump to 50. Without gravity y stays at 20.
    EXPECT_NEAR(b.transform().position().x, 50.02f, 1e-3f);
    EXPECT_NEAR(b.transform().position().y, 20.f, 1e-4f);
    EXPECT_NEAR(rb.velocity().x, 1.f, 1e-4f);
}

TEST_F(BodiesTest, RotationLockHoldsTheBodysOwnAxisWhateverItsHeading) {
    GameObject& b = box("Bike", Vec3(0, 10, 0), Vec3(0.5f, 1, 2));
    // Turned by 90 degrees, the body's own z lies along the world's x, so a lock on the world's z
    // axis would not stop the torque below.
    b.transform().setLocalRotation(quatFromEuler(Vec3(0, 90, 0)));
    Rigidbody& rb = *b.getComponent<Rigidbody>();
    rb.setUseGravity(false);
    // Set high so that the speed limit isn't what keeps the body from spinning.
    rb.setMaxAngularVelocity(100);
    rb.setFreezeRotationZ(true);
    for (int i = 0; i < 25; ++i) {
        rb.AddTorque(b.transform().forward() * 50.f);  // about its own z: locked
        rb.AddTorque(Vec3(0, 5, 0));                   // yaw: free
        steps(1);
    }
    EXPECT_NEAR(glm::dot(b.transform().up(), Vec3(0, 1, 0)), 1.f, 1e-4f);
    EXPECT_GT(std::abs(rb.angularVelocity().y), 0.1f);
}

TEST_F(BodiesTest, DragSlowsTheBodyEveryStep) {
    GameObject& b = box("Box", Vec3(0, 10, 0));
    Rigidbody& rb = *b.getComponent<Rigidbody>();
    rb.setUseGravity(false);
    rb.setDrag(2);
    rb.setVelocity(Vec3(10, 0, 0));
    steps(10);
    // Each step divides the velocity by 1 + drag * step: ten divisions by 1.04 bring 10 down to
    // about 6.76. Multiplying by 0.96 instead would give about 6.65 and fail the tolerance.
    EXPECT_NEAR(rb.velocity().x, 10.f * std::pow(1 / (1 + 2 * kStep), 10.f), 1e-3f);
}

TEST_F(BodiesTest, ChildCollidersMakeOneCompoundBodyWithTheirCentreOfMass) {
    ground();
    GameObject& car = object("Car", Vec3(0, 2, 0));
    Rigidbody& rb = car.addComponent<Rigidbody>();
    GameObject& front = object("Front", Vec3(0, 0, 1), &car);
    front.addComponent<BoxCollider>().setSize(Vec3(1, 1, 1));
    GameObject& back = object("Back", Vec3(0, 0, -2), &car);
    back.addComponent<BoxCollider>().setSize(Vec3(1, 1, 1));
    GameObject& wall = object("Wall", Vec3(10, 5, 0));
    wall.addComponent<BoxCollider>();  // no body: static, stays in the air
    steps(1);
    EXPECT_EQ(rb.colliders().size(), 2u);
    // Two boxes of equal size at z 1 and -2 balance at their mean, (1 - 2) / 2 = -0.5.
    EXPECT_NEAR(rb.centerOfMass().z, -0.5f, 1e-4f);
    seconds(2);
    EXPECT_NEAR(front.transform().position().y, 0.5f, 0.03f);
    EXPECT_NEAR(back.transform().position().y, 0.5f, 0.03f);
    EXPECT_FLOAT_EQ(wall.transform().position().y, 5.f);
    EXPECT_EQ(front.getComponent<Collider>()->attachedRigidbody(), &rb);
    EXPECT_EQ(wall.getComponent<Collider>()->attachedRigidbody(), nullptr);
}

TEST_F(BodiesTest, ChildColliderMovedByGameCodeMovesWithinItsBody) {
    GameObject& car = box("Car", Vec3(0, 0, 0));
    car.getComponent<Rigidbody>()->setIsKinematic(true);
    GameObject& flap = object("Flap", Vec3(0, 0, 3), &car);
    flap.addComponent<BoxCollider>();
    // Builds the body with the flap at z 3 first, so the move below has to update a shape already
    // in place.
    steps(1);
    flap.transform().setLocalPosition(Vec3(0, 0, 6));
    flap.transform().setLocalRotation(quatFromEuler(Vec3(0, 45, 0)));
    steps(1);
    RaycastHit hit;
    ASSERT_TRUE(physics().raycast(Vec3(0, 0, 20), Vec3(0, 0, -1), hit));
    EXPECT_EQ(hit.other(), flap.getComponent<Collider>());
    // Half the diagonal of a unit box is sqrt(0.5), about 0.707, so the ray coming in from z 20
    // meets the corner at 6.707.
    EXPECT_NEAR(hit.point.z, 6 + std::sqrt(0.5f), 1e-3f);  // the turned box's corner
}

TEST_F(BodiesTest, ExplicitCentreOfMassMovesTheBalancePoint) {
    ground();
    // A plank on a thin ridge tips to the side its centre of mass is on.
    GameObject& ridge = object("Ridge", Vec3(0, 0.25f, 0));
    ridge.addComponent<BoxCollider>().setSize(Vec3(4, 0.5f, 0.1f));
    // The ridge's top is at 0.25 + 0.25 = 0.5 and the plank's underside at 0.6 - 0.1 = 0.5, so
    // they start in touch without a drop.
    GameObject& plank = box("Plank", Vec3(0, 0.6f, 0), Vec3(1, 0.2f, 3));
    plank.getComponent<Rigidbody>()->setCenterOfMass(Vec3(0, 0, 1));
    seconds(2);
    EXPECT_LT(plank.transform().forward().y, -0.05f);  // the +z end went down
    // The centre set above is in the body's own space, so it turns with the plank.
    EXPECT_NEAR(plank.getComponent<Rigidbody>()->worldCenterOfMass().z,
                plank.transform().transformPoint(Vec3(0, 0, 1)).z, 1e-4f);
}

TEST_F(BodiesTest, KinematicToggleStopsTheBodyAndReleasesItFromRest) {
    GameObject& b = box("Box", Vec3(0, 50, 0));
    Rigidbody& rb = *b.getComponent<Rigidbody>();
    // Lets the box pick up speed, about 9.8 downwards, which the switch to kinematic must discard.
    seconds(1);
    float y = b.transform().position().y;
    rb.setIsKinematic(true);
    seconds(1);
    EXPECT_FLOAT_EQ(b.transform().position().y, y);
    rb.setIsKinematic(false);
    steps(1);
    // One step's worth of gravity only, about -0.2; kept speed would show as about -10.
    EXPECT_NEAR(rb.velocity().y, -9.81f * kStep, 1e-3f);
}

TEST_F(BodiesTest, DisabledBodyLeavesItsCollidersAsStaticScenery) {
    GameObject& b = box("Box", Vec3(0, 10, 0));
    Rigidbody& rb = *b.getComponent<Rigidbody>();
    rb.setEnabled(false);
    seconds(1);
    EXPECT_FLOAT_EQ(b.transform().position().y, 10.f);
    RaycastHit hit;
    EXPECT_TRUE(physics().raycast(Vec3(0, 20, 0), Vec3(0, -1, 0), hit));
    // The ray still hits the box's collider, but as scenery with no body behind it.
    EXPECT_EQ(hit.rigidbody(), nullptr);
    rb.setEnabled(true);
    seconds(1);
    // A free fall of 1 s covers about 4.9, from 10 to near 5.1.
    EXPECT_LT(b.transform().position().y, 6.f);
}

// A body that comes up above colliders takes them over, whether they were already resolved
// (scenery until now) or are still waiting to be.
TEST_F(BodiesTest, BodyAddedAboveCollidersTakesThemOver) {
    for (bool settled : {true, false}) {
        SCOPED_TRACE(settled ? "settled" : "pending");
        PhysicsScene s;
        GameObject& root = s.object("Root", Vec3(0, 10, 0));
        s.object("Part", Vec3(0, 1, 0), &root).addComponent<BoxCollider>();
        if (settled) s.steps(1);
        Rigidbody& rb = root.addComponent<Rigidbody>();
        s.steps(10);
        ASSERT_EQ(rb.colliders().size(), 1u);
        EXPECT_EQ(rb.colliders()[0]->gameObject().name(), "Part");
        EXPECT_LT(root.transform().position().y, 10.f);
    }
}

TEST_F(BodiesTest, DegenerateSettingsAreRefusedWithALogLine) {
    log::Capture logs;
    GameObject& b = box("Box", Vec3(0, 10, 0));
    Rigidbody& rb = *b.getComponent<Rigidbody>();
    const float nan = std::nanf("");
    rb.setMass(0);
    // NaN needs a check of its own, as it is neither above nor below zero.
    rb.setMass(nan);
    rb.setDrag(-1);
    rb.AddForce(Vec3(nan, 0, 0));
    rb.AddTorque(Vec3(0, INFINITY, 0));
    rb.setVelocity(Vec3(nan));
    // An all-zero quaternion has no length to normalise by, so it stands for no rotation.
    rb.MoveRotation(Quat(0, 0, 0, 0));
    rb.MovePosition(Vec3(nan));
    b.getComponent<BoxCollider>()->setSize(Vec3(nan));
    // Steps after the refused calls, because a bad value let through would spread to the position
    // only here.
    seconds(0.5f);
    EXPECT_FLOAT_EQ(rb.mass(), 1.f);
    EXPECT_TRUE(logs.contains("/Box:Rigidbody.mass"));
    EXPECT_TRUE(logs.contains("AddForce"));
    EXPECT_TRUE(logs.contains("BoxCollider.size"));
    Vec3 p = b.transform().position();
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    EXPECT_LT(p.y, 10.f);
}

TEST_F(BodiesTest, ZeroSizedShapeIsRefusedAndTheBodyStillFalls) {
    log::Capture logs;
    GameObject& b = object("Flat", Vec3(0, 10, 0));
    b.addComponent<SphereCollider>().setRadius(0);  // refused: keeps 0.5
    b.addComponent<BoxCollider>().setSize(Vec3(0, 1, 1));
    b.addComponent<Rigidbody>();
    seconds(0.5f);
    EXPECT_TRUE(logs.contains("SphereCollider.radius"));
    EXPECT_TRUE(logs.contains("BoxCollider.size"));
    EXPECT_LT(b.transform().position().y, 10.f);
}

// The step refreshes the bounds of moving objects only, keeping a list of them in Bullet's
// order; a ray across a falling body finds it only if its bounds came along.
TEST(BodiesBoundsTest, FallingBodyIsFoundWhereItIsAfterOthersComeAndGo) {
    // Each change is made after three steps, when the bodies are already in the simulation, and
    // may shift their places in the list.
    struct Case {
        const char* what;
        // Returns the body to look for, when not the faller.
        std::function<GameObject*(PhysicsScene&, GameObject& faller, GameObject& early)> before;
    };
    const Case cases[] = {
        {"nothing", [](auto&, auto&, auto&) -> GameObject* { return nullptr; }},
        {"an earlier body destroyed",
         [](PhysicsScene& s, auto&, GameObject& early) -> GameObject* {
             s.world.destroy(early);
             return nullptr;
         }},
        {"earlier scenery destroyed",
         [](PhysicsScene& s, auto&, auto&) -> GameObject* {
             s.world.destroy(*s.world.find("Wall"));
             return nullptr;
         }},
        {"made kinematic and dynamic again",
         [](PhysicsScene& s, GameObject& f, auto&) -> GameObject* {
             f.getComponent<Rigidbody>()->setIsKinematic(true);
             // Steps in between so that the kinematic state takes hold before it is undone.
             s.steps(2);
             f.getComponent<Rigidbody>()->setIsKinematic(false);
             return nullptr;
         }},
        {"disabled and enabled again",
         [](PhysicsScene& s, GameObject& f, auto&) -> GameObject* {
             f.getComponent<Rigidbody>()->setEnabled(false);
             s.steps(2);
             f.getComponent<Rigidbody>()->setEnabled(true);
             return nullptr;
         }},
        {"a body added later",
         [](PhysicsScene& s, auto&, auto&) -> GameObject* {
             // Off to the side at z 5, so the ray shot along x at that depth can't meet the
             // faller.
             return &s.box("Late", Vec3(0, 100, 5));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PhysicsScene s;
        s.object("Wall", Vec3(40, 0, 0)).addComponent<BoxCollider>();
        GameObject& early = s.box("Early", Vec3(20, 100, 0));
        GameObject& faller = s.box("Faller", Vec3(0, 100, 0));
        s.steps(3);
        GameObject* other = c.before(s, faller, early);
        GameObject& target = other ? *other : faller;
        // 40 steps of 0.02 s drop a body by about 3, more than its height of 1, so the ray would
        // miss bounds left at the old height.
        s.steps(40);
        const Vec3 at = target.transform().position();
        ASSERT_LT(at.y, 98.f);
        RaycastHit hit;
        // Starts 10 to the left and ends 5 past the target, short of the early body at x 20.
        ASSERT_TRUE(s.physics().raycast(at - Vec3(10, 0, 0), Vec3(1, 0, 0), hit, 15.f));
        EXPECT_EQ(hit.other()->gameObject().name(), target.name());
    }
}

}  // namespace
}  // namespace hp
