#pragma once
// The physics world: one per World (`PhysicsWorld::of(world)`), stepped after every fixed
// update. Bullet does the dynamics and collision detection; this layer keeps Bullet's objects
// in step with the components and the transforms, drives the wheels and raises contacts.
//
// One physics step (World's fixed step, 0.02 s by default):
//   bring in pending bodies and colliders → transforms moved by game code teleport their
//   bodies; static colliders and triggers follow their transforms → wheels cast their rays →
//   sub-steps (forces, wheels, Bullet) → body poses written to transforms → contacts diffed
//   and delivered.
#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "engine/core/world.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/contacts.hpp"
#include "engine/physics/raycast.hpp"

class btBroadphaseInterface;
class btCollisionConfiguration;
class btCollisionDispatcher;
class btCollisionObject;
class btConstraintSolver;
class btEmptyShape;
class btDiscreteDynamicsWorld;
class btTransform;
class btVector3;

namespace hp {

class Collider;
class Rigidbody;
class WheelCollider;

class PhysicsWorld final : public System {
  public:
    explicit PhysicsWorld(World& world);
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    static PhysicsWorld& of(World& w) { return w.system<PhysicsWorld>(); }

    void fixedStep(float dt) override;
    void sceneStarting(Scene& scene) override;

    // Drawing between steps (the window): moving bodies' objects stand at the pose between
    // their last two steps that the frame's time falls on, so motion advances every frame
    // though steps come at another rate; the cameras that follow them follow that pose. Each
    // step starts from the stepped pose again, so what the physics does is the same either
    // way. A pose set by game code in between wins and is not interpolated. Off headless.
    void setInterpolation(bool on) { interpolates_ = on; }
    bool interpolates() const { return interpolates_; }
    void beforeFixedSteps() override;
    void fixedStepsDone(float between) override;

    Vec3 gravity() const { return gravity_; }
    void setGravity(const Vec3& g);
    // Sub-steps per physics step; 0 (default) picks 1..4 from the stiffest wheel suspension.
    int substeps = 0;
    int lastSubsteps() const { return lastSubsteps_; }
    // The wheels of one body take their ray's candidates from one broadphase box query per
    // step, then test each ray exactly against those; false sends every wheel ray through the
    // broadphase on its own. Both find the same hits.
    bool gatherWheelCandidates = true;
    // The step's passes over Bullet's objects (bounds, kinematic state, predictive contacts,
    // motion states, integration) visit only what can move; false runs Bullet's own passes,
    // the scenery put to sleep as it is made so that they skip its bounds. Same motion.
    bool leanWorldPasses = true;
    // The step's island manager numbers and stores the islands of only what is not static
    // (the scenery joins no island); false uses Bullet's, which walks every object twice a
    // step. Same islands, sleeping and solver order.
    bool leanIslands = true;
    // A tagged ray is not cast when no collider carrying the tag has broadphase bounds within
    // the ray's box (the ray walk culls by those bounds, so it could not end on one); false
    // casts every tagged ray. Same answers.
    bool cullTaggedRays = true;

    // Closest hit along the ray within maxDistance, among colliders whose object's layer is in
    // layerMask. Rays that start inside a collider do not hit it.
    bool raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit,
                 float maxDistance = std::numeric_limits<float>::infinity(),
                 int32_t layerMask = kDefaultRaycastLayers,
                 QueryTriggers triggers = QueryTriggers::collide);
    bool raycast(const Vec3& origin, const Vec3& direction,
                 float maxDistance = std::numeric_limits<float>::infinity(),
                 int32_t layerMask = kDefaultRaycastLayers,
                 QueryTriggers triggers = QueryTriggers::collide);
    // raycast for callers that act only on a hit tagged `tag`: true when the closest hit's
    // collider carries it. When nothing the ray can reach carries it, the exact tests are
    // skipped.
    bool raycastTagged(const Vec3& origin, const Vec3& direction, std::string_view tag,
                       RaycastHit& hit, float maxDistance,
                       int32_t layerMask = kDefaultRaycastLayers,
                       QueryTriggers triggers = QueryTriggers::collide);

