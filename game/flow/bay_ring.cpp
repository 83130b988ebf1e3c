#include "game/flow/bay_ring.hpp"

#include <cmath>

#include "engine/core/gameobject.hpp"
#include "engine/core/world.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/reflect/registry.hpp"
#include "engine/ui/image.hpp"

namespace hp::game {

namespace {
// Over the bay's paint and kerb-side markings, under the car's sills.
constexpr float lift = 0.05f;
}  // namespace

void BayRing::lateUpdate() {
    const Image* fill = Fill.tryGet();
    const GameObject* vehicle = Vehicle.tryGet();
    const bool shown = fill && vehicle && fill->gameObject().activeInHierarchy();
    size_t lit = 0;
    if (shown) {
        // The vehicle's origin sits wherever its suspension left it: the ground is found
        // beside the vehicle, where the ring lies, clear of its body.
        const Vec3 at = vehicle->transform().position();
        const Vec3 side = vehicle->transform().right() * 3.1f;
        RaycastHit ground;
        float y = at.y;
        if (PhysicsWorld::of(world()).raycast(at + side + Vec3(0, 2, 0), Vec3(0, -1, 0), ground, 6,
                                              kDefaultRaycastLayers, QueryTriggers::ignore))
            y = ground.point.y;
        transform().setPosition({at.x, y + lift, at.z});
        // Only the heading: a ring tilted with the car's body would cut into the ground.
        const Vec3 f = vehicle->transform().forward();
        const float yaw = std::atan2(f.x, f.z) * 57.2957795f;
        transform().setEulerAngles({0, yaw, 0});
        lit = static_cast<size_t>(
            std::lround(fill->fillAmount() * static_cast<float>(Segments.size())));
    }
    for (size_t i = 0; i < Segments.size(); ++i)
        if (GameObject* s = Segments[i].tryGet(); s && s->activeSelf() != (i < lit))
            s->setActive(i < lit);
}

}  // namespace hp::game

using hp::game::BayRing;

HP_REGISTER(BayRing)
    .field("Fill", &BayRing::Fill)
    .field("Vehicle", &BayRing::Vehicle)
    .field("Segments", &BayRing::Segments);
