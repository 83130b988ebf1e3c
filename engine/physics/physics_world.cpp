// The physics world's life and its step: transforms in, wheels, sub-steps, transforms out.
#include "engine/physics/physics_world.hpp"

#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/gameobject.hpp"
#include "engine/core/log.hpp"
#include "engine/physics/bullet_util.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/physics/wheel_collider.hpp"

namespace hp {

using phys::Pose;
using phys::poseUnder;

namespace {
// Bullet's island manager walks every object twice a step to number the ones in islands and to
// store the islands found, though scenery joins none (its tag is -1). This one walks only the
// objects that are not static, in the world's order, so the numbering, the islands, sleeping
// and the solver's order are Bullet's. After any change to the world's objects it takes
// Bullet's full walk once, which leaves the scenery marked as Bullet marks it.
class MoverIslands final : public btSimulationIslandManager {
  public:
    explicit MoverIslands(const bool& lean) : lean_(lean) {}
    void objectsChanged() { changed_ = true; }

    void updateActivationState(btCollisionWorld* world, btDispatcher* dispatcher) override {
        fullWalk_ = !lean_ || changed_;
        if (changed_) {
            movers_.clear();
            for (int i = 0; i < world->getNumCollisionObjects(); ++i)
                if (!world->getCollisionObjectArray()[i]->isStaticObject())
                    movers_.push_back(world->getCollisionObjectArray()[i]);
            changed_ = false;
        }
        if (fullWalk_) return btSimulationIslandManager::updateActivationState(world, dispatcher);
        int index = 0;
        for (btCollisionObject* o : movers_) {
            if (!o->isStaticOrKinematicObject()) o->setIslandTag(index++);
            o->setCompanionId(-1);
            o->setHitFraction(1);
        }
        initUnionFind(index);
        findUnions(dispatcher, world);
    }

    void storeIslandActivationState(btCollisionWorld* world) override {
        if (fullWalk_) return btSimulationIslandManager::storeIslandActivationState(world);
        btUnionFind& islands = getUnionFind();
        int index = 0;
        for (btCollisionObject* o : movers_) {
            if (o->isStaticOrKinematicObject()) {
                o->setIslandTag(-1);
                o->setCompanionId(-2);
                continue;
            }
            o->setIslandTag(islands.find(index));
            // Where the island's walk finds the object in the world's array.
            islands.getElement(index).m_sz = o->getWorldArrayIndex();
            o->setCompanionId(-1);
            ++index;
        }
    }

