#pragma once
// Maths types shared by the engine and the game.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace hp {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Quat = glm::quat;
using Mat4 = glm::mat4;

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    friend bool operator==(const Color&, const Color&) = default;
};

inline Quat identityQuat() {
    return Quat(1, 0, 0, 0);
}
// Rotation from Euler angles in degrees, applied z, then x, then y (yaw last).
Quat quatFromEuler(const Vec3& degrees);
Vec3 eulerFromQuat(const Quat& q);
// eulerFromQuat(q).z, without the other two angles' trigonometry.
float rollFromQuat(const Quat& q);

// Bit for bit, so -0 and 0 differ and a NaN equals itself: what a value kept for unchanged
// inputs must be keyed on, since the same bits in give the same bits out.
template <class T>
bool sameBits(const T& a, const T& b) {
    static_assert(std::is_trivially_copyable_v<T>);
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

inline float clamp01(float v) {
    return v < 0 ? 0.f : (v > 1 ? 1.f : v);
}
// Linear interpolation with the factor clamped to 0..1.
inline float lerp(float a, float b, float t) {
    return a + (b - a) * clamp01(t);
}
// Moves current towards target by at most maxDelta without passing it.
inline float moveTowards(float current, float target, float maxDelta) {
    if (std::abs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
}
// Non-negative remainder of t in 0..length.
float repeat(float t, float length);
// Shortest signed difference between two angles in degrees.
float deltaAngle(float current, float target);
// Angle interpolation along the shorter way round.
float lerpAngle(float a, float b, float t);
// Critically damped smoothing towards target; velocity is carried between calls.
float smoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime,
                 float maxSpeed = 1e30f);

}  // namespace hp
