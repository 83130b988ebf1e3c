// The island manager that skips the scenery against Bullet's own: the same islands, sleeping,
// waking and solver order, so every object ends each step in the same state to the bit.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <memory>

#include <btBulletDynamicsCommon.h>

#include "tests/unit/physics_test_scene.hpp"

namespace hp::test {
namespace {

// Statics all over (a field of posts, a trigger), two stacks of crates that fall asleep, a crate
// driven into one stack and a kinematic slab slid into the other; a post added and a crate
// removed part-way, so the world's objects change under the islands.
struct IslandScene : PhysicsScene {
    Rigidbody* pushed = nullptr;
    Rigidbody* slab = nullptr;
    Rigidbody* stackTop = nullptr;
    GameObject* doomed = nullptr;

    explicit IslandScene(bool leanIslands) {
        physics().leanIslands = leanIslands;
        ground();
        for (int i = 0; i < 400; ++i) {
            GameObject& post =
                object("Post", Vec3(float(i % 20) * 4 - 40, 1, float(i / 20) * 4 + 8));
            post.addComponent<BoxCollider>().setSize(Vec3(0.5f, 2, 0.5f));
        }
        GameObject& zone = object("Zone", Vec3(0, 1, 0));
        auto& trigger = zone.addComponent<BoxCollider>();
        trigger.setSize(Vec3(6, 2, 6));
        trigger.setIsTrigger(true);
        for (int i = 0; i < 3; ++i)
            stackTop = box("StackA", Vec3(0, 0.5f + float(i) * 1.01f, 0)).getComponent<Rigidbody>();
        for (int i = 0; i < 2; ++i) box("StackB", Vec3(-6, 0.5f + float(i) * 1.01f, -6));
        doomed = &box("Loose", Vec3(6, 0.5f, -6));
        pushed = box("Pushed", Vec3(-8, 0.5f, 0)).getComponent<Rigidbody>();
        GameObject& s = box("Slab", Vec3(-6, 0.5f, -12), Vec3(3, 1, 1));
        slab = s.getComponent<Rigidbody>();
        slab->setIsKinematic(true);
    }

    void step(int index) {
        if (index == 180) pushed->setVelocity(Vec3(6, 0, 0));
        if (index >= 200 && index < 260) slab->MovePosition(slab->position() + Vec3(0, 0, 0.06f));
        if (index == 230) {
            GameObject& post = object("LatePost", Vec3(20, 1, -20));
            post.addComponent<BoxCollider>().setSize(Vec3(0.5f, 2, 0.5f));
        }
        if (index == 240) world.destroy(*doomed);
        world.frame(kStep);
    }
};

uint32_t bits(btScalar f) {
    return std::bit_cast<uint32_t>(f);
}

void expectSameVector(const btVector3& a, const btVector3& b, const char* what) {
    for (int k = 0; k < 3; ++k) EXPECT_EQ(bits(a[k]), bits(b[k])) << what << " axis " << k;
}

void expectSameObject(const btCollisionObject& a, const btCollisionObject& b) {
    EXPECT_EQ(a.getActivationState(), b.getActivationState());
    EXPECT_EQ(bits(a.getDeactivationTime()), bits(b.getDeactivationTime()));
    EXPECT_EQ(a.getIslandTag(), b.getIslandTag());
    EXPECT_EQ(a.getCompanionId(), b.getCompanionId());
    EXPECT_EQ(bits(a.getHitFraction()), bits(b.getHitFraction()));
    expectSameVector(a.getWorldTransform().getOrigin(), b.getWorldTransform().getOrigin(),
                     "position");
    for (int r = 0; r < 3; ++r)
        expectSameVector(a.getWorldTransform().getBasis()[r], b.getWorldTransform().getBasis()[r],
                         "basis row");
    const btRigidBody* ra = btRigidBody::upcast(&a);
    const btRigidBody* rb = btRigidBody::upcast(&b);
    ASSERT_EQ(ra == nullptr, rb == nullptr);
    if (!ra) return;
    expectSameVector(ra->getLinearVelocity(), rb->getLinearVelocity(), "velocity");
    expectSameVector(ra->getAngularVelocity(), rb->getAngularVelocity(), "spin");
}

TEST(PhysicsIslands, SkippingTheSceneryGivesBulletsIslandsToTheBit) {
    auto bullets = std::make_unique<IslandScene>(false);
    auto ours = std::make_unique<IslandScene>(true);
    const Rigidbody* stackTop = ours->stackTop;
    bool slept = false, wokeAgain = false;
    for (int i = 0; i < 400; ++i) {
        bullets->step(i);
        ours->step(i);
        slept = slept || stackTop->isSleeping();
        wokeAgain = wokeAgain || (slept && !stackTop->isSleeping());
        btDiscreteDynamicsWorld& a = bullets->physics().bullet();
        btDiscreteDynamicsWorld& b = ours->physics().bullet();
        ASSERT_EQ(a.getNumCollisionObjects(), b.getNumCollisionObjects());
        for (int k = 0; k < a.getNumCollisionObjects(); ++k) {
            SCOPED_TRACE(testing::Message() << "step " << i << ", object " << k);
            expectSameObject(*a.getCollisionObjectArray()[k], *b.getCollisionObjectArray()[k]);
            if (HasFailure()) return;
        }
    }
    // The scene did what it is for: a stack slept, and the driven crate woke it.
    EXPECT_TRUE(slept);
    EXPECT_TRUE(wokeAgain);
}

}  // namespace
}  // namespace hp::test
