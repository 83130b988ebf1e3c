#pragma once
// Euler conversions the motorbike makes every frame, giving the very same floats as the engine's
// quatFromEuler and eulerFromQuat with less trigonometry: a zero angle needs no sine or cosine,
// and the lean only needs the roll.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/math.hpp"

namespace hp::game {

// glm::angleAxis, with sin(+-0) = +-0 and cos(+-0) = 1 written out.
inline Quat turnAbout(float radians, const Vec3& axis) {
    if (radians == 0) return Quat(1.f, axis * (radians * 0.5f));
    return glm::angleAxis(radians, axis);
}

// quatFromEuler, bit for bit.
inline Quat eulerToQuat(const Vec3& degrees) {
    const Vec3 r = glm::radians(degrees);
    return turnAbout(r.y, Vec3(0, 1, 0)) * turnAbout(r.x, Vec3(1, 0, 0)) *
           turnAbout(r.z, Vec3(0, 0, 1));
}

// Bit for bit the same quaternion (signed zeros and NaNs told apart, as the conversions do).
inline bool sameBits(const Quat& a, const Quat& b) {
    return std::memcmp(&a, &b, sizeof(Quat)) == 0;
}

// eulerFromQuat(q).z, bit for bit.
inline float rollOf(const Quat& q) {
    const glm::mat3 m = glm::mat3_cast(q);
    const float sx = std::clamp(-m[2][1], -1.f, 1.f);
    const float z = std::abs(sx) < 0.9999f ? std::atan2(m[0][1], m[1][1]) : 0.f;
    return repeat(glm::degrees(z), 360.f);
}

}  // namespace hp::game