  private:
    const bool& lean_;
    std::vector<btCollisionObject*> movers_;
    bool changed_ = true, fullWalk_ = true;
};

// Static scenery and static triggers get their bounds refreshed when game code moves them
// (syncTransformsIn), so the per-step pass visits only what moves by itself.
//
// Bullet's per-step passes walk every object, scenery included, for the few that move; these
// walk only those, in the same order. An object keeps its kind while in the world: a body
// changes it by leaving and re-entering (rebuildBody), a collider by being rebuilt.
class DynamicsWorld final : public btDiscreteDynamicsWorld {
  public:
    DynamicsWorld(btCollisionDispatcher* dispatcher, btBroadphaseInterface* broadphase,
                  btConstraintSolver* solver, btCollisionConfiguration* config, const bool& lean,
                  const bool& leanIslands)
        : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, config),
          lean_(lean),
          islands_(leanIslands) {
        // The base made its own island manager; it is freed as the base would free it.
        m_islandManager->~btSimulationIslandManager();
        btAlignedFree(m_islandManager);
        m_islandManager = &islands_;
        m_ownsIslandManager = false;
    }
    void updateAabbs() override {
        if (!lean_) return btDiscreteDynamicsWorld::updateAabbs();
        for (btCollisionObject* o : movers())
            if (!o->isStaticObject() && o->isActive()) updateSingleAabb(o);
    }
    // Kinematic bodies work out their velocity from the last move; each on its own.
    void saveKinematicState(btScalar timeStep) override {
        if (!lean_) return btDiscreteDynamicsWorld::saveKinematicState(timeStep);
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
            btRigidBody* body = m_nonStaticRigidBodies[i];
            if (body->getActivationState() != ISLAND_SLEEPING && body->isKinematicObject())
                body->saveKinematicState(timeStep);
        }
    }
    // Without a CCD motion threshold Bullet's pass sweeps nothing and only resets hit
    // fractions; the poses it predicts for the sweep go unused.
    void createPredictiveContacts(btScalar timeStep) override {
        if (!lean_) return btDiscreteDynamicsWorld::createPredictiveContacts(timeStep);
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i)
            if (m_nonStaticRigidBodies[i]->getCcdSquareMotionThreshold() != 0) {
                btDiscreteDynamicsWorld::createPredictiveContacts(timeStep);
                return;
            }
        releasePredictiveContacts();
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i)
            m_nonStaticRigidBodies[i]->setHitFraction(1.f);
    }
    // Only bodies with a motion state have anything to write.
    void synchronizeMotionStates() override {
        if (m_synchronizeAllMotionStates || !lean_) {
            btDiscreteDynamicsWorld::synchronizeMotionStates();
            return;
        }
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
            btRigidBody* body = m_nonStaticRigidBodies[i];
            if (body->getMotionState() && body->isActive()) synchronizeSingleMotionState(body);
        }
    }
    // Bullet damps velocities by (1 - damping) to the power of the step. This world damps in its
    // own sub-step and leaves Bullet's at 0, where that factor is exactly 1 (its bodies are made
    // without Bullet's additional damping).
    void predictUnconstraintMotion(btScalar timeStep) override {
        if (!lean_) return btDiscreteDynamicsWorld::predictUnconstraintMotion(timeStep);
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
            btRigidBody* body = m_nonStaticRigidBodies[i];
            if (body->isStaticOrKinematicObject()) continue;
            if (body->getLinearDamping() != 0 || body->getAngularDamping() != 0)
                body->applyDamping(timeStep);
            body->predictIntegratedTransform(timeStep, body->getInterpolationWorldTransform());
        }
    }
    void addCollisionObject(btCollisionObject* o, int group, int mask) override {
        moversStale_ = true;
        islands_.objectsChanged();
        btDiscreteDynamicsWorld::addCollisionObject(o, group, mask);
    }
    void removeRigidBody(btRigidBody* body) override {
        moversStale_ = true;
        islands_.objectsChanged();
        btDiscreteDynamicsWorld::removeRigidBody(body);
    }
    void removeCollisionObject(btCollisionObject* o) override {
        moversStale_ = true;
        islands_.objectsChanged();
        btDiscreteDynamicsWorld::removeCollisionObject(o);
    }

  private:
    // The objects that are not static, in the world's order (a removal moves the last object
    // into the hole, so the list is made again after any change).
    const std::vector<btCollisionObject*>& movers() {
        if (moversStale_) {
            movers_.clear();
            for (int i = 0; i < m_collisionObjects.size(); ++i)
                if (!m_collisionObjects[i]->isStaticObject())
                    movers_.push_back(m_collisionObjects[i]);
            moversStale_ = false;
        }
        return movers_;
    }

    const bool& lean_;
    MoverIslands islands_;
    std::vector<btCollisionObject*> movers_;
    bool moversStale_ = true;
};
}  // namespace

PhysicsWorld::PhysicsWorld(World& world) : world_(world) {
    makeBulletWorld();
}

void PhysicsWorld::sceneStarting(Scene&) {
    // Bullet's broadphase and solver keep state between bodies (tree stages, pair order): a
    // level starts from a fresh world, so it plays the same whatever was played before it.
    if (dynamics_->getNumCollisionObjects() == 0) makeBulletWorld();
}

void PhysicsWorld::makeBulletWorld() {
    dynamics_.reset();
    // Bullet clears every block it allocates, and its default pools hold thousands of contact
    // manifolds and pair algorithms where a level has a handful at once; past its pools it
    // allocates one at a time.
    btDefaultCollisionConstructionInfo pools;
    pools.m_defaultMaxPersistentManifoldPoolSize = 128;
    pools.m_defaultMaxCollisionAlgorithmPoolSize = 128;
    config_ = std::make_unique<btDefaultCollisionConfiguration>(pools);
    dispatcher_ = std::make_unique<btCollisionDispatcher>(config_.get());
    broadphase_ = std::make_unique<btDbvtBroadphase>();
    solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
    dynamics_ = std::make_unique<DynamicsWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(),
                                                config_.get(), leanWorldPasses, leanIslands);
    dynamics_->setGravity(bt::v(gravity_));
    empty_ = std::make_unique<btEmptyShape>();
}

