// The terrain shape's own triangle walk and one-cell ray against Bullet's code for the same
// heightfield, bit for bit: contacts and wheel rays must not move by a single ulp.
#include <gtest/gtest.h>

#include <BulletCollision/CollisionDispatch/btCollisionWorld.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "engine/physics/heightfield_shape.hpp"

namespace hp {
namespace {

bool sameBits(const btVector3& a, const btVector3& b) {
    return std::memcmp(a.m_floats, b.m_floats, 3 * sizeof(btScalar)) == 0;
}
bool sameBits(btScalar a, btScalar b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// A rough 17 by 11 terrain with a flat patch and repeated heights, so that Bullet's height
// range test meets ties, scaled unevenly as a level's terrain is.
struct Terrain {
    static constexpr int kWidth = 17, kLength = 11;
    std::vector<float> heights;
    std::unique_ptr<HeightfieldShape> shape;

    explicit Terrain(unsigned seed) {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> h(0.f, 6.f);
        for (int z = 0; z < kLength; ++z)
            for (int x = 0; x < kWidth; ++x)
                heights.push_back(x < 4 && z < 4 ? 2.f : (x + z) % 5 == 0 ? 3.f : h(rng));
        auto [lo, hi] = std::minmax_element(heights.begin(), heights.end());
        shape = std::make_unique<HeightfieldShape>(kWidth, kLength, heights.data(), *lo, *hi);
        shape->setLocalScaling(btVector3(1.7f, 1.f, 2.3f));
    }
};

struct Triangle {
    btVector3 v[3];
    int part, index;
};

struct Recorder final : btTriangleCallback {
    std::vector<Triangle> seen;
    void processTriangle(btVector3* t, int part, int index) override {
        seen.push_back({{t[0], t[1], t[2]}, part, index});
    }
};

TEST(HeightfieldShape, BoxesMeetBulletsTrianglesInBulletsOrder) {
    const Terrain terrain(7);
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> at(-20.f, 20.f), size(0.f, 6.f), up(-5.f, 5.f);
    // A few boxes by hand (the whole field, one past each edge, a sliver above the flat patch),
    // then random ones over and beyond the field.
    std::vector<std::pair<btVector3, btVector3>> boxes = {
        {btVector3(-100, -100, -100), btVector3(100, 100, 100)},
        {btVector3(-30, -10, -30), btVector3(-14, 10, -12)},
        {btVector3(13, -10, 12), btVector3(40, 10, 40)},
        {btVector3(-14, -1.01f, -13), btVector3(-9, -0.99f, -8)},
        {btVector3(0, 50, 0), btVector3(1, 60, 1)},
    };
    for (int i = 0; i < 300; ++i) {
        const btVector3 lo(at(rng), up(rng), at(rng));
        boxes.push_back({lo, lo + btVector3(size(rng), size(rng) * 0.3f, size(rng))});
    }
    size_t offered = 0;
    for (const auto& [lo, hi] : boxes) {
        Recorder ours, bullets;
        terrain.shape->processAllTriangles(&ours, lo, hi);
        terrain.shape->btHeightfieldTerrainShape::processAllTriangles(&bullets, lo, hi);
        ASSERT_EQ(ours.seen.size(), bullets.seen.size());
        for (size_t t = 0; t < ours.seen.size(); ++t) {
            const Triangle &a = ours.seen[t], &b = bullets.seen[t];
            EXPECT_EQ(a.part, b.part);
            EXPECT_EQ(a.index, b.index);
            for (int k = 0; k < 3; ++k) EXPECT_TRUE(sameBits(a.v[k], b.v[k]));
        }
        offered += ours.seen.size();
    }
    EXPECT_GT(offered, 1000u);  // the boxes did reach the terrain
}

// A closest-hit callback with the flags the engine's rays carry.
struct Cast {
    btCollisionWorld::ClosestRayResultCallback result;
    Cast(const btVector3& from, const btVector3& to) : result(from, to) {
        result.m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    }
};

TEST(HeightfieldShape, RaysWithinACellHitAsBulletsRayTest) {
    const Terrain terrain(3);
    btCollisionObject object;
    object.setCollisionShape(terrain.shape.get());
    btTransform placed(btQuaternion(btVector3(0.2f, 1, 0.1f).normalized(), 0.7f),
                       btVector3(5, -2, 8));
    object.setWorldTransform(placed);

    std::mt19937 rng(5);
    std::uniform_real_distribution<float> across(-15.f, 15.f), height(-3.f, 5.f), lean(-0.3f, 0.3f),
        length(0.f, 4.f);
    int inCell = 0, hits = 0, outside = 0;
    for (int i = 0; i < 4000; ++i) {
        // Mostly wheel-like rays, steep and short; some straight down, some from below the
        // surface (a back face), some whose start sits on a grid line.
        btVector3 local(across(rng), height(rng), across(rng));
        if (i % 7 == 0) local.setX(btScalar(int(local.x() / 1.7f)) * 1.7f);
        btVector3 dir(lean(rng), -1, lean(rng));
        if (i % 5 == 0) dir = btVector3(0, -1, 0);
        if (i % 11 == 0) dir = -dir;
        const btVector3 from = placed * local;
        const btVector3 to = placed * (local + dir * length(rng));

        Cast ours(from, to), bullets(from, to);
        if (i % 3 == 0)
            ours.result.m_closestHitFraction = bullets.result.m_closestHitFraction =
                0.6f;  // an earlier hit elsewhere
        const btTransform toLocal = placed.inverse();
        btScalar fraction = ours.result.m_closestHitFraction;
        const bool inOneCell = terrain.shape->castRayInCell(
            toLocal * from, toLocal * to, fraction,
            // Bullet's bridge from a triangle hit to the result callback.
            [&](const btVector3& normal, btScalar f, int part, int row) {
                btCollisionWorld::LocalShapeInfo info;
                info.m_shapePart = part;
                info.m_triangleIndex = row;
                btCollisionWorld::LocalRayResult r(&object, &info, placed.getBasis() * normal, f);
                return ours.result.addSingleResult(r, true);
            });
        if (!inOneCell) continue;
        ++inCell;
        btCollisionWorld::rayTestSingle(btTransform(btMatrix3x3::getIdentity(), from),
                                        btTransform(btMatrix3x3::getIdentity(), to), &object,
                                        terrain.shape.get(), placed, bullets.result);
        ASSERT_EQ(ours.result.hasHit(), bullets.result.hasHit()) << "ray " << i;
        EXPECT_TRUE(
            sameBits(ours.result.m_closestHitFraction, bullets.result.m_closestHitFraction));
        if (!bullets.result.hasHit()) {
            const btVector3 g = toLocal * from;
            outside += std::abs(g.x()) > 13.6f || std::abs(g.z()) > 11.5f;
            continue;
        }
        ++hits;
        EXPECT_TRUE(sameBits(ours.result.m_hitNormalWorld, bullets.result.m_hitNormalWorld))
            << "ray " << i;
        EXPECT_TRUE(sameBits(ours.result.m_hitPointWorld, bullets.result.m_hitPointWorld))
            << "ray " << i;
    }
    // The table above did exercise hits, misses off the grid and rays Bullet casts itself.
    EXPECT_GT(hits, 300);
    EXPECT_GT(outside, 50);
    EXPECT_LT(inCell, 4000);
}

}  // namespace
}  // namespace hp
