#pragma once
// Internal to engine/physics: conversions between our maths types and Bullet's.
// Only .cpp files of the physics layer include this (Bullet stays out of public headers).
#include <btBulletDynamicsCommon.h>

#include <cmath>

#include "engine/core/math.hpp"

namespace hp::bt {

inline btVector3 v(const Vec3& a) { return btVector3(a.x, a.y, a.z); }
inline Vec3 v(const btVector3& a) { return Vec3(a.x(), a.y(), a.z()); }
inline btQuaternion q(const Quat& a) { return btQuaternion(a.x, a.y, a.z, a.w); }
inline Quat q(const btQuaternion& a) { return Quat(a.w(), a.x(), a.y(), a.z()); }
inline btTransform pose(const Vec3& p, const Quat& r) { return btTransform(q(r), v(p)); }

inline bool finite(const Vec3& a) {
    return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z);
}
inline bool finite(const Quat& a) {
    return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z) && std::isfinite(a.w);
}

// What a Bullet collision object stands for (its user index); the user pointer is the component.
enum ObjectKind : int { kNone = 0, kBody = 1, kCollider = 2 };

// Broadphase groups. Static and kinematic things never pair with each other, except triggers,
// which also see kinematic bodies (a frozen car still stands in its goal volume).
enum Group : int {
    kDynamic = 1,
    kStatic = 2,
    kKinematic = 4,
    kTriggerStatic = 8,
    kTriggerBody = 16,
};
constexpr int kMaskDynamic = kDynamic | kStatic | kKinematic | kTriggerStatic | kTriggerBody;
constexpr int kMaskStatic = kDynamic | kTriggerBody;
constexpr int kMaskKinematic = kDynamic | kTriggerStatic | kTriggerBody;
constexpr int kMaskTriggerStatic = kDynamic | kKinematic | kTriggerBody;
constexpr int kMaskTriggerBody = kMaskDynamic;

}  // namespace hp::bt