PhysicsWorld::~PhysicsWorld() {
    // Components normally leave before the world; cut any that did not.
    for (Collider* c : colliders_) {
        if (!c) continue;
        if (c->object_) dynamics_->removeCollisionObject(c->object_.get());
        c->object_.reset();
        c->physics_ = nullptr;
        c->body_ = c->attached_ = nullptr;
    }
    for (Rigidbody* rb : bodies_) {
        if (rb->inWorld_) dynamics_->removeRigidBody(rb->body_.get());
        rb->body_.reset();
        rb->compound_.reset();
        rb->physics_ = nullptr;
        rb->inWorld_ = false;
    }
}

void PhysicsWorld::setGravity(const Vec3& g) {
    if (!bt::finite(g)) return;
    gravity_ = g;
    dynamics_->setGravity(bt::v(g));
    for (Rigidbody* rb : bodies_) bodyChanged(*rb);
}

// --- the step ---

int PhysicsWorld::chooseSubsteps(float dt) const {
    if (substeps > 0) return std::min(substeps, 16);
    float worst = 0;
    for (const Rigidbody* rb : bodies_) {
        if (rb->wheels_.empty() || rb->isKinematic_) continue;
        float share = rb->mass_ / float(rb->wheels_.size());
        for (const WheelCollider* w : rb->wheels_)
            worst = std::max(worst, std::sqrt(w->settings_.suspensionSpring.spring / share) * dt);
    }
    // Explicit springs stay accurate while omega * h stays below about a half.
    return std::clamp(static_cast<int>(std::ceil(worst / 0.5f)), 1, 4);
}

void PhysicsWorld::fixedStep(float dt) {
    if (!(dt > 0)) return;
    sync();
    syncTransformsIn();
    castWheelRays();
    const int n = chooseSubsteps(dt);
    lastSubsteps_ = n;
    const float h = dt / float(n);
    for (int i = 0; i < n; ++i) substep(h, i, n);
    for (Rigidbody* rb : bodies_) {
        rb->force_ = rb->torque_ = rb->angularAccel_ = Vec3(0);
    }
    syncTransformsOut();
    updateContacts();
}

void PhysicsWorld::syncTransformsIn() {
    for (Rigidbody* rb : bodies_) {
        if (!rb->inWorld_) continue;
        btRigidBody& body = *rb->body_;
        Transform& t = rb->transform();
        Vec3 pos = t.position();
        Quat rot = t.rotation();
        Vec3 comOffset = rb->comApplied_ * rb->scaleApplied_;
        if (rb->isKinematic_) {
            // A moved transform teleports it; MovePosition / MoveRotation sweep it through
            // the step, so what it pushes sees its velocity.
            if (pos != rb->syncedPos_ || rot != rb->syncedRot_) {
                btTransform tf = bt::pose(pos + rot * comOffset, rot);
                body.setWorldTransform(tf);
                body.setInterpolationWorldTransform(tf);
                updateAabb(&body);
                rb->syncedPos_ = pos;
                rb->syncedRot_ = rot;
            }
            rb->kinFromPos_ = pos;
            rb->kinFromRot_ = rot;
            rb->kinToPos_ = rb->hasMovePos_ ? rb->movePos_ : pos;
            rb->kinToRot_ = rb->hasMoveRot_ ? rb->moveRot_ : rot;
        } else {
            bool moved = pos != rb->syncedPos_ || rot != rb->syncedRot_;
            if (rb->hasMovePos_) pos = rb->movePos_, moved = true;
            if (rb->hasMoveRot_) rot = rb->moveRot_, moved = true;
            if (moved) {
                // Game code moved it: teleport, keeping its velocity.
                btTransform tf = bt::pose(pos + rot * comOffset, rot);
                body.setWorldTransform(tf);
                body.setInterpolationWorldTransform(tf);
                body.updateInertiaTensor();
                updateAabb(&body);
                body.activate(true);
                rb->syncedPos_ = pos;
                rb->syncedRot_ = rot;
            }
        }
        rb->hasMovePos_ = rb->hasMoveRot_ = false;
        // Child colliders moved by game code relative to their body (spinning wheel models):
        // their place in the compound follows; a change of scale rebuilds the body.
        bool childMoved = false;
        for (size_t i = 0; i < rb->children_.size() && !rb->rebuild_; ++i) {
            Collider* c = rb->children_[i];
            if (&c->gameObject() == &rb->gameObject()) continue;
            Pose p = poseUnder(c->gameObject(), rb->gameObject());
            auto& known = rb->childPoses_[i];
            if (p.pos == known.pos && p.rot == known.rot) continue;
            known = {p.pos, p.rot};
            Vec3 scale;
            Pose world = phys::shapePose(*c, c->center_, c->shapeOffset(), scale);
            if (scale != c->shapeScale_) {
                rb->rebuild_ = true;
                break;
            }
            btTransform rel = body.getWorldTransform().inverse() * bt::pose(world.pos, world.rot);
            rb->compound_->updateChildTransform(static_cast<int>(i), rel, false);
            childMoved = true;
        }
        if (childMoved && !rb->rebuild_) {
            rb->compound_->recalculateLocalAabb();
            updateAabb(&body);
        }
        if (rb->rebuild_) {
            rb->pending_ = false;
            rebuildBody(*rb);
        }
    }
    followOwnObjects();
    sync();
}

