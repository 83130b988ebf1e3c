// The physics world's bookkeeping: bodies and colliders registered by the components, and how
// they become Bullet objects (a compound body per Rigidbody, an object of its own for each
// static collider and trigger).
#include "engine/physics/physics_world.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/gameobject.hpp"
#include "engine/core/log.hpp"
#include "engine/physics/bullet_util.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/physics/wheel_collider.hpp"

namespace hp {

using phys::Pose;
using phys::poseUnder;
using phys::shapePose;
using phys::volumeOf;

// --- registration ---

void PhysicsWorld::addBody(Rigidbody& rb) {
    // A second call for a body already in this world changes nothing, so bodies_ holds it once.
    if (rb.physics_ == this) return;
    rb.physics_ = this;
    bodies_.push_back(&rb);
    rb.rebuild_ = true;
    bodyChanged(rb);
    // Colliders below may now belong to this body instead of a body further up or none.
    markSubtree(rb.gameObject());
}

// The velocities Bullet last had go back to the component, where rebuildBody picks them up if the
// body is added again. Everything that pointed at the body is unlinked and queued, so the next
// sync finds it a body further up or an object of its own.
void PhysicsWorld::removeBody(Rigidbody& rb) {
    if (rb.physics_ != this) return;
    if (rb.body_) {
        rb.velocity_ = bt::v(rb.body_->getLinearVelocity());
        rb.angularVelocity_ = bt::v(rb.body_->getAngularVelocity());
    }
    if (rb.inWorld_) {
        // Has to come before the removal: wakeTouching finds the neighbours through contact
        // manifolds, which Bullet drops along with the body.
        wakeTouching(rb.body_.get());
        dynamics_->removeRigidBody(rb.body_.get());
    }
    rb.inWorld_ = false;
    // Unlinked by hand rather than through detach, which would reorder children_ during this loop
    // and queue the departing body for another rebuild.
    for (Collider* c : rb.children_) {
        c->body_ = c->attached_ = nullptr;
        c->childIndex_ = -1;
        colliderChanged(*c);
    }
    rb.children_.clear();
    for (WheelCollider* w : rb.wheels_) {
        w->attached_ = nullptr;
        colliderChanged(*w);
    }
    rb.wheels_.clear();
    // What is still attached now are the colliders that follow the body with an object of their
    // own. The object stays in Bullet until resolve replaces it; with attached_ null,
    // followOwnObjects no longer treats it as riding.
    for (Collider* c : colliders_)
        if (c && c->attached_ == &rb) {
            c->attached_ = nullptr;
            colliderChanged(*c);
        }
    rb.body_.reset();
    rb.compound_.reset();
    rb.physics_ = nullptr;
    std::erase(bodies_, &rb);
}

// Queues the body at most once per sync through pending_. The queue holds a Ref, so a body
// destroyed while waiting is skipped. Calling this alone does not ask for a rebuild: unless
// rebuild_ or readd_ is set, rebuildBody just refreshes the gravity of a body already in the
// world.
void PhysicsWorld::bodyChanged(Rigidbody& rb) {
    dirty_ = true;
    if (!rb.pending_) {
        rb.pending_ = true;
        pendingBodies_.push_back(Ref<Rigidbody>(rb));
    }
}

void PhysicsWorld::addCollider(Collider& c) {
    if (c.physics_ == this) return;
    c.physics_ = this;
    // The slot makes removal direct, without a search, and gives the order in which
    // followOwnObjects visits colliders.
    c.registeredAt_ = colliders_.size();
    colliders_.push_back(&c);
    ++colliderChanges_;
    if (auto* w = dynamic_cast<WheelCollider*>(&c)) wheels_.push_back(w);
    colliderChanged(c);
}

void PhysicsWorld::removeCollider(Collider& c) {
    if (c.physics_ != this) return;
    detach(c);
    if (auto* w = dynamic_cast<WheelCollider*>(&c)) std::erase(wheels_, w);
    // The slot is emptied, not erased, so the registeredAt_ of the others stays true. Loops over
    // colliders_ must therefore expect null.
    colliders_[c.registeredAt_] = nullptr;
    ++colliderChanges_;
    // Close the holes once they are half the list: removal stays linear overall.
    if (++colliderHoles_ * 2 > colliders_.size()) {
        // With 10 slots the fifth hole leaves the list alone (10 > 10 fails) and the sixth closes
        // it up (12 > 10). Erasing keeps the relative order, so followers_ stays sorted although
        // the slot numbers change.
        std::erase(colliders_, nullptr);
        for (size_t i = 0; i < colliders_.size(); ++i) colliders_[i]->registeredAt_ = i;
        colliderHoles_ = 0;
    }
    c.physics_ = nullptr;
    // An entry may still sit in pendingColliders_; sync passes over it because of this flag. If
    // the collider is added again before then, two entries exist, but the first one handled clears
    // the flag and the second does nothing.
    c.pending_ = false;
}

void PhysicsWorld::colliderChanged(Collider& c) {
    dirty_ = true;
    if (!c.pending_) {
        c.pending_ = true;
        pendingColliders_.push_back(Ref<Collider>(c));
    }
}

void PhysicsWorld::markSubtree(GameObject& o) {
    // Colliders already waiting to be resolved need nothing more. While a level comes up they
    // all are, and a vehicle's whole subtree need not be walked for them.
    auto settledBelow = [&] {
        // Climbs from each settled collider towards the root, and one hit below the object is
        // enough to make the full walk worthwhile.
        for (const Collider* c : colliders_) {
            if (!c || c->pending_) continue;
            for (const GameObject* g = &c->gameObject(); g; g = g->parent())
                if (g == &o) return true;
        }
        return false;
    };
    if (!settledBelow()) return;
    std::vector<Collider*> found;
    o.getComponentsInChildren(found, false);
    for (Collider* c : found)
        if (c->physics_ == this) colliderChanged(*c);
}

// The nearest registered Rigidbody wins, starting with the collider's own object. One that is not
// registered in this world is passed over and the search goes on upwards.
Rigidbody* PhysicsWorld::findBody(const Collider& c) const {
    for (GameObject* g = &c.gameObject(); g; g = g->parent())
        for (auto& comp : g->components())
            if (auto* rb = dynamic_cast<Rigidbody*>(comp.get()); rb && rb->physics_ == this)
                return rb;
    return nullptr;
}

// --- bringing changes into Bullet ---

void PhysicsWorld::sync() {
    if (!dirty_) return;
    dirty_ = false;
    // Colliders go before bodies: resolve and detach change the child lists and queue the bodies
    // concerned, so the second loop rebuilds a body once with its list complete. Going by index
    // keeps the loops valid when a queue grows under them.
    for (size_t i = 0; i < pendingColliders_.size(); ++i) {
        Collider* c = pendingColliders_[i].tryGet();
        if (!c || !c->pending_) continue;
        c->pending_ = false;
        if (c->physics_ == this) resolve(*c);
    }
    pendingColliders_.clear();
    for (size_t i = 0; i < pendingBodies_.size(); ++i) {
        Rigidbody* rb = pendingBodies_[i].tryGet();
        if (!rb || !rb->pending_) continue;
        rb->pending_ = false;
        if (rb->physics_ == this) rebuildBody(*rb);
    }
    pendingBodies_.clear();
}

// Undoes whichever form resolve gave the collider: a wheel on a body, a child of a compound, or an
// object of its own. The built shape is kept, so attaching again at the same scale costs no
// rebuild of it.
void PhysicsWorld::detach(Collider& c) {
    if (auto* w = dynamic_cast<WheelCollider*>(&c)) {
        if (c.attached_) std::erase(c.attached_->wheels_, w);
        c.attached_ = nullptr;
        // A wheel taken out of the simulation touches nothing until it is back.
        w->grounded_ = w->rayHit_ = false;
        w->extension_ = w->settings_.suspensionDistance;
        return;
    }
    if (Rigidbody* rb = c.body_) {
        // Bullet moves the last child into the hole; mirror that so indices stay right.
        int i = c.childIndex_;
        // The compound can be shorter than children_, since resolve appends to the list at once
        // and buildCompound fills the compound later. Any mismatch lasts only until the rebuild
        // requested below.
        if (rb->compound_ && i >= 0 && i < rb->compound_->getNumChildShapes())
            rb->compound_->removeChildShapeByIndex(i);
        if (i >= 0 && static_cast<size_t>(i) < rb->children_.size()) {
            // Removing index 1 from A, B, C, D leaves A, D, C, with D now at index 1. When the
            // collider is itself the last child, it is copied onto itself and popped.
            rb->children_[static_cast<size_t>(i)] = rb->children_.back();
            rb->children_[static_cast<size_t>(i)]->childIndex_ = i;
            rb->children_.pop_back();
        }
        rb->rebuild_ = true;
        bodyChanged(*rb);
    }
    if (c.object_) {
        wakeTouching(c.object_.get());
        dynamics_->removeCollisionObject(c.object_.get());
        c.object_.reset();
        if (c.follows_) {
            std::erase(followers_, &c);
        } else {
            // Several colliders can share one transform, so only the entry for this one goes, and
            // one unwatch pairs with the one watch made in attachOwnObject.
            auto [from, to] = watched_.equal_range(&c.transform());
            for (auto it = from; it != to; ++it)
                if (it->second == &c) {
                    watched_.erase(it);
                    c.transform().unwatch();
                    break;
                }
        }
    }
    c.body_ = c.attached_ = nullptr;
    c.childIndex_ = -1;
}

// Gives the collider a shape for this scale, reusing the last one while neither data nor scale has
// changed. A new build frees the old shape, so nothing in Bullet may still use it: resolve
// detaches first, and buildCompound empties the compound first.
bool PhysicsWorld::ensureShape(Collider& c, const Vec3& scale) {
    if (!c.shapeDirty_ && c.shape_ && c.shapeScale_ == scale) return true;
    // A failure is remembered like a success; otherwise each rebuild of the body would try the
    // same bad data again.
    if (!c.shapeDirty_ && c.shapeFailed_ && c.shapeScale_ == scale) return false;
    c.shape_.reset();
    c.shape_ = c.buildShape(scale);
    c.shapeScale_ = scale;
    c.shapeDirty_ = false;
    c.shapeFailed_ = !c.shape_;
    return c.shape_ != nullptr;
}

// Decides afresh what the collider is in Bullet, always starting from a detached state. Wheels
// join a body's wheel list, solid movable shapes become children of the body's compound, and the
// rest get an object of their own.
void PhysicsWorld::resolve(Collider& c) {
    Rigidbody* body = findBody(c);
    detach(c);
    if (!c.hasShape()) {
        auto& w = static_cast<WheelCollider&>(c);
        c.attached_ = body;
        if (body) body->wheels_.push_back(&w);
        return;
    }
    // On failure the collider stays registered but has no presence in Bullet until a later change
    // queues it again.
    if (!ensureShape(c, c.transform().lossyScale())) return;
    if (c.isTrigger_ || !body || c.staticOnly()) {
        if (body && c.staticOnly() && !c.isTrigger_)
            log::warn(
                "physics: {}: a triangle mesh or heightfield cannot be part of a moving "
                "body; it follows the body without being pushed (mark a mesh convex)",
                c.describe());
        attachOwnObject(c, body);
        return;
    }
    c.body_ = c.attached_ = body;
    // The index is the list size before the append. buildCompound adds shapes in list order, so
    // the same number names the child in Bullet.
    c.childIndex_ = static_cast<int>(body->children_.size());
    body->children_.push_back(&c);
    body->rebuild_ = true;
    bodyChanged(*body);
}

// Expects a detached collider with its shape built. With a body to follow, the object is kinematic
// and is moved along each step; without one it is static and is touched only when its transform
// moves.
void PhysicsWorld::attachOwnObject(Collider& c, Rigidbody* follow) {
    Vec3 scale;
    Pose p = shapePose(c, c.center_, c.shapeOffset(), scale);
    auto obj = std::make_unique<btCollisionObject>();
    obj->setCollisionShape(c.shape_.get());
    obj->setWorldTransform(bt::pose(p.pos, p.rot));
    obj->setUserIndex(bt::kCollider);
    obj->setUserPointer(&c);
    int flags =
        follow ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
    if (c.isTrigger_) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    obj->setCollisionFlags(flags);
    // Bullet skips a pair when neither object is active, so a trigger that could sleep would lose
    // sight of a sleeping body inside it.
    if (follow || c.isTrigger_)
        obj->setActivationState(DISABLE_DEACTIVATION);
    else if (!leanWorldPasses)
        obj->setActivationState(ISLAND_SLEEPING);  // Bullet's own passes skip it then
    int group, mask;
    if (c.isTrigger_) {
        group = follow ? bt::kTriggerBody : bt::kTriggerStatic;
        mask = follow ? bt::kMaskTriggerBody : bt::kMaskTriggerStatic;
    } else {
        group = follow ? bt::kKinematic : bt::kStatic;
        mask = follow ? bt::kMaskKinematic : bt::kMaskStatic;
    }
    dynamics_->addCollisionObject(obj.get(), group, mask);
    // These hold the transform's own pose, not the shape's, because followOwnObjects compares them
    // with the transform to see whether it moved.
    c.syncedPos_ = c.transform().position();
    c.syncedRot_ = c.transform().rotation();
    c.syncedScale_ = scale;
    c.attached_ = follow;
    c.object_ = std::move(obj);
    c.follows_ = follow != nullptr;
    c.syncedStale_ = c.transform().staleCount();
    if (c.follows_) {
        // Keeps followers_ in registration order: with slots 2, 5 and 9 present, slot 7 goes in
        // before 9.
        auto at = std::upper_bound(
            followers_.begin(), followers_.end(), c.registeredAt_,
            [](size_t slot, const Collider* o) { return slot < o->registeredAt_; });
        followers_.insert(at, &c);
    } else {
        watched_.emplace(&c.transform(), &c);
        c.transform().watch();
    }
}

// Shape, mass properties and pose are placeholders here; rebuildBody sets the real ones before the
// body enters the world. There is no motion state, as poses are copied by the world's own sync
// functions.
void PhysicsWorld::createBody(Rigidbody& rb) {
    rb.compound_ = std::make_unique<btCompoundShape>(true, 0);
    btRigidBody::btRigidBodyConstructionInfo info(rb.mass_, nullptr, empty_.get(),
                                                  btVector3(1, 1, 1));
    rb.body_ = std::make_unique<btRigidBody>(info);
    rb.body_->setUserIndex(bt::kBody);
    rb.body_->setUserPointer(&rb);
    rb.inWorld_ = false;
    rb.rebuild_ = true;
}

// Works at one of three depths: gravity alone, a rebuild in place, or leaving and re-entering
// Bullet's world when readd_ is set. The order matters: the compound gives the centre, mass needs
// the compound, and the body enters the world once shape, flags and pose are set.
void PhysicsWorld::rebuildBody(Rigidbody& rb) {
    if (!rb.body_) createBody(rb);
    const bool first = !rb.inWorld_;
    if (!rb.rebuild_ && !rb.readd_ && !first) {
        // Only gravity or similar flags changed.
        rb.body_->setGravity(rb.useGravity_ ? bt::v(gravity_) : btVector3(0, 0, 0));
        return;
    }
    btRigidBody& body = *rb.body_;
    Transform& t = rb.transform();
    // A body already in the world is rebuilt where it was last synced. If game code has moved the
    // transform since, syncTransformsIn still sees the difference and teleports the body.
    Vec3 objPos = first ? t.position() : rb.syncedPos_;
    Quat objRot = first ? t.rotation() : rb.syncedRot_;
    Vec3 objScale = t.lossyScale();
    btTransform objTf = bt::pose(objPos, objRot);
    const Vec3 com = buildCompound(rb, objTf, objScale);
    btTransform comTf(btQuaternion::getIdentity(), bt::v(com * objScale));
    const bool hasShapes = !rb.children_.empty();

    // Velocity of the new centre, from the old one.
    btVector3 v = first ? bt::v(rb.velocity_) : body.getLinearVelocity();
    btVector3 w = first ? bt::v(rb.angularVelocity_) : body.getAngularVelocity();
    // Bullet's linear velocity is that of the centre of mass, so a shifted centre on a spinning
    // body needs a correction. Spinning at 2 about y, with the centre moved 0.5 along x, adds -1
    // along z.
    if (!first) v += w.cross(bt::v(objRot * ((com - rb.comApplied_) * objScale)));

    if (rb.inWorld_ && rb.readd_) {
        dynamics_->removeRigidBody(&body);
        rb.inWorld_ = false;
    }
    body.setCollisionShape(hasShapes ? static_cast<btCollisionShape*>(rb.compound_.get())
                                     : empty_.get());
    setMassAndFlags(rb, hasShapes);
    if (rb.isKinematic_) v = w = btVector3(0, 0, 0);
    placeBody(rb, objTf * comTf, v, w);
    enterWorld(rb);

    rb.comApplied_ = com;
    rb.scaleApplied_ = objScale;
    rb.syncedPos_ = objPos;
    rb.syncedRot_ = objRot;
    rb.kinFromPos_ = rb.kinToPos_ = objPos;
    rb.kinFromRot_ = rb.kinToRot_ = objRot;
    rb.rebuild_ = rb.readd_ = false;
    // syncTransformsIn reads this list by child index, so it must match children_ in length.
    // Recording the current poses keeps the children just placed from counting as moved.
    rb.childPoses_.assign(rb.children_.size(), {});
    for (size_t i = 0; i < rb.children_.size(); ++i) {
        Pose p = poseUnder(rb.children_[i]->gameObject(), rb.gameObject());
        rb.childPoses_[i] = {p.pos, p.rot};
    }
}

// Child shapes, their poses relative to the body's object, and the automatic centre. The
// centre of mass in the object's own space.
Vec3 PhysicsWorld::buildCompound(Rigidbody& rb, const btTransform& objTf, const Vec3& objScale) {
    btCompoundShape& compound = *rb.compound_;
    while (compound.getNumChildShapes() > 0)
        compound.removeChildShapeByIndex(compound.getNumChildShapes() - 1);
    // Two passes are needed: the centre is known only after all children are placed and weighed,
    // and they are then shifted by it.
    std::vector<btTransform> local;
    local.reserve(rb.children_.size());
    Vec3 weighted(0);
    float volume = 0;
    for (Collider* c : rb.children_) {
        Vec3 scale;
        Pose p = shapePose(*c, c->center_, c->shapeOffset(), scale);
        if (!ensureShape(*c, scale)) {
            local.push_back(btTransform::getIdentity());
            continue;
        }
        btTransform rel = objTf.inverse() * bt::pose(p.pos, p.rot);
        local.push_back(rel);
        // Volume stands in for mass, as if all children had one density. Volumes 1 at x = 0 and 3
        // at x = 2 put the centre at 1.5; an object scale of 2 makes that 0.75 in object space. A
        // child without a shape counts for nothing.
        float v = volumeOf(*c->shape_);
        weighted += bt::v(rel.getOrigin()) * v;
        volume += v;
    }
    Vec3 comUnscaled = volume > 0 ? weighted / volume : Vec3(0);
    // The automatic centre is found in world units; centerOfMass is in the object's own space.
    auto safeDiv = [](float a, float s) { return std::abs(s) < 1e-9f ? 0.f : a / s; };
    // An axis scaled to nearly zero gives 0 instead of a division blowing up.
    Vec3 autoCom(safeDiv(comUnscaled.x, objScale.x), safeDiv(comUnscaled.y, objScale.y),
                 safeDiv(comUnscaled.z, objScale.z));
    Vec3 com = rb.comExplicit_ ? rb.com_ : autoCom;
    Vec3 comOffset = com * objScale;  // in the object's rotated frame, world units
    btTransform comTf(btQuaternion::getIdentity(), bt::v(comOffset));
    // Bullet takes a compound's origin as its centre of mass, so children move back by the offset:
    // with the centre at 1.5, those at 0 and 2 land at -1.5 and 0.5.
    for (size_t i = 0; i < rb.children_.size(); ++i) {
        Collider* c = rb.children_[i];
        // Keep indices aligned even for a child whose shape failed: give it an empty shape.
        compound.addChildShape(comTf.inverse() * local[i],
                               c->shape_ ? c->shape_.get() : empty_.get());
    }
    compound.recalculateLocalAabb();
    return com;
}

// Mass, inertia (locked axes get none) and the kinematic flag.
void PhysicsWorld::setMassAndFlags(Rigidbody& rb, bool hasShapes) {
    btRigidBody& body = *rb.body_;
    int flags = body.getCollisionFlags() &
                ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
    if (rb.isKinematic_) {
        body.setMassProps(0, btVector3(0, 0, 0));
        flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    } else {
        btVector3 inertia(0, 0, 0);
        if (hasShapes)
            rb.compound_->calculateLocalInertia(rb.mass_, inertia);
        else
            inertia = btVector3(1, 1, 1) * (0.1f * rb.mass_);
        // Bullet reads zero inertia as an axis that cannot turn, so a degenerate value gets a
        // small one instead, 0.01 for a mass of 10. The negated test catches NaN too.
        for (int a = 0; a < 3; ++a)
            if (!(inertia[a] > 1e-9f)) inertia[a] = 1e-3f * rb.mass_;
        body.setMassProps(rb.mass_, inertia);
        btVector3 inv = body.getInvInertiaDiagLocal();
        // A zero inverse inertia means no torque or contact can start a spin about that axis of
        // the body.
        for (int a = 0; a < 3; ++a)
            if (rb.freeze_[a]) inv[a] = 0;
        body.setInvInertiaDiagLocal(inv);
    }
    // Written after setMassProps, which marks a body of mass 0 as static; the flags gathered
    // beforehand replace that mark, leaving a kinematic body purely kinematic.
    body.setCollisionFlags(flags);
    // No gyroscopic terms: the tuning assumes none, and they misbehave with locked axes.
    body.setFlags((body.getFlags() | BT_DISABLE_WORLD_GRAVITY) &
                  ~(BT_ENABLE_GYROSCOPIC_FORCE_EXPLICIT |
                    BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_WORLD |
                    BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY));
}

// The body's centre of mass where it belongs, moving as it did (no spin about locked axes).
void PhysicsWorld::placeBody(Rigidbody& rb, const btTransform& bodyTf, const btVector3& v,
                             const btVector3& w) {
    btRigidBody& body = *rb.body_;
    body.setCenterOfMassTransform(bodyTf);
    body.updateInertiaTensor();
    body.setLinearVelocity(v);
    body.setAngularVelocity(w);
    for (int a = 0; a < 3; ++a)
        if (rb.freeze_[a]) {
            // A basis column is the body's local axis in world space. Taking out the part along it
            // turns a spin of (1, 2, 3) into (1, 0, 3) for a locked axis (0, 1, 0).
            btVector3 axis = bodyTf.getBasis().getColumn(a);
            body.setAngularVelocity(body.getAngularVelocity() -
                                    axis * axis.dot(body.getAngularVelocity()));
        }
}

// Into Bullet's world (or its pairs and bounds made fresh there), with gravity and waking.
void PhysicsWorld::enterWorld(Rigidbody& rb) {
    btRigidBody& body = *rb.body_;
    if (!rb.inWorld_) {
        int group = rb.isKinematic_ ? bt::kKinematic : bt::kDynamic;
        int mask = rb.isKinematic_ ? bt::kMaskKinematic : bt::kMaskDynamic;
        dynamics_->addRigidBody(&body, group, mask);
        rb.inWorld_ = true;
    } else {
        // Child indices may have moved: drop cached pairs (they come back within the step).
        broadphase_->getOverlappingPairCache()->cleanProxyFromPairs(body.getBroadphaseHandle(),
                                                                    dispatcher_.get());
        updateAabb(&body);
    }
    // Gravity is set per body, since setMassAndFlags tells Bullet not to apply the world's.
    body.setGravity(rb.useGravity_ && !rb.isKinematic_ ? bt::v(gravity_) : btVector3(0, 0, 0));
    // A body with wheels must stay awake because substep skips inactive ones. The forced call is
    // needed to leave this state again once the last wheel is gone: Bullet's ordinary setter
    // ignores changes to it.
    if (rb.isKinematic_ || !rb.wheels_.empty())
        body.forceActivationState(DISABLE_DEACTIVATION);
    else if (body.getActivationState() == DISABLE_DEACTIVATION)
        body.forceActivationState(ACTIVE_TAG);
    body.activate(true);
}

// Without this, a body asleep on something removed would stay hanging where it was. It scans all
// manifolds, so its cost grows with the contacts in the world, not with those of this object.
void PhysicsWorld::wakeTouching(btCollisionObject* o) {
    int n = dispatcher_->getNumManifolds();
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
        if (m->getBody0() == o || m->getBody1() == o) {
            const btCollisionObject* other = m->getBody0() == o ? m->getBody1() : m->getBody0();
            const_cast<btCollisionObject*>(other)->activate(true);
        }
    }
}

// Relies on children_ and the compound sharing indices. If the index fits no child, a body with a
// single collider still has a clear answer; with several, the result is null.
Collider* PhysicsWorld::colliderOf(const btCollisionObject* o, int childIndex) {
    if (!o) return nullptr;
    if (o->getUserIndex() == bt::kCollider) return static_cast<Collider*>(o->getUserPointer());
    if (o->getUserIndex() != bt::kBody) return nullptr;
    auto* rb = static_cast<Rigidbody*>(o->getUserPointer());
    if (childIndex >= 0 && static_cast<size_t>(childIndex) < rb->children_.size())
        return rb->children_[static_cast<size_t>(childIndex)];
    return rb->children_.size() == 1 ? rb->children_[0] : nullptr;
}

// For a collider with its own object, this is the body it follows, and null for plain scenery.
Rigidbody* PhysicsWorld::bodyOf(const btCollisionObject* o) {
    if (!o) return nullptr;
    if (o->getUserIndex() == bt::kBody) return static_cast<Rigidbody*>(o->getUserPointer());
    if (o->getUserIndex() == bt::kCollider)
        return static_cast<Collider*>(o->getUserPointer())->attached_;
    return nullptr;
}

}  // namespace hp
