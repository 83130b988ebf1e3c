// The terrain's one-cell rays keep each cell's corners and triangle planes between rays. Kept
// cells must give what Bullet's own terrain ray gives, whichever cells were kept before: the
// same cell again, a cell that took another's slot, and every cell after the scale changed.
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <vector>

#include "engine/physics/heightfield_shape.hpp"

namespace hp {
namespace {

struct Report {
    btVector3 normal;
    btScalar fraction;
    bool operator==(const Report& o) const { return normal == o.normal && fraction == o.fraction; }
    friend std::ostream& operator<<(std::ostream& os, const Report& r) {
        return os << "normal " << r.normal.x() << " " << r.normal.y() << " " << r.normal.z()
                  << " at " << r.fraction;
    }
};

// Bullet's triangle ray callback, keeping every hit it reports and taking the nearest as the
// ray's new end (what the closest-hit ray callbacks do).
struct BulletReports final : btTriangleRaycastCallback {
    BulletReports(const btVector3& from, const btVector3& to)
        : btTriangleRaycastCallback(from, to, kF_UseGjkConvexCastRaytest) {}
    btScalar reportHit(const btVector3& normal, btScalar fraction, int, int) override {
        reports.push_back({normal, fraction});
        return fraction;
    }
    std::vector<Report> reports;
};

std::vector<Report> ours(const HeightfieldShape& shape, const btVector3& from,
                         const btVector3& to) {
    std::vector<Report> reports;
    btScalar fraction = 1;
    const bool cast =
        shape.castRayInCell(from, to, fraction, [&](const btVector3& n, btScalar f, int, int) {
            reports.push_back({n, f});
            return f;
        });
    EXPECT_TRUE(cast) << "a ray within one cell";
    return reports;
}

std::vector<Report> bullets(const HeightfieldShape& shape, const btVector3& from,
                            const btVector3& to) {
    BulletReports cb(from, to);
    shape.performRaycast(&cb, from, to);
    return cb.reports;
}

TEST(HeightfieldCells, KeptCellsGiveBulletsHitsAsTheyAreReusedEvictedAndRescaled) {
    // 20 by 20 samples: more cells than are kept, so cells 8 apart share a slot.
    constexpr int kSamples = 20;
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> height(-3.f, 4.f);
    std::vector<float> heights(kSamples * kSamples);
    for (float& h : heights) h = height(rng);
    HeightfieldShape shape(kSamples, kSamples, heights.data(), -3.f, 4.f);

    // Near-vertical rays through random points of random cells, kept inside their cell.
    struct Ray {
        int x, z;
        float u, v, du, dv;
    };
    std::uniform_int_distribution<int> cellIndex(0, kSamples - 2);
    std::uniform_real_distribution<float> inCell(0.2f, 0.8f), tilt(-0.15f, 0.15f);
    std::vector<Ray> rays(400);
    for (Ray& r : rays)
        r = {cellIndex(rng), cellIndex(rng), inCell(rng), inCell(rng), tilt(rng), tilt(rng)};

    struct Case {
        const char* name;
        btVector3 scale;
    };
    const Case cases[] = {
        {"first pass fills the cells", {1.5f, 1, 2.f}},
        {"second pass reuses and evicts them", {1.5f, 1, 2.f}},
        {"a new scale", {0.7f, 1, 3.25f}},
        {"a new height scale", {0.7f, 2.5f, 3.25f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shape.setLocalScaling(c.scale);
        int hits = 0;
        for (const Ray& r : rays) {
            // The cell's local box: the grid is centred on the shape's origin.
            const btScalar x = r.x - (kSamples - 1) / 2.f + r.u,
                           z = r.z - (kSamples - 1) / 2.f + r.v;
            const btVector3 from = btVector3(x, 10, z) * c.scale;
            const btVector3 to = btVector3(x + r.du, -10, z + r.dv) * c.scale;
            const std::vector<Report> mine = ours(shape, from, to);
            ASSERT_EQ(mine, bullets(shape, from, to)) << "cell " << r.x << " " << r.z;
            hits += !mine.empty();
        }
        EXPECT_EQ(hits, int(rays.size())) << "every ray crosses the terrain";
    }
}

}  // namespace
}  // namespace hp
