// Vertex normals of the built-in shapes: smooth over round surfaces, sharp at the edges, and
// pointing outwards.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/primitives.hpp"

namespace hp::test {
namespace {

Vec3 normalOf(const RenderVertex& v) {
    return {v.normal[0], v.normal[1], v.normal[2]};
}
Vec3 positionOf(const RenderVertex& v) {
    return {v.position[0], v.position[1], v.position[2]};
}

TEST(MeshNormals, RoundShapesAreSmoothAndEdgesSharp) {
    for (bool coarse : {false, true}) {
        SCOPED_TRACE(coarse ? "coarse" : "fine");
        for (const RenderVertex& v : buildPrimitive(PrimitiveType::sphere, coarse).vertices) {
            const Vec3 p = positionOf(v);
            if (glm::length(glm::vec2(p.x, p.z)) < 1e-3f) continue;  // poles: the ring's own
            EXPECT_GT(glm::dot(normalOf(v), glm::normalize(p)), 0.999f);
        }
        // A box's corner has one normal per face: each along an axis, outwards.
        for (const RenderVertex& v : buildPrimitive(PrimitiveType::box, coarse).vertices) {
            const Vec3 n = normalOf(v), p = positionOf(v);
            EXPECT_NEAR(std::abs(n.x) + std::abs(n.y) + std::abs(n.z), 1, 1e-5f);
            EXPECT_NEAR(glm::dot(n, p), 0.5f, 1e-5f);
        }
        // A cylinder: its side round, its caps flat.
        for (const RenderVertex& v : buildPrimitive(PrimitiveType::cylinder, coarse).vertices) {
            const Vec3 n = normalOf(v), p = positionOf(v);
            const bool cap = std::abs(n.y) > 0.5f;
            if (cap)
                EXPECT_NEAR(n.y, p.y > 0 ? 1 : -1, 1e-5f);
            else
                EXPECT_NEAR(glm::dot(n, glm::normalize(Vec3(p.x, 0, p.z))), 1, 1e-3f);
        }
    }
}

TEST(MeshNormals, GroundNormalsFollowTheHeights) {
    // A ramp rising along x by 1 in 4: every corner leans the same way, up and back.
    std::vector<float> heights;
    for (int z = 0; z < 4; ++z)
        for (int x = 0; x < 5; ++x) heights.push_back(static_cast<float>(x) / 4);
    const MeshData ramp = buildHeightfield(heights, 5, 4, {16, 4, 12});
    const Vec3 expected = glm::normalize(Vec3(-1, 4, 0));
    for (const RenderVertex& v : ramp.vertices) EXPECT_GT(glm::dot(normalOf(v), expected), 0.999f);
}

}  // namespace
}  // namespace hp::test