void PhysicsWorld::followOwnObjects() {
    // Static colliders and triggers follow their transforms: the riding ones, and those whose
    // transform moved, in registration order.
    toFollow_.assign(followers_.begin(), followers_.end());
    std::vector<Transform*>& moved = world_.movedTransforms();
    for (Transform* t : moved) {
        // Only a watched transform is read: the others may be gone.
        auto [from, to] = watched_.equal_range(t);
        if (from != to) t->unlisted();
        for (auto it = from; it != to; ++it) toFollow_.push_back(it->second);
    }
    moved.clear();
    std::sort(toFollow_.begin(), toFollow_.end(), [](const Collider* a, const Collider* b) {
        return a->registeredAt_ < b->registeredAt_;
    });
    toFollow_.erase(std::unique(toFollow_.begin(), toFollow_.end()), toFollow_.end());
    for (Collider* c : toFollow_) {
        const Transform& t = c->transform();
        // Nothing on the way to the scene root moved: the pose read last time still holds.
        if (!c->follows_ && t.staleCount() == c->syncedStale_) continue;
        // A trigger whose body has left stays put like scenery until it is resolved again.
        const bool rides = c->follows_ && c->attached_ && c->attached_->inWorld_;
        if (!rides && t.staleCount() == c->syncedStale_) continue;
        Vec3 pos = t.position();
        Quat rot = t.rotation();
        if (rides) {
            // Triggers on a body ride with it.
        } else if (pos == c->syncedPos_ && rot == c->syncedRot_) {
            c->syncedStale_ = t.staleCount();
            continue;
        }
        Vec3 scale = t.lossyScale();
        if (scale != c->syncedScale_) {
            c->shapeDirty_ = true;
            colliderChanged(*c);
            continue;
        }
        c->syncedPos_ = pos;
        c->syncedRot_ = rot;
        c->syncedStale_ = t.staleCount();
        Vec3 at = pos + rot * ((c->center_ + c->shapeOffset()) * scale);
        c->object_->setWorldTransform(bt::pose(at, rot));
        updateAabb(c->object_.get());
    }
}

void PhysicsWorld::substep(float h, int index, int count) {
    const float along = float(index + 1) / float(count);
    for (Rigidbody* rb : bodies_) {
        if (!rb->inWorld_) continue;
        btRigidBody& body = *rb->body_;
        rb->groundedWheels_ = 0;
        if (rb->isKinematic_) {
            Vec3 comOffset = rb->comApplied_ * rb->scaleApplied_;
            Vec3 p = glm::mix(rb->kinFromPos_, rb->kinToPos_, along);
            Quat r = glm::slerp(rb->kinFromRot_, rb->kinToRot_, along);
            body.setWorldTransform(bt::pose(p + r * comOffset, r));
            continue;
        }
        if (!body.isActive()) continue;
        btVector3 v = body.getLinearVelocity() / (1 + rb->drag_ * h);
        btVector3 w = body.getAngularVelocity() / (1 + rb->angularDrag_ * h);
        btVector3 dw = bt::v(rb->angularAccel_) * h;
        for (int a = 0; a < 3; ++a)
            if (rb->freeze_[a]) {
                btVector3 axis = body.getWorldTransform().getBasis().getColumn(a);
                dw -= axis * axis.dot(dw);
                w -= axis * axis.dot(w);
            }
        w += dw;
        float wl = float(w.length());
        if (wl > rb->maxAngularVelocity_ && wl > 0) w *= rb->maxAngularVelocity_ / wl;
        body.setLinearVelocity(v);
        body.setAngularVelocity(w);
        if (rb->force_ != Vec3(0)) body.applyCentralForce(bt::v(rb->force_));
        if (rb->torque_ != Vec3(0)) body.applyTorque(bt::v(rb->torque_));
    }
    // Dynamic bodies still stand where the ray casts took their frames before the first
    // sub-step; kinematic ones were just placed along their move.
    takeWheelFrames(index == 0);
    for (WheelCollider* wc : wheels_) wc->substepGeometry();
    for (WheelCollider* wc : wheels_) wc->substepForces(h, gravity_);
    for (Rigidbody* rb : bodies_) {
        if (!rb->inWorld_) continue;
        rb->preVel_ = bt::v(rb->body_->getLinearVelocity());
        rb->preAngVel_ = bt::v(rb->body_->getAngularVelocity());
    }
    dynamics_->stepSimulation(h, 0, h);
}

