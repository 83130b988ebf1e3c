// Contacts: trigger enter/exit and collision enter exactly once per begin and end, also when
// colliders and bodies are disabled, deactivated or switched to kinematic while touching.
#include <gtest/gtest.h>

#include "engine/core/log.hpp"
#include "physics_test_scene.hpp"

namespace hp {
namespace {

using test::ContactLog;
using test::PhysicsScene;

// Steps small scenes where a sphere body meets a trigger box, or a crate meets the ground, then
// reads the names that ContactLog components gathered in enters, exits and collisions. The fixture
// is itself a PhysicsScene, so tests build objects, step time and destroy things directly. zone
// and ball stay null until makeZoneAndBall runs, and logOf needs an object that already carries a
// log. Changes are made between steps, and the logs are read after further steps have let the
// contacts begin or end.
struct ContactsTest : ::testing::Test, PhysicsScene {
    // A trigger volume at the origin and a ball 5 m to its left, no gravity.
    GameObject* zone = nullptr;
    GameObject* ball = nullptr;
    void makeZoneAndBall(Vec3 ballVelocity) {
        zone = &object("Zone");
        auto& t = zone->addComponent<BoxCollider>();
        // The box spans -1 to 1, so a ball of radius 0.25 overlaps it while its centre is between
        // x -1.25 and 1.25. Starting at -5 with 5 m/s it enters after about 0.75 s and leaves
        // after about 1.25 s.
        t.setSize(Vec3(2, 2, 2));
        t.setIsTrigger(true);
        zone->addComponent<ContactLog>();
        ball = &object("Ball", Vec3(-5, 0, 0));
        ball->addComponent<SphereCollider>().setRadius(0.25f);
        Rigidbody& rb = ball->addComponent<Rigidbody>();
        // With gravity the ball would drop nearly 3 m before reaching the zone and pass beneath
        // it.
        rb.setUseGravity(false);
        rb.setVelocity(ballVelocity);
        ball->addComponent<ContactLog>();
    }
    ContactLog& logOf(GameObject* o) { return *o->getComponent<ContactLog>(); }
};

TEST_F(ContactsTest, BodyPassingThroughATriggerRaisesOneEnterAndOneExitOnBothSides) {
    makeZoneAndBall(Vec3(5, 0, 0));
    seconds(3);
    // Shows that the ball really crossed the zone, so the exits below come from leaving it.
    EXPECT_GT(ball->transform().position().x, 5.f);
    // Comparing whole vectors checks the count as well as the name: a repeated enter would make
    // the list longer.
    EXPECT_EQ(logOf(zone).enters, std::vector<std::string>{"Ball"});
    EXPECT_EQ(logOf(zone).exits, std::vector<std::string>{"Ball"});
    EXPECT_EQ(logOf(ball).enters, std::vector<std::string>{"Zone"});
    EXPECT_EQ(logOf(ball).exits, std::vector<std::string>{"Zone"});
    EXPECT_TRUE(logOf(zone).collisions.empty());
}

TEST_F(ContactsTest, LeavingAnOverlapEarlyRaisesTheExit) {
    struct Case {
        const char* what;
        // Takes the objects as arguments because each case builds its own pair after this table is
        // written.
        void (*leave)(GameObject& zone, GameObject& ball);
        bool zoneHearsIt;  // a deactivated object gets no callbacks
    } cases[] = {
        {"trigger disabled",
         [](GameObject& z, GameObject&) { z.getComponent<Collider>()->setEnabled(false); }, true},
        {"trigger object deactivated", [](GameObject& z, GameObject&) { z.setActive(false); },
         false},
        {"ball collider disabled",
         [](GameObject&, GameObject& b) { b.getComponent<Collider>()->setEnabled(false); }, true},
        {"ball moved away",
         [](GameObject&, GameObject& b) { b.transform().setPosition(Vec3(0, 50, 0)); }, true},
    };
    for (const Case& c : cases) {
        // A fresh scene per case keeps a disabled, deactivated or moved object from affecting the
        // next one.
        PhysicsScene s;
        ContactsTest* self = this;
        (void)self;
        GameObject& z = s.object("Zone");
        auto& t = z.addComponent<BoxCollider>();
        t.setSize(Vec3(2, 2, 2));
        t.setIsTrigger(true);
        auto& zl = z.addComponent<ContactLog>();
        GameObject& b = s.object("Ball");
        b.addComponent<SphereCollider>().setRadius(0.25f);
        b.addComponent<Rigidbody>().setUseGravity(false);
        auto& bl = b.addComponent<ContactLog>();
        s.steps(3);
        // Stops here if the overlap never began, since a missing exit would then say nothing about
        // leaving.
        ASSERT_EQ(bl.enters.size(), 1u) << c.what;
        c.leave(z, b);
        s.steps(3);
        EXPECT_EQ(bl.exits, std::vector<std::string>{"Zone"}) << c.what;
        EXPECT_EQ(zl.exits.size(), c.zoneHearsIt ? 1u : 0u) << c.what;
        // Ending the overlap must not be reported as another enter.
        EXPECT_EQ(bl.enters.size(), 1u) << c.what;
    }
}

TEST_F(ContactsTest, ReenablingWhileInsideRaisesAFreshEnter) {
    makeZoneAndBall(Vec3(0));
    ball->transform().setPosition(Vec3(0));
    steps(2);
    Collider& trigger = *zone->getComponent<Collider>();
    trigger.setEnabled(false);
    // The step with the trigger off lets the overlap end. The totals are then two enters but one
    // exit, as the second overlap is still going on.
    steps(1);
    trigger.setEnabled(true);
    steps(2);
    EXPECT_EQ(logOf(ball).enters.size(), 2u);
    EXPECT_EQ(logOf(ball).exits.size(), 1u);
}

TEST_F(ContactsTest, KinematicToggleAndCentreOfMassChangesInsideATriggerRaiseNothing) {
    makeZoneAndBall(Vec3(0));
    ball->transform().setPosition(Vec3(0));
    steps(2);
    Rigidbody& rb = *ball->getComponent<Rigidbody>();
    // Even passes make the body kinematic and odd ones dynamic again, while the centre of mass
    // climbs from 0 to 0.05. The ball has no velocity or gravity, so it never leaves the zone and
    // an exit here could only come from the changes themselves.
    for (int i = 0; i < 6; ++i) {
        rb.setIsKinematic(i % 2 == 0);
        rb.setCenterOfMass(Vec3(0, 0.01f * float(i), 0));
        steps(1);
    }
    EXPECT_EQ(logOf(ball).enters.size(), 1u);
    EXPECT_TRUE(logOf(ball).exits.empty());
}

TEST_F(ContactsTest, KinematicBodyStandingInAStaticTriggerIsSeen) {
    makeZoneAndBall(Vec3(0));
    // Bullet's default filter groups do not pair kinematic bodies with static objects, so a
    // dynamic ball in the other tests does not cover this pairing.
    ball->getComponent<Rigidbody>()->setIsKinematic(true);
    ball->transform().setPosition(Vec3(0.5f, 0, 0));
    steps(2);
    EXPECT_EQ(logOf(zone).enters, std::vector<std::string>{"Ball"});
}

TEST_F(ContactsTest, CollisionEnterFiresOncePerTouchWithTheOtherSidesData) {
    GameObject& g = ground();
    g.addComponent<ContactLog>();
    GameObject& b = box("Crate", Vec3(0, 2, 0));
    auto& log = b.addComponent<ContactLog>();
    seconds(2);  // lands and rests
    ASSERT_EQ(log.collisions, std::vector<std::string>{"Ground"});
    EXPECT_EQ(g.getComponent<ContactLog>()->collisions, std::vector<std::string>{"Crate"});
    const Collision& hit = log.hits[0];
    EXPECT_GT(hit.normal.y, 0.99f);           // from the ground towards the crate
    // A fall of about 0.46 m already gives 3 m/s under 9.81 m/s², so the bound leaves room for the
    // crate's size. It also shows that the velocity is the one before the impact, not that of the
    // resting crate.
    EXPECT_LT(hit.relativeVelocity.y, -3.f);  // it was falling onto it
    EXPECT_TRUE(hit.rigidbody.empty());       // the ground is static
    EXPECT_NEAR(hit.point.y, 0.f, 0.05f);
    // Lifting the crate ends the touch, so the second landing counts as a new one and the total
    // becomes two.
    b.transform().setPosition(Vec3(0, 2, 0));
    seconds(2);
    EXPECT_EQ(log.collisions.size(), 2u);
}

TEST_F(ContactsTest, ChildColliderCallbacksReachItsObjectAndTheBodysObject) {
    makeZoneAndBall(Vec3(5, 0, 0));
    // Move the ball's shape onto a child: the child and the body's object both hear.
    ball->getComponent<SphereCollider>()->setEnabled(false);
    // Sits at the ball's own position and holds the only enabled shape, so the ball's log can hear
    // of the zone only through its body. The zone is told the collider's object, Shell, and not
    // the body's.
    GameObject& shell = object("Shell", Vec3(0), ball);
    shell.addComponent<SphereCollider>().setRadius(0.25f);
    auto& shellLog = shell.addComponent<ContactLog>();
    seconds(3);
    EXPECT_EQ(shellLog.enters, std::vector<std::string>{"Zone"});
    EXPECT_EQ(logOf(ball).enters, std::vector<std::string>{"Zone"});
    EXPECT_EQ(logOf(zone).enters, std::vector<std::string>{"Shell"});
}

// Throws on every trigger callback, and disables the other side on the way.
class Vandal : public Component {
  public:
    void onTriggerEnter(Collider& other) override {
        // Must precede the throw, which leaves the function. The overlap is thus cut off from
        // inside its own enter callback.
        other.setEnabled(false);
        throw SceneError("vandalised");
    }
};

TEST_F(ContactsTest, AFailingCallbackIsLoggedAndTheOthersStillRun) {
    // Created before the steps so that it is listening when the callback throws.
    log::Capture logs;
    makeZoneAndBall(Vec3(5, 0, 0));
    zone->addComponent<Vandal>();
    seconds(3);
    EXPECT_TRUE(logs.contains("Vandal.onTriggerEnter: vandalised"));
    EXPECT_EQ(logOf(ball).enters.size(), 1u);
    EXPECT_EQ(logOf(ball).exits.size(), 1u);  // its collider was disabled: the overlap ended
}

TEST_F(ContactsTest, DestroyingTouchingObjectsMidContactIsSafe) {
    // A destroyed collider's pairs end without callbacks: there is no collider left to name,
    // so the survivor hears no exit, and the pair is gone (a new volume there is a fresh enter).
    makeZoneAndBall(Vec3(0));
    ball->transform().setPosition(Vec3(0));
    steps(2);
    world.destroy(*zone);
    steps(2);
    EXPECT_EQ(logOf(ball).enters, std::vector<std::string>{"Zone"});
    EXPECT_TRUE(logOf(ball).exits.empty());

    GameObject& again = object("Zone2");
    auto& t = again.addComponent<BoxCollider>();
    t.setSize(Vec3(2, 2, 2));
    t.setIsTrigger(true);
    ContactLog& againLog = again.addComponent<ContactLog>();
    steps(2);
    EXPECT_EQ(logOf(ball).enters, (std::vector<std::string>{"Zone", "Zone2"}));
    EXPECT_EQ(againLog.enters, std::vector<std::string>{"Ball"});
    world.destroy(*ball);
    steps(2);
    EXPECT_TRUE(againLog.exits.empty());
    EXPECT_EQ(againLog.enters.size(), 1u);
}

}  // namespace
}  // namespace hp
