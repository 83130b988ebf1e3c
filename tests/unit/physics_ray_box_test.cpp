// Why boxes are ray-tested by bt::rayBox and not by Bullet: on the large ground boxes of the
// levels (800 m across), Bullet's convex ray tests put a wheel's ground hit centimetres off the
// top face, or miss the box, or report a face that is not the one entered. The exact test
// answers every one of those rays.
#include <gtest/gtest.h>

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <cmath>

#include "engine/physics/bullet_util.hpp"

namespace hp {
namespace {

struct Tally {
    int rays = 0, missed = 0, wrongFace = 0;
    double worstDrift = 0;  // m, of the hit point from the top face
};

// Wheel rays from 0.8 m above a ground box's top face (at y = 0) to 0.7 m into it, over most of
// its area, slightly slanted as a rolling car's are.
template <class Cast>
Tally castOverGround(float half, Cast&& cast) {
    Tally t;
    const btTransform tf(btMatrix3x3::getIdentity(), btVector3(0, -0.5f, 0));
    const btBoxShape box(btVector3(half, 0.5f, half));
    for (float x = -0.9f * half; x <= 0.9f * half; x += half / 37)
        for (float z = -0.9f * half; z <= 0.9f * half; z += half / 41) {
            const btVector3 from(x, 0.8f, z), to(x + 0.01f, -0.7f, z);
            btScalar fraction = 0;
            btVector3 normal(0, 0, 0);
            ++t.rays;
            if (!cast(box, tf, from, to, fraction, normal)) {
                ++t.missed;
                continue;
            }
            t.worstDrift = std::max(t.worstDrift, std::abs(double(from.lerp(to, fraction).y())));
            if (normal.y() < 0.99f) ++t.wrongFace;
        }
    return t;
}

bool bulletCast(const btBoxShape& box, const btTransform& tf, const btVector3& from,
                const btVector3& to, btScalar& fraction, btVector3& normal, unsigned flags) {
    btCollisionObject o;
    o.setCollisionShape(const_cast<btBoxShape*>(&box));
    o.setWorldTransform(tf);
    btCollisionWorld::ClosestRayResultCallback cb(from, to);
    cb.m_flags |= flags;
    btCollisionWorld::rayTestSingle(btTransform(btMatrix3x3::getIdentity(), from),
                                    btTransform(btMatrix3x3::getIdentity(), to), &o, &box, tf, cb);
    if (!cb.hasHit()) return false;
    fraction = cb.m_closestHitFraction;
    normal = cb.m_hitNormalWorld.normalized();
    return true;
}

TEST(RayBox, AnswersTheGroundRaysBulletsConvexTestsGetWrong) {
    const float groundHalf = 400;
    const Tally exact = castOverGround(
        groundHalf, [](const btBoxShape& box, const btTransform& tf, const btVector3& from,
                       const btVector3& to, btScalar& f, btVector3& n) {
            return bt::rayBox(tf, box.getHalfExtentsWithMargin(), from, to, f, n);
        });
    EXPECT_EQ(exact.missed, 0);
    EXPECT_EQ(exact.wrongFace, 0);
    EXPECT_LT(exact.worstDrift, 1e-4);

    // Bullet's two convex ray tests on the same rays: its default one drifts, the GJK one (the
    // flag our rays give Bullet) misses and names other faces. Should Bullet ever answer these,
    // the exact test can go.
    const Tally subsimplex = castOverGround(
        groundHalf,
        [](const btBoxShape& box, const btTransform& tf, const btVector3& from, const btVector3& to,
           btScalar& f, btVector3& n) { return bulletCast(box, tf, from, to, f, n, 0); });
    const Tally gjk = castOverGround(
        groundHalf, [](const btBoxShape& box, const btTransform& tf, const btVector3& from,
                       const btVector3& to, btScalar& f, btVector3& n) {
            return bulletCast(box, tf, from, to, f, n,
                              btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest);
        });
    EXPECT_GT(subsimplex.worstDrift, 0.05) << "Bullet's default convex ray test";
    EXPECT_GT(gjk.missed + gjk.wrongFace, 0) << "Bullet's GJK convex ray test";

    // On a small box both agree with the exact test: the fault is one of scale.
    const Tally small =
        castOverGround(5, [](const btBoxShape& box, const btTransform& tf, const btVector3& from,
                             const btVector3& to, btScalar& f, btVector3& n) {
            return bulletCast(box, tf, from, to, f, n,
                              btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest);
        });
    EXPECT_EQ(small.missed + small.wrongFace, 0);
    EXPECT_LT(small.worstDrift, 1e-3);
}

}  // namespace
}  // namespace hp
