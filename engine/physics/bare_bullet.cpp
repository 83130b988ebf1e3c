/*
 * Builds a second Bullet world from the collision objects of a PhysicsWorld and steps it
 * independently. The constructor copies each object, and wheels of bodies with mass become flat
 * Wheel records along the way. A step casts the wheel rays once, turns them into spring forces and
 * applies those before each substep. drive() overwrites one copy's pose and velocities, so it
 * belongs before the step it should affect. Shapes are borrowed from the source, while Impl owns
 * the copied objects.
 */
#include "engine/physics/bare_bullet.hpp"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <unordered_map>
#include <vector>

#include "engine/physics/bullet_util.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/physics/wheel_collider.hpp"

namespace hp {
namespace {

// Closest hit but the wheel's own body and triggers; with exact boxes, boxes by bt::rayBox and
// everything else through Bullet. Both use the convex cast our rays ask Bullet for.
struct WheelRayCallback : btCollisionWorld::ClosestRayResultCallback {
    WheelRayCallback(const btVector3& from, const btVector3& to, const btCollisionObject* self,
                     bool exactBoxes)
        : ClosestRayResultCallback(from, to), self_(self), exactBoxes_(exactBoxes) {
        m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    }
    // Bullet calls this as a filter before its own shape test. Exact boxes are tested and recorded
    // right here, and returning false then keeps Bullet from testing the same box a second time.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (o == self_ || (o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE))
            return false;
        const btCollisionShape* shape = o->getCollisionShape();
        if (exactBoxes_ && shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
            btScalar f;
            btVector3 n;
            auto* box = static_cast<const btBoxShape*>(shape);
            // The fraction starts at 1 and shrinks with each recorded hit, so only a nearer box
            // may replace the current one.
            if (bt::rayBox(o->getWorldTransform(), box->getHalfExtentsWithMargin(), m_rayFromWorld,
                           m_rayToWorld, f, n) &&
                f < m_closestHitFraction) {
                // Bullet declares this method const although recording a hit changes the callback,
                // hence the cast. The callback itself is a non-const local in castWheels. The
                // final true says the normal is already in world space, as rayBox returns it.
                auto* self = const_cast<WheelRayCallback*>(this);
                btCollisionWorld::LocalRayResult r(o, nullptr, n, f);
                self->addSingleResult(r, true);
            }
            return false;
        }
        return ClosestRayResultCallback::needsCollision(proxy);
    }
    const btCollisionObject* self_;
    bool exactBoxes_;
};

}  // namespace

// Member order matters: the world holds pointers to the dispatcher, broadphase, solver and
// configuration, so it is declared after them and destroyed before them.
struct BareBullet::Impl {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    struct Wheel {
        // Points into objects, which owns the body.
        btRigidBody* body;
        btVector3 mount, up;  // in the body's centre-of-mass frame
        float length, travel, spring, damper;
        float force = 0;  // this step's, along up
        btVector3 at{0, 0, 0};
        float lastCompression = 0;
    };
    std::vector<Wheel> wheels;
    std::unordered_map<const Rigidbody*, btRigidBody*> copies;  // of our bodies
    bool exactBoxes = false;
    size_t drivenSteps = 0;

    // Turns each wheel's ray hit into an upward force. With radius 0.4 and travel 0.2 the ray is
    // 1.0 long; a hit at fraction 0.9 gives compression 0.1. With spring 30000, damper 4000, a
    // last compression of 0.09 and dt 0.02, the force is 3000 + 2000 = 5000. dt must be above
    // zero, as the damper term divides by it.
    void castWheels(float dt) {
        for (Wheel& w : wheels) {
            const btTransform& tf = w.body->getCenterOfMassTransform();
            btVector3 up = tf.getBasis() * w.up;
            btVector3 from = tf * w.mount, to = from - up * w.length;
            WheelRayCallback cb(from, to, w.body, exactBoxes);
            world.rayTest(from, to, cb);
            // Cleared before the hit test, so a wheel that has left the ground does not keep
            // pushing with its last force.
            w.force = 0;
            if (!cb.hasHit()) {
                w.lastCompression = 0;
                continue;
            }
            float compression = float((1 - cb.m_closestHitFraction) * w.length);
            // A hit inside the upper part of the ray would give more compression than the
            // suspension has; it counts as fully compressed.
            if (compression > w.travel) compression = w.travel;
            float f = w.spring * compression + w.damper * (compression - w.lastCompression) / dt;
            w.lastCompression = compression;
            // On a fast rebound the damper term can outweigh the spring. The force then stays at
            // zero, since a wheel can push the body but not pull it down.
            w.force = f > 0 ? f : 0;
            // Bullet's applyForce wants an offset from the centre of mass in world axes, not a
            // world position.
            w.at = cb.m_hitPointWorld - tf.getOrigin();
        }
    }

