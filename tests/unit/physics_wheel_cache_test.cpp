// Wheels on a parked (kinematic) body keep their ray and frame while nothing they depend on
// changes; any change must reach the suspension at the next step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "physics_test_scene.hpp"

namespace hp {
namespace {

using test::PhysicsScene;

struct Change {
    const char* what;
    std::function<void(PhysicsScene::Rig&)> apply;
};

// What a kinematic car's wheels report after a step: compression, contact point and axes.
struct Reading {
    float compression[4];
    Vec3 point[4], forward[4], sideways[4];
};

Reading read(const PhysicsScene::Rig& r) {
    Reading out{};
    for (int i = 0; i < 4; ++i) {
        out.compression[i] = r.wheels[i]->compression();
        WheelHit hit;
        EXPECT_TRUE(r.wheels[i]->GetGroundHit(hit)) << i;
        out.point[i] = hit.point;
        out.forward[i] = hit.forwardDir;
        out.sideways[i] = hit.sidewaysDir;
    }
    return out;
}

// Kinematic, its wheels on the ground half way through their travel.
PhysicsScene::Rig parkedCar(PhysicsScene& s) {
    s.ground();
    PhysicsScene::Rig r = s.car("Car", Vec3(0, -0.2f, 0));
    r.body->setIsKinematic(true);
    // A beam just above the rear right tyre: only a taller tyre's ray starts above it.
    GameObject& beam = s.object("Beam", Vec3(0.8f, 0.95f, -1.3f));
    beam.addComponent<BoxCollider>().setSize(Vec3(0.2f, 0.1f, 0.2f));
    return r;
}

TEST(WheelCacheTest, ParkedWheelsFollowEveryChangeOfWhatTheirRayDependsOn) {
    const Change changes[] = {
        {"wheel moved on the body",
         [](PhysicsScene::Rig& r) {
             r.wheels[0]->transform().setLocalPosition(Vec3(-0.8f, 0.62f, 1.3f));
         }},
        {"wheel turned on the body",
         [](PhysicsScene::Rig& r) {
             r.wheels[1]->transform().setLocalRotation(quatFromEuler(Vec3(8, 0, 0)));
         }},
        {"collider centre",
         [](PhysicsScene::Rig& r) { r.wheels[2]->setCenter(Vec3(0, -0.07f, 0)); }},
        {"radius", [](PhysicsScene::Rig& r) { r.wheels[3]->setRadius(0.55f); }},
        {"suspension distance",
         [](PhysicsScene::Rig& r) { r.wheels[0]->setSuspensionDistance(0.22f); }},
        {"body teleported",
         [](PhysicsScene::Rig& r) { r.root->transform().setPosition(Vec3(2, -0.27f, -1)); }},
        {"body tilted",
         [](PhysicsScene::Rig& r) {
             r.root->transform().setRotation(quatFromEuler(Vec3(0, 30, 3)));
         }},
        {"ground raised under it",
         [](PhysicsScene::Rig& r) {
             GameObject* g = r.root->world().find("Ground");
             ASSERT_NE(g, nullptr);
             g->transform().setPosition(Vec3(0, -0.42f, 0));
         }},
        {"body swept by MovePosition",
         [](PhysicsScene::Rig& r) { r.body->MovePosition(Vec3(0.5f, -0.15f, 0)); }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        // Parked for a while, so the wheels keep what they had, then changed.
        PhysicsScene late;
        PhysicsScene::Rig a = parkedCar(late);
        late.steps(5);
        c.apply(a);
        late.steps(2);
        // The same change before the first step: nothing kept yet.
        PhysicsScene early;
        PhysicsScene::Rig b = parkedCar(early);
        c.apply(b);
        early.steps(7);

        // Left alone, for a reading the change must move.
        PhysicsScene still;
        PhysicsScene::Rig u = parkedCar(still);
        still.steps(7);

        const Reading ra = read(a), rb = read(b), ru = read(u);
        float moved = 0;
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(ra.compression[i], rb.compression[i], 1e-5f) << i;
            EXPECT_NEAR(glm::length(ra.point[i] - rb.point[i]), 0.f, 1e-5f) << i;
            EXPECT_NEAR(glm::length(ra.forward[i] - rb.forward[i]), 0.f, 1e-5f) << i;
            EXPECT_NEAR(glm::length(ra.sideways[i] - rb.sideways[i]), 0.f, 1e-5f) << i;
            moved = std::max({moved, std::abs(rb.compression[i] - ru.compression[i]),
                              glm::length(rb.point[i] - ru.point[i])});
        }
        EXPECT_GT(moved, 0.01f);
    }
}

}  // namespace
}  // namespace hp
