/*
 * Keeps a rigid body's settings, motion and pending forces, and mirrors them into a Bullet body
 * while one exists. Setters refuse non-finite values, store the accepted ones, and where Bullet
 * must be set up anew raise rebuild_ or readd_ before calling bodyChanged on the physics world.
 * Velocities go to Bullet at once, and are held in velocity_ and angularVelocity_ when there is no
 * body. Continuous forces only add up in force_, torque_ and angularAccel_, while impulses and
 * velocity changes pass through the velocity setters. Kinematic bodies ignore both velocities and
 * forces.
 */
#include "engine/physics/rigidbody.hpp"

#include <cmath>

#include "engine/core/gameobject.hpp"
#include "engine/core/log.hpp"
#include "engine/physics/bullet_util.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/reflect/registry.hpp"

namespace hp {

Rigidbody::Rigidbody() = default;

Rigidbody::~Rigidbody() {
    if (physics_) physics_->removeBody(*this);
}

void Rigidbody::onEnable() {
    PhysicsWorld::of(world()).addBody(*this);
}

void Rigidbody::onDisable() {
    if (physics_) physics_->removeBody(*this);
}

void Rigidbody::setMass(float kg) {
    // Zero has to be kept out because AddForce and, without a body, AddTorque divide by mass_.
    if (!(std::isfinite(kg) && kg > 0)) {
        log::warn("physics: {}.mass: {} refused (must be above 0); kept {}", describe(), kg, mass_);
        return;
    }
    mass_ = kg;
    // Raised before bodyChanged, so the world finds it set; with no world it simply stays raised.
    rebuild_ = true;
    if (physics_) physics_->bodyChanged(*this);
}

void Rigidbody::setDrag(float d) {
    if (!(std::isfinite(d) && d >= 0)) {
        log::warn("physics: {}.drag: {} refused (must be 0 or more); kept {}", describe(), d,
                  drag_);
        return;
    }
    // Stored without a flag or a bodyChanged call, so a new drag neither rebuilds nor wakes the
    // body.
    drag_ = d;
}

void Rigidbody::setAngularDrag(float d) {
    if (!(std::isfinite(d) && d >= 0)) {
        log::warn("physics: {}.angularDrag: {} refused (must be 0 or more); kept {}", describe(), d,
                  angularDrag_);
        return;
    }
    angularDrag_ = d;
}

void Rigidbody::setMaxAngularVelocity(float w) {
    if (!(std::isfinite(w) && w >= 0)) {
        log::warn("physics: {}.maxAngularVelocity: {} refused; kept {}", describe(), w,
                  maxAngularVelocity_);
        return;
    }
    maxAngularVelocity_ = w;
}

void Rigidbody::setUseGravity(bool g) {
    if (g == useGravity_) return;
    useGravity_ = g;
    if (physics_) physics_->bodyChanged(*this);
}

void Rigidbody::setIsKinematic(bool k) {
    if (k == isKinematic_) return;
    isKinematic_ = k;
    readd_ = true;
    // Move targets asked for under the old mode are dropped, whichever way the switch goes.
    hasMovePos_ = hasMoveRot_ = false;
    if (!k) {
        // A body leaving kinematic mode starts from rest. Both copies are cleared: velocity()
        // reads Bullet's when there is a body and velocity_ when there is none.
        velocity_ = angularVelocity_ = Vec3(0);
        if (body_) {
            body_->setLinearVelocity(btVector3(0, 0, 0));
            body_->setAngularVelocity(btVector3(0, 0, 0));
        }
    }
    if (physics_) physics_->bodyChanged(*this);
}

Vec3 Rigidbody::centerOfMass() const {
    return comExplicit_ ? com_ : comApplied_;
}

void Rigidbody::setCenterOfMass(const Vec3& local) {
    if (!bt::finite(local)) {
        log::warn("physics: {}.centerOfMass: not finite; kept the old value", describe());
        return;
    }
    // Only an explicit centre can be skipped as unchanged. While the centre is automatic, setting
    // the very same value still has to pin it.
    if (comExplicit_ && local == com_) return;
    comExplicit_ = true;
    com_ = local;
    rebuild_ = true;
    if (physics_) physics_->bodyChanged(*this);
}

void Rigidbody::resetCenterOfMass() {
    comExplicit_ = false;
    rebuild_ = true;
    if (physics_) physics_->bodyChanged(*this);
}

// Turning automatic off pins the centre in use: centerOfMass() still returns comApplied_, say (0,
// 0.5, 0), and that becomes the explicit com_. If the centre was explicit already, it gets its own
// com_ back and nothing is rebuilt.
void Rigidbody::setAutomaticCenterOfMass(bool a) {
    if (a)
        resetCenterOfMass();
    else
        setCenterOfMass(centerOfMass());
}

Vec3 Rigidbody::worldCenterOfMass() const {
    if (body_) return bt::v(body_->getCenterOfMassPosition());
    return transform().transformPoint(centerOfMass());
}

// axis indexes freeze_ directly, so the caller must keep it within the array.
void Rigidbody::setFreeze(int axis, bool f) {
    if (freeze_[axis] == f) return;
    freeze_[axis] = f;
    rebuild_ = true;
    if (physics_) physics_->bodyChanged(*this);
}

// --- state ---

Vec3 Rigidbody::velocity() const {
    // Without a body a kinematic one reports zero, since velocity_ may still hold a value from
    // before it became kinematic.
    if (isKinematic_) return body_ ? bt::v(body_->getLinearVelocity()) : Vec3(0);
    return body_ ? bt::v(body_->getLinearVelocity()) : velocity_;
}

void Rigidbody::setVelocity(const Vec3& v) {
    if (!bt::finite(v)) {
        log::warn("physics: {}.velocity: not finite; ignored", describe());
        return;
    }
    if (isKinematic_) return;
    velocity_ = v;
    if (body_) {
        body_->setLinearVelocity(bt::v(v));
        // A sleeping body is not moved by Bullet, so without this the new velocity would have no
        // effect until something else woke it.
        body_->activate(true);
    }
}

Vec3 Rigidbody::angularVelocity() const {
    return body_ ? bt::v(body_->getAngularVelocity()) : angularVelocity_;
}

void Rigidbody::setAngularVelocity(const Vec3& w) {
    if (!bt::finite(w)) {
        log::warn("physics: {}.angularVelocity: not finite; ignored", describe());
        return;
    }
    if (isKinematic_) return;
    angularVelocity_ = w;
    if (body_) {
        body_->setAngularVelocity(bt::v(w));
        body_->activate(true);
    }
}

// Linear velocity plus spin cross offset from the centre of mass: moving at (3, 0, 0) and spinning
// at (0, 2, 0), a point 1 along x from the centre moves at (3, 0, -2). Bullet's "local point" is
// that same offset in world axes, not a point in the body's frame.
Vec3 Rigidbody::GetPointVelocity(const Vec3& worldPoint) const {
    if (!body_) return velocity_ + glm::cross(angularVelocity_, worldPoint - worldCenterOfMass());
    btVector3 rel = bt::v(worldPoint) - body_->getCenterOfMassPosition();
    return bt::v(body_->getVelocityInLocalPoint(rel));
}

Vec3 Rigidbody::position() const {
    // Once there is a body, the pose last synced is reported, so a transform moved since then does
    // not show here yet.
    if (!body_) return transform().position();
    return syncedPos_;
}

Quat Rigidbody::rotation() const {
    if (!body_) return transform().rotation();
    return syncedRot_;
}

bool Rigidbody::isSleeping() const {
    // A body that merely wants to deactivate still counts as awake, and so does one with no Bullet
    // body.
    return body_ && body_->getActivationState() == ISLAND_SLEEPING;
}

void Rigidbody::WakeUp() {
    if (body_) body_->activate(true);
}

// --- forces ---

void Rigidbody::AddForce(const Vec3& f, ForceMode mode) {
    if (!bt::finite(f)) {
        log::warn("physics: {}.AddForce: not finite; ignored", describe());
        return;
    }
    if (isKinematic_) return;
    // With mass 2 and f = (10, 0, 0), Force queues 10 and Acceleration 20, while Impulse raises
    // the velocity by 5 and VelocityChange by 10. The last two show in velocity() straight away.
    switch (mode) {
        case ForceMode::Force:
            force_ += f;
            break;
        case ForceMode::Acceleration:
            force_ += f * mass_;
            break;
        case ForceMode::Impulse:
            setVelocity(velocity() + f / mass_);
            break;
        case ForceMode::VelocityChange:
            setVelocity(velocity() + f);
            break;
    }
    if (body_) body_->activate(true);
}

void Rigidbody::AddRelativeForce(const Vec3& f, ForceMode mode) {
    AddForce(rotation() * f, mode);
}

void Rigidbody::AddForceAtPosition(const Vec3& f, const Vec3& p, ForceMode mode) {
    if (!bt::finite(f) || !bt::finite(p)) {
        log::warn("physics: {}.AddForceAtPosition: not finite; ignored", describe());
        return;
    }
    // The lever arm runs from the centre of mass: 2 along x with a force of 10 along y gives a
    // torque of 20 about z. Finite inputs can still overflow here; the short path is then skipped,
    // and AddTorque refuses the torque while AddForce still takes the force.
    const Vec3 t = glm::cross(p - worldCenterOfMass(), f);
    // The common cases (a car's anti-roll bars, four a step) in one go: nothing on a kinematic
    // body, else what AddForce and AddTorque would add, the body woken once.
    if (bt::finite(t) && (isKinematic_ || mode == ForceMode::Force)) {
        if (isKinematic_) return;
        force_ += f;
        torque_ += t;
        if (body_) body_->activate(true);
        return;
    }
    AddForce(f, mode);
    AddTorque(t, mode);
}

void Rigidbody::AddTorque(const Vec3& t, ForceMode mode) {
    if (!bt::finite(t)) {
        log::warn("physics: {}.AddTorque: not finite; ignored", describe());
        return;
    }
    if (isKinematic_) return;
    switch (mode) {
        case ForceMode::Force:
            torque_ += t;
            break;
        case ForceMode::Acceleration:
            // Kept apart from torque_ because it is an acceleration, not yet scaled by any
            // inertia.
            angularAccel_ += t;
            break;
        case ForceMode::Impulse:
            // The world-space inverse inertia turns the impulse into a change of spin. Without a
            // body there is no tensor, so mass_ stands in for it.
            if (body_)
                setAngularVelocity(angularVelocity() +
                                   bt::v(body_->getInvInertiaTensorWorld() * bt::v(t)));
            else
                angularVelocity_ += t / mass_;
            break;
        case ForceMode::VelocityChange:
            setAngularVelocity(angularVelocity() + t);
            break;
    }
    if (body_) body_->activate(true);
}

void Rigidbody::AddRelativeTorque(const Vec3& t, ForceMode mode) {
    AddTorque(rotation() * t, mode);
}

void Rigidbody::MovePosition(const Vec3& p) {
    if (!bt::finite(p)) {
        log::warn("physics: {}.MovePosition: not finite; ignored", describe());
        return;
    }
    // Only records the target, so position() does not change here and a later call replaces an
    // earlier one.
    hasMovePos_ = true;
    movePos_ = p;
}

void Rigidbody::MoveRotation(const Quat& r) {
    // A quaternion of nearly zero length has no direction, and normalizing it would divide by
    // almost nothing.
    if (!bt::finite(r) || glm::length(r) < 1e-6f) {
        log::warn("physics: {}.MoveRotation: not a rotation; ignored", describe());
        return;
    }
    hasMoveRot_ = true;
    moveRot_ = glm::normalize(r);
}

}  // namespace hp

