#include "engine/core/math.hpp"

#include <cmath>

namespace hp {

namespace {
// glm::angleAxis, with sin(+-0) = +-0 and cos(+-0) = 1 written out: most Euler angles handed
// over every frame have two zeros.
Quat turnAbout(float radians, const Vec3& axis) {
    if (radians == 0) return Quat(1.f, axis * (radians * 0.5f));
    return glm::angleAxis(radians, axis);
}

// qy * qx * qz when at most one angle is not zero (the others +-0). A zero turn is (1, h, h, h)
// with h its signed zero half angle, and `q` the turn about the one axis: c, s and two signed
// zeros, c and s finite and not zero (sin and cos of a finite non-zero float never round to
// zero). The terms left out of the two quaternion products are exact (1 * v, and c or s plus or
// minus a zero); the signed zeros are still summed in the products' own order, as their signs
// depend on it.
Quat turnAboutX(const Quat& q, float hy, float hz) {
    const float c = q.w, s = q.x, t = q.y;
    const float ay = ((t + hy * c) + hy * s) - hy * t;
    const float az = ((t + hy * c) + hy * t) - hy * s;
    return Quat(c, s, ((c * hz + ay) + az * hz) - s * hz, ((c * hz + az) + s * hz) - ay * hz);
}

Quat turnAboutY(const Quat& q, float hx, float hz) {
    const float c = q.w, s = q.y, t = q.x;
    const float ax = ((c * hx + t) + s * hx) - t * hx;
    const float az = ((c * hx + t) + t * hx) - s * hx;
    return Quat(c, ((c * hz + ax) + s * hz) - az * hz, s, ((c * hz + az) + ax * hz) - s * hz);
}

// Every axis of qy * qx, both turns zero: (1, a, a, a).
float zeroTurns(float hx, float hy) {
    return ((hx + hy) + hy * hx) - hy * hx;
}

Quat turnAboutZ(const Quat& q, float hx, float hy) {
    const float c = q.w, s = q.z, t = q.x;
    const float a = zeroTurns(hx, hy);
    return Quat(c, ((t + a * c) + a * s) - a * t, ((t + a * c) + a * t) - a * s, s);
}

Quat noTurn(const Vec3& h) {
    const float a = zeroTurns(h.x, h.y);
    const float b = ((h.z + a) + a * h.z) - a * h.z;
    return Quat(1.f, b, b, b);
}

// Kept out of line: inlined, the rare general case made every call save and restore registers.
[[gnu::noinline]] Quat anyTurns(const Vec3& r) {
    const Quat qx = turnAbout(r.x, Vec3(1, 0, 0));
    const Quat qy = turnAbout(r.y, Vec3(0, 1, 0));
    const Quat qz = turnAbout(r.z, Vec3(0, 0, 1));
    return qy * qx * qz;
}

// The half angle is not zero (a non-zero angle may halve to zero) and not NaN or infinite.
bool turns(float r, float h) {
    return h != 0 && std::isfinite(r);
}
}  // namespace

Quat quatFromEuler(const Vec3& d) {
    const Vec3 r = glm::radians(d);
    const Vec3 h = r * 0.5f;
    const bool zx = r.x == 0, zy = r.y == 0, zz = r.z == 0;
    if (zx && zy && zz) return noTurn(h);
    if (zy && zz && turns(r.x, h.x))
        return turnAboutX(glm::angleAxis(r.x, Vec3(1, 0, 0)), h.y, h.z);
    if (zx && zz && turns(r.y, h.y))
        return turnAboutY(glm::angleAxis(r.y, Vec3(0, 1, 0)), h.x, h.z);
    if (zx && zy && turns(r.z, h.z))
        return turnAboutZ(glm::angleAxis(r.z, Vec3(0, 0, 1)), h.x, h.y);
    return anyTurns(r);
}

float rollFromQuat(const Quat& q) {
    const glm::mat3 m = glm::mat3_cast(q);
    const float sx = std::clamp(-m[2][1], -1.f, 1.f);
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
    return r >= length ? 0.f : r;
}

float deltaAngle(float current, float target) {
    float d = repeat(target - current, 360.f);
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
