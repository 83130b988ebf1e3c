/*
 * Converts between Euler degrees and quaternions, and wraps and smooths plain floats. Angles read
 * back from a quaternion go through repeat, as does deltaAngle, which lerpAngle builds on. Nothing
 * is stored here; smoothDamp's velocity lives with the caller.
 */
#include "engine/core/math.hpp"

#include <cmath>

namespace hp {

Quat quatFromEuler(const Vec3& d) {
    const Vec3 r = glm::radians(d);
    return glm::angleAxis(r.y, Vec3(0, 1, 0)) * glm::angleAxis(r.x, Vec3(1, 0, 0)) *
           glm::angleAxis(r.z, Vec3(0, 0, 1));
}

float rollFromQuat(const Quat& q) {
    const glm::mat3 m = glm::mat3_cast(q);
    const float sx = std::clamp(-m[2][1], -1.f, 1.f);
    // Must keep the cutoff and formula of eulerFromQuat, or the two would disagree on roll.
    const float z = std::abs(sx) < 0.9999f ? std::atan2(m[0][1], m[1][1]) : 0.f;
    return repeat(glm::degrees(z), 360.f);
}

Vec3 eulerFromQuat(const Quat& q) {
    // Inverse of quatFromEuler (y * x * z order).
    glm::mat3 m = glm::mat3_cast(q);
    float sx = -m[2][1];
    sx = std::clamp(sx, -1.f, 1.f);
    float x = std::asin(sx);
    float y, z;
    // Near a pitch of ±90 degrees yaw and roll turn about one axis, so roll becomes 0 and yaw
    // takes the whole turn.
    if (std::abs(sx) < 0.9999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0;
    }
    Vec3 e = glm::degrees(Vec3(x, y, z));
    for (int i = 0; i < 3; ++i) e[i] = repeat(e[i], 360.f);
    return e;
}

float repeat(float t, float length) {
    if (length <= 0) return 0;
    float r = t - std::floor(t / length) * length;
    // A tiny negative t can round up to length itself, which has to wrap to 0.
    return r >= length ? 0.f : r;
}

float deltaAngle(float current, float target) {
    float d = repeat(target - current, 360.f);
    // From 10 to 350, 340 becomes -20.
    if (d > 180.f) d -= 360.f;
    return d;
}

float lerpAngle(float a, float b, float t) {
    return a + deltaAngle(a, b) * clamp01(t);
}

float smoothDamp(float current, float target, float& velocity, float smoothTime, float dt,
                 float maxSpeed) {
    smoothTime = std::max(0.0001f, smoothTime);
    float omega = 2.f / smoothTime;
    float x = omega * dt;
    float e = 1.f / (1.f + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    // The clamp below may pull target closer; the overshoot test needs the real one.
    float original = target;
    float maxChange = maxSpeed * smoothTime;
    change = std::clamp(change, -maxChange, maxChange);
    target = current - change;
    float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * e;
    float out = target + (change + temp) * e;
    if ((original - current > 0) == (out > original)) {
        out = original;
        velocity = dt > 0 ? (out - original) / dt : 0;
    }
    return out;
}

}  // namespace hp