    // Stores each wheel relative to the body's centre of mass, so castWheels needs only the copy's
    // pose afterwards. The wheel transforms and rb must describe the same pose at this moment, or
    // the mounts end up shifted. Spring settings are read once here; later changes to a
    // WheelCollider do not reach the copy.
    void addWheels(const Rigidbody& ours, const btRigidBody& rb, btRigidBody* copy) {
        const btTransform com = rb.getCenterOfMassTransform().inverse();
        for (const WheelCollider* w : ours.wheels()) {
            const Transform& t = w->transform();
            Vec3 upW = t.rotation() * Vec3(0, 1, 0);
            // The ray starts at the top of the wheel, one radius above its centre, and its length
            // of two radii plus the travel reaches the bottom of the fully extended wheel.
            Vec3 from = t.transformPoint(w->center()) + upW * w->radius();
            wheels.push_back({copy, com * bt::v(from), com.getBasis() * bt::v(upW),
                              2 * w->radius() + w->suspensionDistance(), w->suspensionDistance(),
                              w->suspensionSpring().spring, w->suspensionSpring().damper});
        }
    }

    btRigidBody* copyBody(const btRigidBody& rb, int group, int mask) {
        const btScalar inv = rb.getInvMass();
        btVector3 inertia(0, 0, 0);
        const btVector3 invI = rb.getInvInertiaDiagLocal();
        // Bullet keeps inverses, where 0 means immovable on that axis, while the construction info
        // wants plain values and also reads 0 as immovable. An inverse of 0.001 becomes 1000, and
        // 0 stays 0 instead of dividing by zero.
        for (int a = 0; a < 3; ++a) inertia[a] = invI[a] > 0 ? 1 / invI[a] : 0;
        btRigidBody::btRigidBodyConstructionInfo info(
            inv > 0 ? 1 / inv : 0, nullptr, const_cast<btCollisionShape*>(rb.getCollisionShape()),
            inertia);
        auto copy = std::make_unique<btRigidBody>(info);
        copy->setCollisionFlags(rb.getCollisionFlags());
        copy->setWorldTransform(rb.getWorldTransform());
        copy->setLinearVelocity(rb.getLinearVelocity());
        copy->setAngularVelocity(rb.getAngularVelocity());
        copy->setDamping(rb.getLinearDamping(), rb.getAngularDamping());
        copy->setFriction(rb.getFriction());
        copy->setRestitution(rb.getRestitution());
        copy->setSleepingThresholds(rb.getLinearSleepingThreshold(),
                                    rb.getAngularSleepingThreshold());
        copy->forceActivationState(rb.getActivationState());
        // Flags and pose must be set by now: Bullet reads the flags to decide whether the body
        // gets the world's gravity, and the pose for its first bounds.
        world.addRigidBody(copy.get(), group, mask);
        btRigidBody* out = copy.get();
        objects.push_back(std::move(copy));
        if (Rigidbody* ours = PhysicsWorld::bodyOf(&rb)) {
            copies[ours] = out;
            // Bodies without mass are skipped, because a wheel force could not move them.
            if (inv > 0) addWheels(*ours, rb, out);
        }
        return out;
    }

    void copyObject(const btCollisionObject& o) {
        const btBroadphaseProxy* proxy = o.getBroadphaseHandle();
        // An object without a broadphase proxy has no filter to copy, so it falls back to group 1
        // and a mask with every bit set.
        const int group = proxy ? proxy->m_collisionFilterGroup : 1;
        const int mask = proxy ? proxy->m_collisionFilterMask : -1;
        if (const btRigidBody* rb = btRigidBody::upcast(&o)) {
            copyBody(*rb, group, mask);
        } else {
            auto copy = std::make_unique<btCollisionObject>();
            copy->setCollisionShape(const_cast<btCollisionShape*>(o.getCollisionShape()));
            copy->setCollisionFlags(o.getCollisionFlags());
            copy->setWorldTransform(o.getWorldTransform());
            world.addCollisionObject(copy.get(), group, mask);
            objects.push_back(std::move(copy));
        }
        // Nothing moves the scenery here: asleep, Bullet's per-step pass refreshes none of its
        // bounds (our world skips it the same way).
        if (objects.back()->isStaticObject()) objects.back()->forceActivationState(ISLAND_SLEEPING);
    }
};

