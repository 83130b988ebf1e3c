/*
 * Copies the collision objects of a PhysicsWorld into a separate Bullet world and steps them there
 * with simple spring wheels. The constructor takes the snapshot once; each step() then places the
 * driven body from the recorded path, casts the wheel rays and runs the substeps. motionOf() reads
 * a body in the same centre-of-mass form that the path entries use. Collision shapes are borrowed
 * from the source, not copied, so they must outlive this object.
 */
#include "engine/physics/bare_bullet.hpp"

#include <vector>

#include "engine/physics/bullet_util.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/physics/wheel_collider.hpp"

namespace hp {
namespace {

// Closest hit but the wheel's own body; boxes exactly, everything else through Bullet.
struct WheelRayCallback : btCollisionWorld::ClosestRayResultCallback {
    WheelRayCallback(const btVector3& from, const btVector3& to, const btCollisionObject* self)
        : ClosestRayResultCallback(from, to), self_(self) {}
    // Bullet asks this for each candidate object before its own shape test. Boxes are tested right
    // here and then reported as not needed, so Bullet does not test them a second time. Objects
    // without contact response are passed through, as a wheel cannot rest on them.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (o == self_ || (o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE))
            return false;
        const btCollisionShape* shape = o->getCollisionShape();
        if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
            btScalar f;
            btVector3 n;
            auto* box = static_cast<const btBoxShape*>(shape);
            if (bt::rayBox(o->getWorldTransform(), box->getHalfExtentsWithMargin(), m_rayFromWorld,
                           m_rayToWorld, f, n) &&
                f < m_closestHitFraction) {
                // The method is const but recording a hit changes the callback, hence the cast.
                // The hit lowers m_closestHitFraction, so a later object counts only if it is
                // nearer.
                auto* self = const_cast<WheelRayCallback*>(this);
                btCollisionWorld::LocalRayResult r(o, nullptr, n, f);
                self->addSingleResult(r, true);
            }
            return false;
        }
        return true;
    }
    const btCollisionObject* self_;
};

}  // namespace

struct BareBullet::Impl {
    // The world keeps pointers to the four members above it, so they must be declared first: they
    // are then built before it and destroyed after it.
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    // The mount data stays fixed after construction. castWheels() writes force and contact point
    // for the substeps to read, and lastCompression carries over to the next step for the damper.
    struct Wheel {
        btRigidBody* body;
        btVector3 mount, up;  // in the body's centre-of-mass frame
        float length, travel, spring, damper;
        float force = 0;  // this step's, along up
        btVector3 at{0, 0, 0};
        float lastCompression = 0;
    };
    std::vector<Wheel> wheels;
    btRigidBody* driven = nullptr;
    std::vector<BodyMotion> path;
    size_t next = 0;

    void castWheels(float dt) {
        for (Wheel& w : wheels) {
            const btTransform& tf = w.body->getCenterOfMassTransform();
            btVector3 up = tf.getBasis() * w.up;
            btVector3 from = tf * w.mount, to = from - up * w.length;
            WheelRayCallback cb(from, to, w.body);
            world.rayTest(from, to, cb);
            w.force = 0;
            if (!cb.hasHit()) {
                // A wheel in the air counts as fully extended, so on landing the damper sees the
                // whole compression as new.
                w.lastCompression = 0;
                continue;
            }
            // The part of the ray beyond the hit is the compression: length 0.8 and fraction 0.875
            // give 0.1. With spring 20000, damper 1000, a last compression of 0.09 and dt 0.02,
            // the force is 2000 + 500 = 2500. dt must be above zero.
            float compression = float((1 - cb.m_closestHitFraction) * w.length);
            if (compression > w.travel) compression = w.travel;
            float f = w.spring * compression + w.damper * (compression - w.lastCompression) / dt;
            w.lastCompression = compression;
            // A fast rebound can make the sum negative; the ground only pushes, so that becomes 0.
            w.force = f > 0 ? f : 0;
            // An offset from the centre of mass in world axes, the form applyForce expects.
            w.at = cb.m_hitPointWorld - tf.getOrigin();
        }
    }
};

bool BareBullet::motionOf(PhysicsWorld& world, const Rigidbody& body, BodyMotion& out) {
    const btCollisionObjectArray& all = world.bullet().getCollisionObjectArray();
    for (int i = 0; i < all.size(); ++i) {
        const btRigidBody* rb = btRigidBody::upcast(all[i]);
        // A linear search over all objects. Without a match `out` is left untouched and the result
        // is false.
        if (!rb || PhysicsWorld::bodyOf(rb) != &body) continue;
        const btTransform& tf = rb->getCenterOfMassTransform();
        out.position = bt::v(tf.getOrigin());
        out.rotation = bt::q(tf.getRotation());
        out.velocity = bt::v(rb->getLinearVelocity());
        out.angularVelocity = bt::v(rb->getAngularVelocity());
        return true;
    }
    return false;
}

