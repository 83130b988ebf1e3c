#pragma once
// What a ray cast reports (PhysicsWorld::raycast casts them).
#include <cstdint>

#include "engine/core/gameobject.hpp"
#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "engine/physics/collider.hpp"

namespace hp {

class Rigidbody;

// Layers a ray sees unless told otherwise: all but layer 2 ("Ignore Raycast").
constexpr int32_t kDefaultRaycastLayers = ~(1 << 2);
// Whether rays see trigger volumes (they do unless told otherwise).
enum class QueryTriggers { collide, ignore };

struct RaycastHit {
    Vec3 point{0, 0, 0};
    Vec3 normal{0, 1, 0};
    float distance = 0;
    Ref<Collider> collider;

    Collider* other() const { return collider.tryGet(); }
    Rigidbody* rigidbody() const;
    Transform* transform() const;
};

}  // namespace hp
