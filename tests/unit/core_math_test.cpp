// Euler conversions run every frame with shortcuts; they must give every bit the plain formulas
// give, signed zeros, NaN and the near-vertical pitch included, or rides would drift.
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

TEST(EulerConversions, ShortcutsGiveThePlainFormulasBits) {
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

// The one-axis shortcut sums signed zeros itself: every axis, every sign of the two zero
// angles, and angles across the whole float range (tiny, huge, past 360, negative).
TEST(EulerConversions, OneAxisTurnsGiveThePlainFormulasBits) {
    std::vector<float> values{0.f,    -0.f, 1e-45f, -1e-45f, 3e-45f, 1e-38f,  1e-30f,   0.5f,
                              -0.5f,  90,   180,    -180,    270,    359.99f, 360,      -360,
                              720.5f, 1e5f, -3e7f,  1e30f,   -1e38f, 3.4e38f, 5729.578f};
    uint32_t seed = 12345;  // and a spread of bit patterns, NaN and infinities included
    for (int i = 0; i < 4000; ++i) {
        seed = seed * 1664525u + 1013904223u;
        values.push_back(std::bit_cast<float>(seed));
    }
    for (int axis = 0; axis < 3; ++axis)
        for (const float a : values)
            for (const float z1 : {0.f, -0.f})
                for (const float z2 : {0.f, -0.f}) {
                    const float zeros[2] = {z1, z2};
                    Vec3 d;
                    for (int j = 0, k = 0; j < 3; ++j) d[j] = j == axis ? a : zeros[k++];
                    EXPECT_EQ(bits(quatFromEuler(d)), bits(plainQuatFromEuler(d)))
                        << d.x << " " << d.y << " " << d.z;
                }
}

}  // namespace
}  // namespace hp
