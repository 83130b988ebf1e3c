/*
 * Lays a ring of segment objects round the active goal and shows as many as the fill image's
 * amount calls for. lateUpdate picks the goal and its box, outline splits a rounded rectangle into
 * steps in the goal's local plane, and each lit segment is set on the ground found by groundBelow
 * and turned to its slope by tiltedYaw.
 */
#include "game/flow/bay_ring.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/gameobject.hpp"
#include "engine/core/world.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/reflect/registry.hpp"
#include "engine/ui/image.hpp"

namespace hp::game {

namespace {

// Over the bay's paint, under a car's sills.
constexpr float lift = 0.05f;
// Gaps between segments, so the ring reads as counting up.
constexpr float filled = 0.8f;
// Samples of the outline for the equal steps.
constexpr size_t samples = 512;
constexpr float pi = 3.14159265f;

// A superellipse of power 4: straight along most of the bay's sides, round at its corners.
Vec2 rounded(Vec2 half, float t) {
    // The fourth powers of x/half.x and y/half.y add up to 1. The root loses the sign, so copysign
    // restores it; t = 0 gives (0, half.y), straight ahead, and growing t runs clockwise.
    const float s = std::sin(t), c = std::cos(t);
    return {half.x * std::copysign(std::sqrt(std::abs(s)), s),
            half.y * std::copysign(std::sqrt(std::abs(c)), c)};
}

// Yaw turns local x onto `along`: (0, 0, 1) gives -90 degrees about y. The tilt, multiplied on the
// left, acts in world space after it. On level ground the axis has no length to divide by, hence
// the early return.
Quat tiltedYaw(const Vec3& along, const Vec3& normal) {
    const Quat yaw = glm::angleAxis(std::atan2(-along.z, along.x), Vec3(0, 1, 0));
    const Vec3 up(0, 1, 0);
    const Vec3 axis = glm::cross(up, normal);
    const float tilt = glm::length(axis);  // sine of the slope
    if (tilt < 1e-4f) return yaw;
    return glm::angleAxis(std::atan2(tilt, glm::dot(up, normal)), axis / tilt) * yaw;
}

}  // namespace

std::vector<BayRing::Step> BayRing::outline(Vec2 half, size_t count) {
    std::vector<Step> steps;
    if (count == 0) return steps;
    // Equal steps of t differ in length, so `run` holds the distance covered up to each sample and
    // atLength inverts it by interpolation.
    std::vector<Vec2> p(samples + 1);
    std::vector<float> run(samples + 1, 0);
    for (size_t k = 0; k <= samples; ++k) {
        p[k] = rounded(half, 2 * pi * static_cast<float>(k) / samples);
        if (k > 0) run[k] = run[k - 1] + glm::length(p[k] - p[k - 1]);
    }
    auto atLength = [&](float s) {
        // At s = total upper_bound gives 513, clamped to 512; the lower bound of 1 keeps k - 1
        // valid.
        const size_t k = std::clamp<size_t>(
            static_cast<size_t>(std::upper_bound(run.begin(), run.end(), s) - run.begin()), 1,
            samples);
        const float span = run[k] - run[k - 1];
        const float f = span > 0 ? (s - run[k - 1]) / span : 0;
        return p[k - 1] + (p[k] - p[k - 1]) * f;
    };
    const float total = run.back();
    for (size_t i = 0; i < count; ++i) {
        const float n = static_cast<float>(count);
        const Vec2 a = atLength(total * static_cast<float>(i) / n);
        const Vec2 b = atLength(total * static_cast<float>(i + 1) / n);
        const float length = glm::length(b - a);
        // The position is the step's middle by arc length, 1/8 of the way round for the first of
        // 4; direction and length come from the chord between its ends.
        steps.push_back({atLength(total * (static_cast<float>(i) + 0.5f) / n),
                         length > 0 ? (b - a) / length : Vec2(1, 0), length});
    }
    return steps;
}

GameObject* BayRing::currentGoal() const {
    for (const Ref<GameObject>& g : Goals)
        if (GameObject* o = g.tryGet(); o && o->activeInHierarchy()) return o;
    return nullptr;
}

float BayRing::groundBelow(const Vec3& at, float fallback, Vec3& normal) {
    normal = Vec3(0, 1, 0);
    // From 3 above with a reach of 6, the first ray ends 3 below `at`. A hit with a rigidbody is
    // passed by restarting 1 cm beneath it; on fallback the normal stays straight up.
    Vec3 from = at + Vec3(0, 3, 0);
    const Vec3 down(0, -1, 0);
    // A ray that starts inside a body passes out of it: a few tries get under the vehicle.
    for (int tries = 0; tries < 4; ++tries) {
        RaycastHit hit;
        if (!PhysicsWorld::of(world()).raycast(from, down, hit, 6, kDefaultRaycastLayers,
                                               QueryTriggers::ignore))
            return fallback;
        if (!hit.rigidbody()) {
            normal = hit.normal;
            return hit.point.y;
        }
        from = hit.point + down * 0.01f;
    }
    return fallback;
}

void BayRing::lateUpdate() {
    // Only the picture shows it: headless runs skip its ground rays.
    if (!world().drawsPicture()) return;
    const Image* fill = Fill.tryGet();
    GameObject* goal = fill && fill->gameObject().activeInHierarchy() ? currentGoal() : nullptr;
    const BoxCollider* box = goal ? goal->getComponent<BoxCollider>() : nullptr;
    // Rounds to the nearest: 0.5 of 16 segments lights 8, 0.03 none. A hidden image, no active
    // goal or no BoxCollider gives 0, which switches the whole ring off below.
    const size_t lit = box ? static_cast<size_t>(std::lround(fill->fillAmount() *
                                                             static_cast<float>(Segments.size())))
                           : 0;
    std::vector<Step> steps;
    if (lit > 0) {
        const Vec3 size = box->size();
        // Divided by all segments, not the lit ones, so lit segments keep their places as the fill
        // grows.
        steps = outline({size.x / 2 + Outset, size.z / 2 + Outset}, Segments.size());
    }
    for (size_t i = 0; i < Segments.size(); ++i) {
        GameObject* s = Segments[i].tryGet();
        if (!s) continue;
        if (s->activeSelf() != (i < lit)) s->setActive(i < lit);
        if (i >= lit) continue;
        const Transform& g = goal->transform();
        const Vec3 c = box->center();
        const Vec3 at = g.transformPoint({c.x + steps[i].at.x, 0, c.z + steps[i].at.y});
        const Vec3 along = g.transformDirection({steps[i].along.x, 0, steps[i].along.y});
        Vec3 normal;
        const float y = groundBelow(at, at.y, normal);
        s->transform().setPosition(Vec3(at.x, y, at.z) + normal * lift);
        s->transform().setRotation(tiltedYaw(along, normal));
        Vec3 scale = s->transform().localScale();
        scale.x = steps[i].length * filled;
        s->transform().setLocalScale(scale);
    }
}

}  // namespace hp::game

using hp::game::BayRing;

HP_REGISTER(BayRing)
    .field("Fill", &BayRing::Fill)
    .field("Goals", &BayRing::Goals)
    .field("Segments", &BayRing::Segments)
    .field("Outset", &BayRing::Outset);
