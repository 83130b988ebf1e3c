#pragma once
// Internal to engine/physics: conversions between our maths types and Bullet's, and pose
// helpers. Only .cpp files of the physics layer include this (Bullet stays out of public
// headers).
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>

#include "engine/core/gameobject.hpp"
#include "engine/core/math.hpp"
#include "engine/physics/collider.hpp"

namespace hp::bt {

inline btVector3 v(const Vec3& a) {
    return btVector3(a.x, a.y, a.z);
}
inline Vec3 v(const btVector3& a) {
    return Vec3(a.x(), a.y(), a.z());
}
inline btQuaternion q(const Quat& a) {
    return btQuaternion(a.x, a.y, a.z, a.w);
}
inline Quat q(const btQuaternion& a) {
    return Quat(a.w(), a.x(), a.y(), a.z());
}
inline btTransform pose(const Vec3& p, const Quat& r) {
    return btTransform(q(r), v(p));
}

inline bool finite(const Vec3& a) {
    return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z);
}
inline bool finite(const Quat& a) {
    return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z) && std::isfinite(a.w);
}

// A segment from `from` to `to` against a box of half extents `half` at `tf`: the entry
// fraction and the world normal of the face it enters. Exact where Bullet's convex ray tests
// drift by centimetres, flip normals or miss on large boxes. Rays starting inside miss.
inline bool rayBox(const btTransform& tf, const btVector3& half, const btVector3& from,
                   const btVector3& to, btScalar& fraction, btVector3& normal) {
    const btVector3 a = tf.invXform(from), d = tf.invXform(to) - a;
    btScalar lo = 0, hi = 1;
    int axis = -1;
    bool inside = true;
    // Clips lo..hi to one axis' slab; false once the segment misses. Written out per axis so
    // that the values stay in registers.
    const auto slab = [&](int i, btScalar ai, btScalar di, btScalar h) {
        const bool out = btFabs(ai) > h;
        if (out) inside = false;
        if (btFabs(di) < btScalar(1e-12)) return !out;
        btScalar t1 = (-h - ai) / di, t2 = (h - ai) / di;
        if (t1 > t2) std::swap(t1, t2);
        if (t1 > lo) lo = t1, axis = i;
        hi = std::min(hi, t2);
        return !(lo > hi);
    };
    if (!slab(0, a.x(), d.x(), half.x()) || !slab(1, a.y(), d.y(), half.y()) ||
        !slab(2, a.z(), d.z(), half.z()))
        return false;
    if (inside || axis < 0) return false;
    btVector3 n(0, 0, 0);
    n[axis] = d[axis] > 0 ? -1 : 1;
    normal = tf.getBasis() * n;
    fraction = lo;
    return true;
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

namespace hp::phys {

struct Pose {
    Vec3 pos;
    Quat rot;
};

// World pose of a collider's shape origin, and the object's world scale.
inline Pose shapePose(const Collider& c, const Vec3& center, const Vec3& offset, Vec3& scale) {
    const Transform& t = c.transform();
    scale = t.lossyScale();
    Quat rot = t.rotation();
    return {t.position() + rot * ((center + offset) * scale), rot};
}

// Pose of `o` relative to its ancestor `top`, walking local poses (no scale beyond the
// collider's own object, which the shape carries).
inline Pose poseUnder(const GameObject& o, const GameObject& top) {
    Pose p{Vec3(0), identityQuat()};
    for (const GameObject* g = &o; g && g != &top; g = g->parent()) {
        const Transform& t = g->transform();
        p.pos = t.localPosition() + t.localRotation() * (t.localScale() * p.pos);
        p.rot = t.localRotation() * p.rot;
    }
    return p;
}

inline float volumeOf(const btCollisionShape& s) {
    btVector3 lo, hi;
    s.getAabb(btTransform::getIdentity(), lo, hi);
    btVector3 e = hi - lo;
    return std::max(1e-6f, float(e.x() * e.y() * e.z()));
}

}  // namespace hp::phys
