// A force at a point is the force at the centre of mass plus its moment about it, in every
// force mode, and does nothing to a kinematic body.
#include <gtest/gtest.h>

#include "physics_test_scene.hpp"

namespace hp {
namespace {

using test::PhysicsScene;

TEST(ForceAtPositionTest, EqualsTheForceAndItsMomentInEveryMode) {
    const ForceMode modes[] = {ForceMode::Force, ForceMode::Acceleration, ForceMode::Impulse,
                               ForceMode::VelocityChange};
    for (ForceMode mode : modes) {
        for (bool kinematic : {false, true}) {
            SCOPED_TRACE(testing::Message() << int(mode) << (kinematic ? " kinematic" : ""));
            PhysicsScene s;
            s.physics().setGravity(Vec3(0));
            Rigidbody& a =
                *s.box("A", Vec3(0, 5, 0), Vec3(1, 0.5f, 2), 3).getComponent<Rigidbody>();
            Rigidbody& b =
                *s.box("B", Vec3(9, 5, 0), Vec3(1, 0.5f, 2), 3).getComponent<Rigidbody>();
            a.setIsKinematic(kinematic);
            b.setIsKinematic(kinematic);
            s.steps(1);  // the bodies exist in the physics world now
            const Vec3 f(4, -2, 7), at(0.4f, 0.2f, -0.9f);
            a.AddForceAtPosition(f, a.worldCenterOfMass() + at, mode);
            b.AddForce(f, mode);
            b.AddTorque(glm::cross(at, f), mode);
            s.steps(1);
            const Vec3 va = a.velocity(), vb = b.velocity();
            const Vec3 wa = a.angularVelocity(), wb = b.angularVelocity();
            for (int i = 0; i < 3; ++i) {
                EXPECT_NEAR(va[i], vb[i], 1e-5f) << i;
                EXPECT_NEAR(wa[i], wb[i], 1e-5f) << i;
            }
            if (kinematic)
                EXPECT_EQ(glm::length(wa), 0.f);
            else
                EXPECT_GT(glm::length(wa), 0.01f);
        }
    }
}

}  // namespace
}  // namespace hp
