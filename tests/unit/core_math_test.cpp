// Euler conversions run every frame; the roll has a shortcut of its own and must give every bit
// the full conversion gives, signed zeros, NaN and the near-vertical pitch included, or rides
// would drift.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <vector>

#include "engine/core/math.hpp"

namespace hp {
namespace {

std::vector<uint32_t> bits(const Quat& q) {
    return {std::bit_cast<uint32_t>(q.w), std::bit_cast<uint32_t>(q.x),
            std::bit_cast<uint32_t>(q.y), std::bit_cast<uint32_t>(q.z)};
}

// The conversion written out with no shortcut.
Quat plainQuatFromEuler(const Vec3& d) {
    const Vec3 r = glm::radians(d);
    return glm::angleAxis(r.y, Vec3(0, 1, 0)) * glm::angleAxis(r.x, Vec3(1, 0, 0)) *
           glm::angleAxis(r.z, Vec3(0, 0, 1));
}

TEST(EulerConversions, RollGivesTheFullConversionsBits) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<Vec3> angles{
        {0, 0, 0},       {-0.f, 0, 0},      {0, -0.f, -0.f},    {37.5f, 0, 0}, {-0.f, 0, 12.25f},
        {0, -91, 0},     {0, 0, 179.99f},   {-40, 0, -7.5f},    {90, 0, 0},    {-90, 30, 45},
        {12, 200, -300}, {1e-30f, 0, -0.f}, {720.5f, -1e5f, 3}, {nan, 0, 0},   {0, inf, 0},
    };
    for (const Vec3& a : angles) {
        const Quat q = quatFromEuler(a);
        EXPECT_EQ(bits(q), bits(plainQuatFromEuler(a))) << a.x << " " << a.y << " " << a.z;
        // Rolls of the same rotations, of the rotations turned a little, and of odd quaternions.
        for (const Quat& r : {q, glm::normalize(q * Quat(0.9f, 0.1f, -0.3f, 0.2f)),
                              Quat(0.f, -0.f, 0.f, 0.f), Quat(1.f, 0.f, 0.f, -0.f)})
            EXPECT_EQ(std::bit_cast<uint32_t>(rollFromQuat(r)),
                      std::bit_cast<uint32_t>(eulerFromQuat(r).z))
                << r.w << " " << r.x << " " << r.y << " " << r.z;
    }
}

}  // namespace
}  // namespace hp
