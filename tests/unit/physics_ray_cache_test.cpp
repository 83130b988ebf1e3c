// The box queries behind the ray casts keep what the broadphase's fixed set (scenery, bodies
// asleep) held around earlier boxes. Whatever happens to the scene, they must find what a fresh
// Bullet query finds, in the same order.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "physics_test_scene.hpp"

namespace hp {
namespace {

using test::PhysicsScene;

struct RayCacheTest : ::testing::Test, PhysicsScene {
    GameObject& post(const std::string& name, Vec3 at) {
        GameObject& p = object(name, at);
        p.addComponent<BoxCollider>().setSize(Vec3(1, 2, 1));
        return p;
    }
    // Boxes asked about every step: over the posts, over the crates, and one sweeping across.
    void expectAgreement(int step) {
        const Vec3 boxes[][2] = {
            {{-1, -1, -1}, {1, 3, 1}},
            {{2, -1, -1}, {7, 3, 1}},
            {{-4, 0, 4}, {4, 4, 6}},
            {{-6 + 0.05f * float(step % 240), -1, -2}, {-4 + 0.05f * float(step % 240), 3, 2}},
        };
        for (const auto& b : boxes)
            EXPECT_TRUE(physics().boxQueryAgrees(b[0], b[1]))
                << "step " << step << " box " << b[0].x << ".." << b[1].x;
    }
};

TEST_F(RayCacheTest, KeptQueriesFollowEveryChangeToTheScenery) {
    ground();
    GameObject& a = post("A", Vec3(0, 1, 0));
    GameObject& b = post("B", Vec3(3, 1, 0));
    post("C", Vec3(6, 1, 0));
    GameObject& crate = box("Crate", Vec3(0, 0.5f, 5));
    box("Other", Vec3(2, 0.5f, 5));
    GameObject& zone = object("Zone", Vec3(-5, 1, 0));
    zone.addComponent<BoxCollider>().setIsTrigger(true);
    GameObject* added = nullptr;

    // What happens at which step; the steps between let the broadphase move things between its
    // sets (and let the crates fall asleep).
    const std::pair<int, std::function<void()>> events[] = {
        {20, [&] { b.transform().setPosition(Vec3(4, 1, 0)); }},
        {40, [&] { added = &post("D", Vec3(5, 1, 0)); }},
        {60, [&] { b.getComponent<Collider>()->setEnabled(false); }},
        {80, [&] { b.getComponent<Collider>()->setEnabled(true); }},
        {100, [&] { a.setActive(false); }},
        {120, [&] { a.setActive(true); }},
        {140, [&] { world.destroy(*added); }},
        {160, [&] { zone.transform().setPosition(Vec3(-4.5f, 1, 0)); }},
        {180, [&] { b.setParent(&a); }},
        {200, [&] { a.transform().setPosition(Vec3(0, 1, 0.5f)); }},
        {300, [&] { ASSERT_TRUE(crate.getComponent<Rigidbody>()->isSleeping()); }},
        {300, [&] { crate.getComponent<Rigidbody>()->setVelocity(Vec3(2, 3, 0)); }},
        {320, [&] { crate.getComponent<Rigidbody>()->setIsKinematic(true); }},
        {340, [&] { world.destroy(crate); }},
    };
    for (int step = 0; step < 420; ++step) {
        for (const auto& [at, what] : events)
            if (at == step) what();
        expectAgreement(step);
        steps(1);
        expectAgreement(step);
    }
}

}  // namespace
}  // namespace hp
