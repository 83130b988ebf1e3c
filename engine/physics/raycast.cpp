// Ray casts against the physics world, and the box queries that find what a ray may reach
// (the wheels' batched rays are in wheel_rays.cpp).
#include "engine/physics/raycast.hpp"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>

#include "engine/physics/bullet_util.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigidbody.hpp"

namespace hp {
namespace {

// Longest ray Bullet is asked to cast; "infinite" rays stop here.
constexpr float kMaxRayLength = 1e5f;

// Closest hit among our colliders, filtered by layer, triggers and one excluded object. Boxes
// (the ground of most levels) are tested exactly here: Bullet's convex ray tests drift by
// centimetres, flip normals or miss on large boxes.
struct RayCallback final : btCollisionWorld::ClosestRayResultCallback {
    RayCallback(const btVector3& from, const btVector3& to, int32_t mask, bool triggers,
                const btCollisionObject* exclude)
        : ClosestRayResultCallback(from, to), mask_(mask), triggers_(triggers), exclude_(exclude) {
        m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    }

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (o == exclude_ || o->getUserIndex() == bt::kNone) return false;
        if (!triggers_ && (o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE))
            return false;
        const btCollisionShape* shape = o->getCollisionShape();
        auto* self = const_cast<RayCallback*>(this);
        if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
            self->testBox(o, o->getWorldTransform(), static_cast<const btBoxShape*>(shape), -1);
            return false;
        }
        if (shape->isCompound()) {
            auto* compound = static_cast<const btCompoundShape*>(shape);
            for (int i = 0; i < compound->getNumChildShapes(); ++i) {
                btTransform tf = o->getWorldTransform() * compound->getChildTransform(i);
                const btCollisionShape* child = compound->getChildShape(i);
                if (child->getShapeType() == BOX_SHAPE_PROXYTYPE)
                    self->testBox(o, tf, static_cast<const btBoxShape*>(child), i);
                else
                    self->testOther(o, tf, child, i);
            }
            return false;
        }
        return true;
    }

    void testBox(const btCollisionObject* o, const btTransform& tf, const btBoxShape* box,
                 int child) {
        btScalar f;
        btVector3 n;
        if (!bt::rayBox(tf, box->getHalfExtentsWithMargin(), m_rayFromWorld, m_rayToWorld, f, n))
            return;
        report(o, n, f, child);
    }
    void testOther(const btCollisionObject* o, const btTransform& tf, const btCollisionShape* s,
                   int child) {
        btCollisionWorld::ClosestRayResultCallback one(m_rayFromWorld, m_rayToWorld);
        one.m_flags = m_flags;
        btTransform from(btQuaternion::getIdentity(), m_rayFromWorld),
            to(btQuaternion::getIdentity(), m_rayToWorld);
        btCollisionWorld::rayTestSingle(from, to, const_cast<btCollisionObject*>(o), s, tf, one);
        if (one.hasHit()) report(o, one.m_hitNormalWorld, one.m_closestHitFraction, child);
    }
    void report(const btCollisionObject* o, const btVector3& n, btScalar f, int child) {
        if (f >= m_closestHitFraction) return;
        btCollisionWorld::LocalShapeInfo info;
        info.m_shapePart = -1;
        info.m_triangleIndex = child;
        btCollisionWorld::LocalRayResult r(o, child >= 0 ? &info : nullptr, n, f);
        addSingleResult(r, true);
    }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
        // Rays that start inside a shape report it at fraction 0: such a shape is not hit.
        if (r.m_hitFraction <= btScalar(0)) return m_closestHitFraction;
        int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        Collider* c = PhysicsWorld::colliderOf(r.m_collisionObject, child);
        if (!c) return m_closestHitFraction;
        int layer = c->layer();
        if (layer < 0 || layer > 31 || !(mask_ & (int32_t(1) << layer)))
            return m_closestHitFraction;
        hit = c;
        return ClosestRayResultCallback::addSingleResult(r, normalInWorld);
    }

    Collider* hit = nullptr;
    int32_t mask_;
    bool triggers_;
    const btCollisionObject* exclude_;
};

}  // namespace

Rigidbody* RaycastHit::rigidbody() const {
    Collider* c = collider.tryGet();
    return c ? c->attachedRigidbody() : nullptr;
}

Transform* RaycastHit::transform() const {
    Collider* c = collider.tryGet();
    return c ? &c->transform() : nullptr;
}

// --- ray casts ---

