#pragma once
// What contact callbacks receive. After each physics step the world compares the pairs of
// colliders that touch (or overlap, for triggers) with those of the step before and raises
// onTriggerEnter / onTriggerExit / onCollisionEnter once per begin and end, on the components
// of each collider's object and of its body's object. A collider that is disabled, deactivated
// or loses its body stops touching, so its pairs end (exits are raised) at the next step. A
// destroyed one's pairs end without callbacks: there is no collider left to hand over.
// Callbacks reach every component of an active object, also components that are disabled;
// none reach an inactive object.
#include "engine/core/gameobject.hpp"
#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "engine/physics/collider.hpp"

namespace hp {

class Rigidbody;

// One side's view of a collision that began: everything about the other side.
struct Collision {
    Ref<Collider> collider;      // the other collider
    Ref<Rigidbody> rigidbody;    // its body, empty when it is static
    Ref<GameObject> gameObject;  // its object
    Vec3 point{0, 0, 0};         // deepest contact point, world space
    Vec3 normal{0, 1, 0};        // contact normal, pointing from the other side towards this one
    Vec3 relativeVelocity{0, 0, 0};  // this side's velocity minus the other's at the point
    int contactCount = 0;

    Collider* other() const { return collider.tryGet(); }
    Transform* transform() const {
        GameObject* g = gameObject.tryGet();
        return g ? &g->transform() : nullptr;
    }
};

}  // namespace hp