    // Whether a collider carrying `tag` may lie within lo..hi (its broadphase bounds meet the
    // box; always true while cullTaggedRays is off). When not, no tagged ray inside the box
    // can answer true: a caller with many such rays asks once.
    bool taggedWithin(std::string_view tag, const Vec3& lo, const Vec3& hi);

    // Brings added, removed and changed bodies and colliders into Bullet now (each step and
    // each query does this first).
    void sync();

    // What touches (or, for a trigger pair, overlaps) a collider on `root` or below it, as of
    // the last step: one entry per pair with a collider outside that hierarchy. Contacts are
    // raised per collider pair; a game rule about a whole vehicle asks here.
    struct Touch {
        Ref<Collider> own, other;
        bool trigger = false;
    };
    std::vector<Touch> touchesBelow(const GameObject& root) const;
    // Whether two colliders come within `distance` of each other (for a collider on a body,
    // the body's whole shape counts), as they stand after the last step.
    bool within(const Collider& a, const Collider& b, float distance);

    World& world() const { return world_; }
    size_t bodyCount() const { return bodies_.size(); }

    // --- used by the components ---
    void addBody(Rigidbody& rb);
    void removeBody(Rigidbody& rb);
    void bodyChanged(Rigidbody& rb);
    void addCollider(Collider& c);
    void removeCollider(Collider& c);
    void colliderChanged(Collider& c);
    // Bullet's world. Objects must move through their transforms, not through it: the
    // components keep Bullet's objects in step with themselves only on their own paths.
    btDiscreteDynamicsWorld& bullet() { return *dynamics_; }
    // Closest non-excluded hit from `from` to `to`; `fraction` of the way.
    bool castRay(const Vec3& from, const Vec3& to, int32_t layerMask, bool triggers,
                 const btCollisionObject* exclude, Collider*& collider, Vec3& point, Vec3& normal,
                 float& fraction);
    // The collider a Bullet object (and compound child index) stands for.
    static Collider* colliderOf(const btCollisionObject* o, int childIndex);
    // Body of a Bullet object, or null.
    static Rigidbody* bodyOf(const btCollisionObject* o);
    // One object a box query found, with its broadphase bounds (a ray whose box misses them
    // cannot meet its shape).
    struct RayCandidate {
        btCollisionObject* object;
        Vec3 lo, hi;
        // Whether this box meets lo..hi (NaN meets everything, as in the broadphase walk).
        bool touches(const Vec3& l, const Vec3& h) const {
            return !(h.x < lo.x || h.y < lo.y || h.z < lo.z || l.x > hi.x || l.y > hi.y ||
                     l.z > hi.z);
        }
    };

  private:
    void makeBulletWorld();
    struct Pair {
        Ref<Collider> a, b;
        bool trigger = false;
        uint32_t seen = 0;
    };
    struct Event {
        enum Kind { triggerEnter, triggerExit, collisionEnter } kind = triggerEnter;
        Ref<Collider> a, b;
        Vec3 point{0, 0, 0}, normal{0, 1, 0};  // normal from b towards a
        Vec3 relVel{0, 0, 0};                  // a's velocity minus b's at the point
        int count = 0;
    };

    void resolve(Collider& c);
    void detach(Collider& c);
    void attachOwnObject(Collider& c, Rigidbody* follow);
    void rebuildBody(Rigidbody& rb);
    // rebuildBody's parts.
    Vec3 buildCompound(Rigidbody& rb, const btTransform& objTf, const Vec3& objScale);
    void setMassAndFlags(Rigidbody& rb, bool hasShapes);
    void placeBody(Rigidbody& rb, const btTransform& bodyTf, const btVector3& v,
                   const btVector3& w);
    void enterWorld(Rigidbody& rb);
    void createBody(Rigidbody& rb);
    void addToBullet(Rigidbody& rb);
    void removeFromBullet(Rigidbody& rb);
    void wakeTouching(btCollisionObject* o);
    bool ensureShape(Collider& c, const Vec3& scale);
    void markSubtree(GameObject& o);
    Rigidbody* findBody(const Collider& c) const;

    void updateAabb(btCollisionObject* o);
    // Every object whose broadphase box touches lo..hi, in the order Bullet's box query reports
    // them, but the excluded one, unmanaged objects and (unless asked) triggers.
    void boxCandidates(const Vec3& lo, const Vec3& hi, const btCollisionObject* exclude,
                       bool triggers, std::vector<RayCandidate>& out);