namespace {

// Searches linearly and compares component addresses; null means the body has no Bullet
// counterpart in that world.
const btRigidBody* bulletBodyOf(PhysicsWorld& world, const Rigidbody& body) {
    const btCollisionObjectArray& all = world.bullet().getCollisionObjectArray();
    for (int i = 0; i < all.size(); ++i) {
        const btRigidBody* rb = btRigidBody::upcast(all[i]);
        if (rb && PhysicsWorld::bodyOf(rb) == &body) return rb;
    }
    return nullptr;
}

}  // namespace

BareBullet::BareBullet(PhysicsWorld& source, BareRays rays) : impl_(std::make_unique<Impl>()) {
    Impl& m = *impl_;
    m.exactBoxes = rays == BareRays::exactBoxes;
    // Runs before the object list is read, so whatever it changes there is part of the copy.
    source.sync();
    m.world.setGravity(bt::v(source.gravity()));
    // Only what moves gets new bounds each step, as in our world.
    m.world.setForceUpdateAllAabbs(false);
    const btCollisionObjectArray& all = source.bullet().getCollisionObjectArray();
    for (int i = 0; i < all.size(); ++i) m.copyObject(*all[i]);
}

// The objects are declared after the world and so would be freed before it. Taking them out first
// leaves the world no pointers to freed objects when it is destroyed.
BareBullet::~BareBullet() {
    for (auto& o : impl_->objects) {
        if (auto* rb = btRigidBody::upcast(o.get()))
            impl_->world.removeRigidBody(rb);
        else
            impl_->world.removeCollisionObject(o.get());
    }
}

bool BareBullet::drive(PhysicsWorld& source, const Rigidbody& body) {
    Impl& m = *impl_;
    const btRigidBody* ours = bulletBodyOf(source, body);
    if (!ours) return false;
    auto at = m.copies.find(&body);
    btRigidBody* copy = nullptr;
    if (at != m.copies.end()) {
        copy = at->second;
    } else {
        // A vehicle that was not in the world when the copy was made (a hand-over's second).
        const btBroadphaseProxy* proxy = ours->getBroadphaseHandle();
        // copyBody also records the wheels and the map entry, so the next drive() of this body
        // finds the copy.
        copy = m.copyBody(*ours, proxy ? proxy->m_collisionFilterGroup : 1,
                          proxy ? proxy->m_collisionFilterMask : -1);
    }
    // A sleeping body would not move with the velocities set below. The state stays in force after
    // this call, so a driven copy no longer falls asleep.
    copy->forceActivationState(DISABLE_DEACTIVATION);
    copy->setCenterOfMassTransform(ours->getCenterOfMassTransform());
    copy->setInterpolationWorldTransform(ours->getCenterOfMassTransform());
    copy->setLinearVelocity(ours->getLinearVelocity());
    copy->setAngularVelocity(ours->getAngularVelocity());
    ++m.drivenSteps;
    return true;
}

void BareBullet::step(float dt, int substeps) {
    Impl& m = *impl_;
    // Avoids dividing by zero below and guarantees that time advances by one substep at least.
    if (substeps < 1) substeps = 1;
    // Takes the whole dt, not h, because the damper compares compressions that lie a full step
    // apart.
    m.castWheels(dt);
    const float h = dt / float(substeps);
    for (int i = 0; i < substeps; ++i) {
        // Bullet clears applied forces at the end of stepSimulation, so they are added again for
        // each substep. The direction follows the body as it turns, while the size and offset stay
        // as cast. Zero as the maximum substep count makes Bullet take one step of exactly h: dt
        // 0.02 with 4 substeps runs four steps of 0.005.
        for (const Impl::Wheel& w : m.wheels)
            if (w.force > 0)
                w.body->applyForce(w.body->getWorldTransform().getBasis() * w.up * w.force, w.at);
        m.world.stepSimulation(h, 0, h);
    }
}

size_t BareBullet::objectCount() const {
    return impl_->objects.size();
}

size_t BareBullet::wheelCount() const {
    return impl_->wheels.size();
}

size_t BareBullet::drivenSteps() const {
    return impl_->drivenSteps;
}

}  // namespace hp
