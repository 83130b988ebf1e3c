// Ground-plane measures the route-following drivers steer by.
#pragma once

#include <algorithm>
#include <cmath>

#include "engine/core/math.hpp"

namespace hp {

inline Vec3 flat(Vec3 v) {
    return Vec3(v.x, 0, v.z);
}

inline float flatDistance(Vec3 a, Vec3 b) {
    return glm::length(flat(a - b));
}

// Degrees between the directions a->b and b->c on the ground.
inline float turnAngle(Vec3 a, Vec3 b, Vec3 c) {
    const Vec3 u = flat(b - a), v = flat(c - b);
    const float lu = glm::length(u), lv = glm::length(v);
    if (lu < 1e-3f || lv < 1e-3f) return 0;
    return glm::degrees(std::acos(std::clamp(glm::dot(u, v) / (lu * lv), -1.f, 1.f)));
}

}  // namespace hp