bool PhysicsWorld::raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit,
                           float maxDistance, int32_t layerMask, QueryTriggers triggers) {
    return raycastWith(origin, direction, hit, maxDistance, layerMask, triggers, std::nullopt);
}

bool PhysicsWorld::raycastTagged(const Vec3& origin, const Vec3& direction, std::string_view tag,
                                 RaycastHit& hit, float maxDistance, int32_t layerMask,
                                 QueryTriggers triggers) {
    return raycastWith(origin, direction, hit, maxDistance, layerMask, triggers, tag);
}

bool PhysicsWorld::raycastWith(const Vec3& origin, const Vec3& direction, RaycastHit& hit,
                               float maxDistance, int32_t layerMask, QueryTriggers triggers,
                               std::optional<std::string_view> tag) {
    float len = glm::length(direction);
    if (!bt::finite(origin) || !std::isfinite(len) || len < 1e-9f || std::isnan(maxDistance) ||
        maxDistance <= 0)
        return false;
    sync();
    float dist = std::min(maxDistance, kMaxRayLength);
    Vec3 dir = direction / len;
    Collider* c = nullptr;
    Vec3 point, normal;
    float fraction = 0;
    if (!castRay(origin, origin + dir * dist, layerMask, triggers == QueryTriggers::collide,
                 nullptr, tag, c, point, normal, fraction))
        return false;
    if (tag && !c->compareTag(*tag)) return false;
    hit.point = point;
    hit.normal = normal;
    hit.distance = fraction * dist;
    hit.collider = Ref<Collider>(c);
    return true;
}

bool PhysicsWorld::raycast(const Vec3& origin, const Vec3& direction, float maxDistance,
                           int32_t layerMask, QueryTriggers triggers) {
    RaycastHit hit;
    return raycast(origin, direction, hit, maxDistance, layerMask, triggers);
}

namespace {

// Every object whose bounds touch a box, but the excluded one, unmanaged objects and (when
// rays ignore them) triggers: what the per-ray callback would refuse anyway.
struct BoxCandidates : btBroadphaseAabbCallback {
    BoxCandidates(std::vector<PhysicsWorld::RayCandidate>& out, const btCollisionObject* exclude,
                  bool triggers)
        : out_(out), exclude_(exclude), triggers_(triggers) {}
    bool process(const btBroadphaseProxy* proxy) override {
        auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (o == exclude_ || o->getUserIndex() == bt::kNone) return true;
        if (!triggers_ && (o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE))
            return true;
        out_.push_back({o, bt::v(proxy->m_aabbMin), bt::v(proxy->m_aabbMax)});
        return true;
    }
    std::vector<PhysicsWorld::RayCandidate>& out_;
    const btCollisionObject* exclude_;
    bool triggers_;
};

}  // namespace

void PhysicsWorld::boxCandidates(const Vec3& lo, const Vec3& hi, const btCollisionObject* exclude,
                                 bool triggers, std::vector<RayCandidate>& out) {
    out.clear();
    BoxCandidates gather(out, exclude, triggers);
    broadphase_->aabbTest(bt::v(lo), bt::v(hi), gather);
}

bool PhysicsWorld::castRayAmong(const std::vector<RayCandidate>& candidates, const Vec3& from,
                                const Vec3& to, int32_t layerMask, bool triggers,
                                const btCollisionObject* exclude, Collider*& collider, Vec3& point,
                                Vec3& normal, float& fraction) {
    RayCallback cb(bt::v(from), bt::v(to), layerMask, triggers, exclude);
    const Vec3 lo = glm::min(from, to), hi = glm::max(from, to);
    // What the broadphase's ray walk does for each object it reaches. The walk never reaches
    // an object whose box the ray's own box misses; the other wheels' rays gathered those.
    for (const RayCandidate& r : candidates) {
        if (!r.touches(lo, hi)) continue;
        btCollisionObject* o = r.object;
        if (!cb.needsCollision(o->getBroadphaseHandle())) continue;  // boxes are tested there
        // The identity basis as is: building it from the identity quaternion gives the same.
        const btTransform rayFrom(btMatrix3x3::getIdentity(), cb.m_rayFromWorld);
        const btTransform rayTo(btMatrix3x3::getIdentity(), cb.m_rayToWorld);
        btCollisionWorld::rayTestSingle(rayFrom, rayTo, o, o->getCollisionShape(),
                                        o->getWorldTransform(), cb);
    }
    if (!cb.hasHit() || !cb.hit) return false;
    collider = cb.hit;
    point = bt::v(cb.m_hitPointWorld);
    normal = glm::normalize(bt::v(cb.m_hitNormalWorld));
    fraction = float(cb.m_closestHitFraction);
    return true;
}

