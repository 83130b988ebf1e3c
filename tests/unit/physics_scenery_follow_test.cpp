// Static colliders and triggers keep following their transforms whatever happened to them or
// to the colliders registered around them (re-enabled, re-activated, others destroyed).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "physics_test_scene.hpp"

namespace hp {
namespace {

using test::PhysicsScene;

// Unlike PhysicsScene::box, this adds no Rigidbody, which is what makes the object static scenery.
GameObject& block(PhysicsScene& s, const std::string& name, Vec3 at, bool trigger = false) {
    GameObject& b = s.object(name, at);
    b.addComponent<BoxCollider>().setIsTrigger(trigger);
    return b;
}

// The name of what a ray straight down at x meets, or "".
std::string below(PhysicsScene& s, float x) {
    // The ray runs in the plane z = 0, so only objects placed across that plane can be met. The
    // trigger cases below also rely on the raycast reporting triggers.
    RaycastHit hit;
    if (!s.physics().raycast(Vec3(x, 10, 0), Vec3(0, -1, 0), hit)) return "";
    return hit.other()->gameObject().name();
}

TEST(SceneryFollowTest, MovedSceneryIsMetWhereItWentAfterEveryKindOfChange) {
    using Before = std::function<void(PhysicsScene&, GameObject&, std::vector<GameObject*>&)>;
    struct Case {
        const char* what;
        bool trigger;
        Before before;
    };
    const Case cases[] = {
        {"nothing", false, [](auto&, auto&, auto&) {}},
        {"trigger", true, [](auto&, auto&, auto&) {}},
        {"re-enabled", false,
         [](PhysicsScene& s, GameObject& target, auto&) {
             target.getComponent<Collider>()->setEnabled(false);
             // Stepping while disabled makes the physics run without the collider, so enabling it
             // again is a real return.
             s.steps(2);
             target.getComponent<Collider>()->setEnabled(true);
         }},
        {"re-activated", true,
         [](PhysicsScene& s, GameObject& target, auto&) {
             target.setActive(false);
             s.steps(2);
             target.setActive(true);
         }},
        {"earlier ones destroyed", false,
         [](PhysicsScene& s, GameObject&, std::vector<GameObject*>& others) {
             // These were all added before Target, so the removals come ahead of it in creation
             // order.
             for (GameObject* o : others) s.world.destroy(*o);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PhysicsScene s;
        std::vector<GameObject*> others;
        // Places them at x = -20, -22 up to -30, clear of the rays at 0, 5 and -40.
        for (int i = 0; i < 6; ++i)
            others.push_back(&block(s, "Other" + std::to_string(i), Vec3(-20 - 2 * i, 0, 0)));
        GameObject& target = block(s, "Target", Vec3(0, 0, 0), c.trigger);
        block(s, "Later", Vec3(-40, 0, 0));
        s.steps(3);
        c.before(s, target, others);
        s.steps(3);
        // Target must be found at its old place first, or the empty result there after the move
        // would prove nothing.
        ASSERT_EQ(below(s, 0), "Target");
        target.transform().setPosition(Vec3(5, 0, 0));
        // One step is all the move gets to reach the physics.
        s.steps(1);
        EXPECT_EQ(below(s, 0), "");
        EXPECT_EQ(below(s, 5), "Target");
        // Created after Target and never moved, so it must still be met where it was put.
        EXPECT_EQ(below(s, -40), "Later");
    }
}

}  // namespace
}  // namespace hp
