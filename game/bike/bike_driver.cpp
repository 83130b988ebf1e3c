#include "game/bike/bike_driver.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/world.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/platform/input.hpp"
#include "engine/reflect/registry.hpp"
#include "engine/vehicle/route_geometry.hpp"
#include "game/bike/bike_handler.hpp"

namespace hp::game {

namespace {

constexpr float kStuckSeconds = 1.5f;
constexpr float kReverseSeconds = 1.2f;

}  // namespace

void BikeDriver::FollowRoute(Ref<GameObject> leg) {
    // The inputs are the player's: one rider at a time feeds them (a transport level hands
    // over from a delivered bike to the next).
    std::vector<BikeDriver*> others;
    world().forEachObjectHolding<BikeDriver>([&](GameObject& o) {
        if (auto* d = o.getComponent<BikeDriver>(); d && d != this && d->enabled())
            others.push_back(d);
    });
    // Done after the walk over the world, since disabling runs code of its own, and before this
    // driver writes its first input.
    for (BikeDriver* d : others) d->setEnabled(false);
    setEnabled(true);
    waypoints.clear();
    goal = nullptr;
    if (GameObject* l = leg.tryGet()) {
        const size_t n = l->childCount();
        // All children but the last become waypoints; a single child gives a goal alone. Writing i
        // + 1 < n avoids n - 1, which would wrap round for an empty leg.
        for (size_t i = 0; i + 1 < n; ++i)
            waypoints.emplace_back(&l->child(static_cast<long long>(i)));
        if (n > 0) goal = Ref<GameObject>(&l->child(static_cast<long long>(n) - 1));
    }
    next_ = 0;
    arrived_ = false;
    stuckTime_ = reverseTime_ = 0;
}

// Objects that are gone are left out, so the list can shrink between steps and its indices can
// move. The goal, if alive, comes last.
void BikeDriver::fillRoute(std::vector<Vec3>& r) const {
    r.clear();
    for (const auto& w : waypoints)
        if (GameObject* g = w.tryGet()) r.push_back(g->transform().position());
    if (GameObject* g = goal.tryGet()) r.push_back(g->transform().position());
}

// Lets go of the controls, so the last throttle or brake isn't left for the next rider.
void BikeDriver::onDisable() {
    Input& in = world().input();
    in.setAxis(vertical_, 0);
    in.setAxis(horizontal_, 0);
    in.setButton(jump_, false);
}

void BikeDriver::fixedUpdate() {
    BikeHandler* bike = gameObject().getComponent(bike_);
    Rigidbody* rb = gameObject().getComponent(body_);
    fillRoute(route_);
    const std::vector<Vec3>& r = route_;
    if (!bike || !rb || r.empty()) return;
    const Transform& t = transform();
    const Vec3 pos = t.position();
    const float speed = glm::dot(rb->velocity(), t.forward());
    const size_t last = r.size() - 1;
    next_ = std::min(next_, last);
    advance(pos);
    const float angle = aimAngle(pos, speed);
    const BikeSetting& s = bike->bikeSetting;
    const float range = s.maxSteerAngle / std::clamp(bike->speed / s.maxSteerAngle, 1.f,
                                                     std::max(1.f, s.maxSteerAngle));
    float steer = std::clamp(angle / std::max(1.f, range), -1.f, 1.f);
    const float wanted = plannedSpeed(pos, angle);
    const bool inside = flatDistance(pos, r[last]) < goalRadius;
    if (inside && std::abs(speed) < 0.3f) arrived_ = true;

    float throttle = 0;
    bool hold = false;
    if (arrived_ || inside) {
        steer = 0;
        hold = true;
    } else {
        const float err = wanted - speed;
        if (err > 0)
            throttle = std::clamp(0.3f + err * 0.5f, 0.f, 1.f);
        else if (err < -0.8f && speed > 1.5f)
            throttle = -1;  // both brakes; at rest a negative throttle would select reverse
    }
    unwedge(*bike, speed, throttle, steer, hold);
    Input& in = world().input();
    in.setAxis(vertical_, throttle);
    in.setAxis(horizontal_, steer);
    in.setButton(jump_, hold);
}

// Waypoints count as passed when reached, or when the bike is past them along the route.
void BikeDriver::advance(Vec3 pos) {
    const std::vector<Vec3>& r = route_;
    const size_t last = r.size() - 1;
    while (next_ < last) {
        const Vec3 seg = flat(r[next_ + 1] - r[next_]);
        const bool reached = flatDistance(pos, r[next_]) < waypointRadius;
        const bool past = glm::dot(flat(pos - r[next_]), seg) > 0;
        if (!reached && !past) break;
        ++next_;
    }
}

// Degrees to a point a little ahead along the route (positive to the right).
float BikeDriver::aimAngle(Vec3 pos, float speed) const {
    const std::vector<Vec3>& r = route_;
    const size_t last = r.size() - 1;
    float reach = std::max(lookAhead, std::abs(speed) * 0.5f);
    Vec3 aim = r[last], from = pos;
    for (size_t i = next_; i <= last; ++i) {
        const Vec3 seg = flat(r[i] - from);
        const float len = glm::length(seg);
        if (len >= reach) {
            aim = from + seg / len * reach;
            break;
        }
        reach -= len;
        from = Vec3(r[i].x, pos.y, r[i].z);
    }
    const Vec3 local = transform().inverseTransformPoint(Vec3(aim.x, pos.y, aim.z));
    return glm::degrees(std::atan2(local.x, local.z));
}

// Speed: cruise, slow for the next corners and a sharp turn ahead of the nose, and come to
// rest in the goal.
float BikeDriver::plannedSpeed(Vec3 pos, float angle) const {
    const std::vector<Vec3>& r = route_;
    const size_t last = r.size() - 1;
    float toGoal = 0;
    Vec3 p = pos;
    for (size_t i = next_; i <= last; ++i) {
        toGoal += flatDistance(p, r[i]);
        p = r[i];
    }
    float wanted = std::min(cruiseSpeed, std::sqrt(2 * braking * std::max(0.f, toGoal - 0.3f)));
    float toCorner = 0;
    Vec3 prev = pos;
    for (size_t k = next_; k < last && k < next_ + 2; ++k) {
        toCorner += flatDistance(prev, r[k]);
        const float turn = turnAngle(prev, r[k], r[k + 1]);
        const float vc = cruiseSpeed + (cornerSpeed - cruiseSpeed) * clamp01(turn / 90.f);
        wanted = std::min(wanted, std::sqrt(vc * vc + 2 * braking * toCorner));
        prev = r[k];
    }
    // The sharp turn: take it at walking pace.
    return std::min(wanted,
                    cruiseSpeed + (cornerSpeed - cruiseSpeed) * clamp01(std::abs(angle) / 45.f));
}

// Wedged against something: back out for a moment with the bar turned the other way.
void BikeDriver::unwedge(const BikeHandler& bike, float speed, float& throttle, float& steer,
                         bool& hold) {
    const float dt = world().time().deltaTime;
    if (reverseTime_ > 0) {
        reverseTime_ -= dt;
        throttle = -1;
        steer = -steer;
        hold = false;
    } else if (throttle > 0.3f && std::abs(speed) < 0.2f && bike.currentGear > 0) {
        stuckTime_ += dt;
        if (stuckTime_ > kStuckSeconds) {
            stuckTime_ = 0;
            reverseTime_ = kReverseSeconds;
        }
    } else {
        stuckTime_ = 0;
    }
}

}  // namespace hp::game

using hp::game::BikeDriver;

// The setter of arrived does nothing, so the flag can be read by name but not changed.
HP_REGISTER(BikeDriver)
    .field("waypoints", &BikeDriver::waypoints)
    .field("goal", &BikeDriver::goal)
    .field("goalRadius", &BikeDriver::goalRadius)
    .field("waypointRadius", &BikeDriver::waypointRadius)
    .field("cruiseSpeed", &BikeDriver::cruiseSpeed)
    .field("cornerSpeed", &BikeDriver::cornerSpeed)
    .field("lookAhead", &BikeDriver::lookAhead)
    .field("braking", &BikeDriver::braking)
    .property("arrived", &BikeDriver::arrived, [](BikeDriver&, bool) {})
    .op("FollowRoute", &BikeDriver::FollowRoute);