bool PhysicsWorld::taggedWithin(std::string_view tag, const Vec3& lo, const Vec3& hi) {
    if (!cullTaggedRays) return true;
    sync();
    return taggedNear(tag, lo, hi);
}

bool PhysicsWorld::taggedNear(std::string_view tag, const Vec3& lo, const Vec3& hi) {
    TagIndex& index = tagIndex_;
    if (!index.built || index.tag != tag || index.colliderChanges != colliderChanges_ ||
        index.tagChanges != world_.tagChanges()) {
        index.tag = tag;
        index.colliders.clear();
        for (Collider* c : colliders_)
            if (c && c->compareTag(tag)) index.colliders.push_back(c);
        index.colliderChanges = colliderChanges_;
        index.tagChanges = world_.tagChanges();
        index.built = true;
    }
    // A collider is reached through its own object or its body's, by that object's broadphase
    // bounds: what the queries and the ray walk cull by.
    const auto boundsTouch = [&](const btCollisionObject* o) {
        const btBroadphaseProxy* proxy = o ? o->getBroadphaseHandle() : nullptr;
        return proxy &&
               RayCandidate{nullptr, bt::v(proxy->m_aabbMin), bt::v(proxy->m_aabbMax)}.touches(lo,
                                                                                               hi);
    };
    for (const Collider* c : index.colliders) {
        if (boundsTouch(c->object_.get())) return true;
        if (c->attached_ && c->attached_->body_ && boundsTouch(c->attached_->body_.get()))
            return true;
    }
    return false;
}

bool PhysicsWorld::anyTagged(const std::vector<RayCandidate>& candidates, std::string_view tag) {
    for (const RayCandidate& r : candidates) {
        const btCollisionObject* o = r.object;
        if (o->getUserIndex() == bt::kCollider) {
            if (static_cast<const Collider*>(o->getUserPointer())->compareTag(tag)) return true;
        } else if (o->getUserIndex() == bt::kBody) {
            for (const Collider* c : static_cast<const Rigidbody*>(o->getUserPointer())->children_)
                if (c->compareTag(tag)) return true;
        }
    }
    return false;
}

bool PhysicsWorld::castRay(const Vec3& from, const Vec3& to, int32_t layerMask, bool triggers,
                           const btCollisionObject* exclude, Collider*& collider, Vec3& point,
                           Vec3& normal, float& fraction) {
    return castRay(from, to, layerMask, triggers, exclude, std::nullopt, collider, point, normal,
                   fraction);
}

bool PhysicsWorld::castRay(const Vec3& from, const Vec3& to, int32_t layerMask, bool triggers,
                           const btCollisionObject* exclude, std::optional<std::string_view> tag,
                           Collider*& collider, Vec3& point, Vec3& normal, float& fraction) {
    // The broadphase's ray walk never reaches an object whose box the ray's box misses, so a
    // tagged hit is impossible when no tagged collider's box meets it.
    if (tag && cullTaggedRays && !taggedNear(*tag, glm::min(from, to), glm::max(from, to)))
        return false;
    // An axis-aligned ray is its own bounding box, so a box query reaches the objects the
    // broadphase's ray walk would, with cheaper tests on the way (ground probes, straight down).
    const Vec3 d = to - from;
    if ((d.x == 0) + (d.y == 0) + (d.z == 0) >= 2) {
        boxCandidates(glm::min(from, to), glm::max(from, to), exclude, triggers,
                      alignedCandidates_);
        // A tagged hit is impossible when no candidate carries the tag.
        if (tag && !anyTagged(alignedCandidates_, *tag)) return false;
        return castRayAmong(alignedCandidates_, from, to, layerMask, triggers, exclude, collider,
                            point, normal, fraction);
    }
    RayCallback cb(bt::v(from), bt::v(to), layerMask, triggers, exclude);
    dynamics_->rayTest(cb.m_rayFromWorld, cb.m_rayToWorld, cb);
    if (!cb.hasHit() || !cb.hit) return false;
    collider = cb.hit;
    point = bt::v(cb.m_hitPointWorld);
    normal = glm::normalize(bt::v(cb.m_hitNormalWorld));
    fraction = float(cb.m_closestHitFraction);
    return true;
}

}  // namespace hp