using hp::Rigidbody;

// The velocities come after isKinematic for a reason when set in this order: leaving kinematic
// mode zeroes them, and their setters do nothing while it is on.
HP_REGISTER(Rigidbody)
    .property("mass", &Rigidbody::mass, &Rigidbody::setMass)
    .property("drag", &Rigidbody::drag, &Rigidbody::setDrag)
    .property("angularDrag", &Rigidbody::angularDrag, &Rigidbody::setAngularDrag)
    .property("useGravity", &Rigidbody::useGravity, &Rigidbody::setUseGravity)
    .property("isKinematic", &Rigidbody::isKinematic, &Rigidbody::setIsKinematic)
    .property("centerOfMass", &Rigidbody::centerOfMass, &Rigidbody::setCenterOfMass)
    // After centerOfMass, so a scene file that keeps it automatic stays so.
    .property("automaticCenterOfMass", &Rigidbody::automaticCenterOfMass,
              &Rigidbody::setAutomaticCenterOfMass)
    .property("freezeRotationX", &Rigidbody::freezeRotationX, &Rigidbody::setFreezeRotationX)
    .property("freezeRotationY", &Rigidbody::freezeRotationY, &Rigidbody::setFreezeRotationY)
    .property("freezeRotationZ", &Rigidbody::freezeRotationZ, &Rigidbody::setFreezeRotationZ)
    .property("maxAngularVelocity", &Rigidbody::maxAngularVelocity,
              &Rigidbody::setMaxAngularVelocity)
    .property("velocity", &Rigidbody::velocity, &Rigidbody::setVelocity)
    .property("angularVelocity", &Rigidbody::angularVelocity, &Rigidbody::setAngularVelocity)
    .op("WakeUp", &Rigidbody::WakeUp)
    .op("ResetCenterOfMass", &Rigidbody::resetCenterOfMass);