BareBullet::BareBullet(PhysicsWorld& source, const Rigidbody* driven, std::vector<BodyMotion> path)
    : impl_(std::make_unique<Impl>()) {
    Impl& m = *impl_;
    m.path = std::move(path);
    source.sync();
    m.world.setGravity(bt::v(source.gravity()));
    // Only what moves gets new bounds each step, as in our world.
    m.world.setForceUpdateAllAabbs(false);
    const btCollisionObjectArray& all = source.bullet().getCollisionObjectArray();
    for (int i = 0; i < all.size(); ++i) {
        const btCollisionObject* o = all[i];
        const btBroadphaseProxy* proxy = o->getBroadphaseHandle();
        // An object without a broadphase proxy gets group 1 and a mask with all bits set.
        const int group = proxy ? proxy->m_collisionFilterGroup : 1;
        const int mask = proxy ? proxy->m_collisionFilterMask : -1;
        btCollisionShape* shape = const_cast<btCollisionShape*>(o->getCollisionShape());
        if (const btRigidBody* rb = btRigidBody::upcast(o)) {
            const btScalar inv = rb->getInvMass();
            btVector3 inertia(0, 0, 0);
            const btVector3 invI = rb->getInvInertiaDiagLocal();
            // Bullet stores inverses but its constructor wants mass and inertia, so both are
            // turned back: 0.001 becomes 1000. An inverse of 0 means immovable and stays 0.
            for (int a = 0; a < 3; ++a) inertia[a] = invI[a] > 0 ? 1 / invI[a] : 0;
            btRigidBody::btRigidBodyConstructionInfo info(inv > 0 ? 1 / inv : 0, nullptr, shape,
                                                          inertia);
            auto copy = std::make_unique<btRigidBody>(info);
            copy->setCollisionFlags(rb->getCollisionFlags());
            copy->setWorldTransform(rb->getWorldTransform());
            copy->setLinearVelocity(rb->getLinearVelocity());
            copy->setAngularVelocity(rb->getAngularVelocity());
            copy->setDamping(rb->getLinearDamping(), rb->getAngularDamping());
            copy->setFriction(rb->getFriction());
            copy->setRestitution(rb->getRestitution());
            copy->setSleepingThresholds(rb->getLinearSleepingThreshold(),
                                        rb->getAngularSleepingThreshold());
            // Forced, because the plain setter does not replace the states that disable
            // deactivation or simulation.
            copy->forceActivationState(rb->getActivationState());
            m.world.addRigidBody(copy.get(), group, mask);
            Rigidbody* ours = PhysicsWorld::bodyOf(o);
            // The null test keeps a body without a Rigidbody from matching when `driven` is null.
            if (ours && ours == driven) m.driven = copy.get();
            if (ours && inv > 0) {
                // Wheel mounts are moved into the body's frame so that castWheels() can follow the
                // body. The direction takes only the rotation, as a translation would spoil it.
                const btTransform com = rb->getCenterOfMassTransform().inverse();
                for (const WheelCollider* w : ours->wheels()) {
                    const Transform& t = w->transform();
                    Vec3 upW = t.rotation() * Vec3(0, 1, 0);
                    // The ray starts at the top of the wheel and ends at its bottom when fully
                    // extended: radius 0.3 and suspension distance 0.2 give a length of 0.8.
                    Vec3 from = t.transformPoint(w->center()) + upW * w->radius();
                    Impl::Wheel bare{copy.get(),
                                     com * bt::v(from),
                                     com.getBasis() * bt::v(upW),
                                     2 * w->radius() + w->suspensionDistance(),
                                     w->suspensionDistance(),
                                     w->suspensionSpring().spring,
                                     w->suspensionSpring().damper};
                    m.wheels.push_back(bare);
                }
            }
            m.objects.push_back(std::move(copy));
        } else {
            auto copy = std::make_unique<btCollisionObject>();
            copy->setCollisionShape(shape);
            copy->setCollisionFlags(o->getCollisionFlags());
            copy->setWorldTransform(o->getWorldTransform());
            m.world.addCollisionObject(copy.get(), group, mask);
            m.objects.push_back(std::move(copy));
        }
    }
    // The driven body must not fall asleep while the path moves it.
    if (m.driven) m.driven->setActivationState(DISABLE_DEACTIVATION);
}

BareBullet::~BareBullet() {
    // Impl frees its objects before its world, so they must leave the world first or its
    // destructor would reach freed memory.
    for (auto& o : impl_->objects) {
        if (auto* rb = btRigidBody::upcast(o.get()))
            impl_->world.removeRigidBody(rb);
        else
            impl_->world.removeCollisionObject(o.get());
    }
}

void BareBullet::step(float dt, int substeps) {
    Impl& m = *impl_;
    if (substeps < 1) substeps = 1;
    if (m.driven && !m.path.empty()) {
        // Where the driver had the car at this step.
        const BodyMotion& at = m.path[m.next];
        // The path loops: three entries play as 0, 1, 2, 0. With an empty path the body simply
        // runs under the simulation.
        m.next = (m.next + 1) % m.path.size();
        btTransform tf(bt::q(at.rotation), bt::v(at.position));
        m.driven->setCenterOfMassTransform(tf);
        m.driven->setInterpolationWorldTransform(tf);
        m.driven->setLinearVelocity(bt::v(at.velocity));
        m.driven->setAngularVelocity(bt::v(at.angularVelocity));
    }
    // Cast after the driven body is placed, so its rays start from the new pose. The forces are
    // then held for all substeps.
    m.castWheels(dt);
    const float h = dt / float(substeps);
    for (int i = 0; i < substeps; ++i) {
        for (const Impl::Wheel& w : m.wheels)
            if (w.force > 0)
                w.body->applyForce(w.body->getWorldTransform().getBasis() * w.up * w.force, w.at);
        // With a maximum of 0 substeps Bullet takes exactly one step of h: dt 0.02 in 4 substeps
        // gives four of 0.005.
        m.world.stepSimulation(h, 0, h);
    }
}

size_t BareBullet::objectCount() const {
    return impl_->objects.size();
}

size_t BareBullet::wheelCount() const {
    return impl_->wheels.size();
}

}  // namespace hp