    bool interpolates_ = false;
    void syncTransformsIn();
    // Static colliders and triggers take their transforms' poses (part of syncTransformsIn).
    void followOwnObjects();
    void syncTransformsOut();
    void castWheelRays();
    // raycast, and with a tag, raycastTagged.
    bool raycastWith(const Vec3& origin, const Vec3& direction, RaycastHit& hit, float maxDistance,
                     int32_t layerMask, QueryTriggers triggers,
                     std::optional<std::string_view> tag);
    bool castRay(const Vec3& from, const Vec3& to, int32_t layerMask, bool triggers,
                 const btCollisionObject* exclude, std::optional<std::string_view> tag,
                 Collider*& collider, Vec3& point, Vec3& normal, float& fraction);
    // Whether a collider tagged `tag` is in the broadphase with a box touching lo..hi: when
    // none is, no ray within lo..hi can end on one (the ray walk and box queries cull by
    // those boxes).
    bool taggedNear(std::string_view tag, const Vec3& lo, const Vec3& hi);
    // Whether one of these objects is, or is a body with, a collider tagged `tag`.
    static bool anyTagged(const std::vector<RayCandidate>& candidates, std::string_view tag);
    // castRay among these objects only (what a box query around the ray found).
    bool castRayAmong(const std::vector<RayCandidate>& candidates, const Vec3& from, const Vec3& to,
                      int32_t layerMask, bool triggers, const btCollisionObject* exclude,
                      Collider*& collider, Vec3& point, Vec3& normal, float& fraction);
    void substep(float h, int index, int count);
    // The wheels' frame of each body with wheels; only the kinematic ones' when the dynamic
    // ones have not moved since it was last taken.
    void takeWheelFrames(bool kinematicOnly = false);
    int chooseSubsteps(float dt) const;
    void updateContacts();
    void deliver(const std::vector<Event>& events);

    World& world_;
    Vec3 gravity_{0, -9.81f, 0};
    std::unique_ptr<btCollisionConfiguration> config_;
    std::unique_ptr<btCollisionDispatcher> dispatcher_;
    std::unique_ptr<btBroadphaseInterface> broadphase_;
    std::unique_ptr<btConstraintSolver> solver_;
    std::unique_ptr<btDiscreteDynamicsWorld> dynamics_;
    std::unique_ptr<btEmptyShape> empty_;  // stands in for a body with no shapes

    std::vector<Rigidbody*> bodies_;
    // Registered, with or without a body, in registration order. A removed collider leaves a
    // null hole (one scene teardown removes every collider: no erase per collider).
    std::vector<Collider*> colliders_;
    size_t colliderHoles_ = 0;
    uint64_t colliderChanges_ = 0;  // registrations and removals
    // The registered colliders carrying one tag, found again after a registration, a removal
    // or any tag change.
    struct TagIndex {
        std::string tag;
        uint64_t colliderChanges = 0, tagChanges = 0;
        bool built = false;
        std::vector<Collider*> colliders;
    };
    TagIndex tagIndex_;
    // Those with a Bullet object of their own (scenery, triggers) follow their transforms: the
    // riding ones each step, the rest only when their transform is listed as moved.
    std::vector<Collider*> followers_;                              // in registration order
    std::unordered_multimap<const Transform*, Collider*> watched_;  // the rest, by transform
    std::vector<Collider*> toFollow_;                               // this step's, reused
    std::vector<WheelCollider*> wheels_;
    struct WheelRay {
        WheelCollider* wheel;
        Vec3 from, to;
        bool done;
    };
    std::vector<WheelRay> wheelRays_;              // this step's, reused
    std::vector<RayCandidate> rayCandidates_;      // one body's, reused
    std::vector<RayCandidate> alignedCandidates_;  // an axis-aligned ray's, reused
    std::vector<Ref<Collider>> pendingColliders_;
    std::vector<Ref<Rigidbody>> pendingBodies_;
    bool dirty_ = false;
    int lastSubsteps_ = 1;

    std::unordered_map<uint64_t, Pair> pairs_;
    uint32_t stamp_ = 0;
};

}  // namespace hp