void PhysicsWorld::updateAabb(btCollisionObject* o) {
    dynamics_->updateSingleAabb(o);
}

void PhysicsWorld::takeWheelFrames(bool kinematicOnly) {
    for (Rigidbody* rb : bodies_) {
        if (!rb->inWorld_ || rb->wheels_.empty() || (kinematicOnly && !rb->isKinematic_)) continue;
        const btTransform& tf = rb->body_->getCenterOfMassTransform();
        rb->comPos_ = bt::v(tf.getOrigin());
        rb->comRot_ = glm::normalize(bt::q(tf.getRotation()));
    }
}

namespace {

bool samePose(const Transform& t, const Vec3& pos, const Quat& rot) {
    constexpr float eps = 1e-5f;
    const Vec3 dp = t.position() - pos;
    const Quat r = t.rotation();
    return glm::dot(dp, dp) <= eps * eps && std::abs(std::abs(glm::dot(r, rot)) - 1) <= eps;
}

}  // namespace

void PhysicsWorld::beforeFixedSteps() {
    for (Rigidbody* rb : bodies_) {
        if (!rb->drawn_) continue;
        rb->drawn_ = false;
        Transform& t = rb->transform();
        // Moved by game code since it was drawn: that pose stands.
        if (!samePose(t, rb->drawnPos_, rb->drawnRot_)) continue;
        t.setPosition(rb->syncedPos_);
        t.setRotation(rb->syncedRot_);
    }
}

void PhysicsWorld::fixedStepsDone(float between) {
    if (!interpolates_) return;
    for (Rigidbody* rb : bodies_) {
        if (!rb->inWorld_ || rb->isKinematic_ || !rb->stepped_) continue;
        Transform& t = rb->transform();
        if (!samePose(t, rb->syncedPos_, rb->syncedRot_)) continue;
        if (rb->prevPos_ == rb->syncedPos_ && rb->prevRot_ == rb->syncedRot_) continue;
        rb->drawnPos_ = glm::mix(rb->prevPos_, rb->syncedPos_, between);
        rb->drawnRot_ = glm::slerp(rb->prevRot_, rb->syncedRot_, between);
        t.setPosition(rb->drawnPos_);
        t.setRotation(rb->drawnRot_);
        rb->drawn_ = true;
    }
}

void PhysicsWorld::syncTransformsOut() {
    for (Rigidbody* rb : bodies_) {
        if (!rb->inWorld_) continue;
        Transform& t = rb->transform();
        // Where this step started from, for drawing between it and the next.
        rb->prevPos_ = rb->syncedPos_;
        rb->prevRot_ = rb->syncedRot_;
        rb->stepped_ = true;
        if (rb->isKinematic_) {
            if (rb->kinToPos_ != rb->syncedPos_ || rb->kinToRot_ != rb->syncedRot_) {
                t.setPosition(rb->kinToPos_);
                t.setRotation(rb->kinToRot_);
            }
        } else {
            const btRigidBody& body = *rb->body_;
            if (!body.isActive()) continue;
            const btTransform& tf = body.getWorldTransform();
            Quat rot = glm::normalize(bt::q(tf.getRotation()));
            Vec3 pos = bt::v(tf.getOrigin()) - rot * (rb->comApplied_ * rb->scaleApplied_);
            if (!bt::finite(pos) || !bt::finite(rot)) continue;
            t.setPosition(pos);
            t.setRotation(rot);
        }
        if (!t.parent()) {
            rb->syncedPos_ = t.localPosition();
            rb->syncedRot_ = t.localRotation();
        } else {
            rb->syncedPos_ = t.position();
            rb->syncedRot_ = t.rotation();
        }
    }
    for (WheelCollider* w : wheels_) w->finishStep();
}

}  // namespace hp
