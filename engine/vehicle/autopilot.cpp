/*
 * Works out steering, throttle and brakes for a car following waypoints to a goal. Each drive call
 * rebuilds the route, moves next_ past finished waypoints, aims at a point ahead, derives a wanted
 * speed from the goal and the coming corners, and turns the speed error into pedal input. The
 * waypoint index, the arrival flag and the stuck timers carry over between calls until Restart,
 * which also runs on enable. The goal is the last route point, so the route is never empty.
 */
#include "engine/vehicle/autopilot.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/world.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/reflect/registry.hpp"
#include "engine/vehicle/route_geometry.hpp"

namespace hp {
namespace {

constexpr float kStuckSeconds = 2.f;
constexpr float kReverseSeconds = 1.5f;

}  // namespace

void Autopilot::onEnable() {
    if (auto* car = getComponent<CarController>()) car->setAutopilot(this);
    Restart();
}

void Autopilot::Restart() {
    next_ = 0;
    arrived_ = false;
    stuckTime_ = reverseTime_ = 0;
}

// A live goal object wins over the fixed position and is read on each call, so a moving goal is
// followed.
Vec3 Autopilot::goalPoint() const {
    if (GameObject* g = goal.tryGet()) return g->transform().position();
    return goalPosition;
}

std::vector<Vec3> Autopilot::route() const {
    std::vector<Vec3> r;
    fillRoute(r);
    return r;
}

void Autopilot::fillRoute(std::vector<Vec3>& r) const {
    // Clearing keeps the capacity, so drive can reuse route_ without allocating each time.
    r.clear();
    r.reserve(waypoints.size() + points.size() + 1);
    for (const auto& w : waypoints)
        if (GameObject* g = w.tryGet()) r.push_back(g->transform().position());
    r.insert(r.end(), points.begin(), points.end());
    r.push_back(goalPoint());
}

CarControls Autopilot::drive(CarController& car) {
    CarControls c;
    fillRoute(route_);
    const std::vector<Vec3>& r = route_;
    const Transform& t = car.transform();
    const Vec3 pos = t.position();
    const float dt = world().time().deltaTime;
    Rigidbody* rb = car.rigidbody();
    const float speed = rb ? glm::dot(rb->velocity(), t.forward()) : 0.f;
    const size_t last = r.size() - 1;
    // Waypoints whose objects are gone are left out, so the route may be shorter than on the last
    // call.
    next_ = std::min(next_, last);

    // Waypoints count as passed when reached, or when the car is past them along the route.
    while (next_ < last) {
        Vec3 seg = flat(r[next_ + 1] - r[next_]);
        bool reached = flatDistance(pos, r[next_]) < waypointRadius;
        // Past means beyond the line through the waypoint at right angles to the next leg, so a
        // car that cut wide doesn't turn back for it.
        bool past = glm::dot(flat(pos - r[next_]), seg) > 0;
        if (!reached && !past) break;
        ++next_;
    }

    // Steer for a point a little ahead along the route.
    float reach = std::max(lookAhead, std::abs(speed) * 0.6f);
    Vec3 aim = r[last], from = pos;
    for (size_t i = next_; i <= last; ++i) {
        Vec3 seg = flat(r[i] - from);
        float len = glm::length(seg);
        // The distance is used up leg by leg: with a reach of 12 and a first leg of 5, the aim
        // lies 7 along the second. If the route ends sooner, the aim stays at the goal.
        if (len >= reach) {
            aim = from + seg / len * reach;
            break;
        }
        reach -= len;
        from = Vec3(r[i].x, pos.y, r[i].z);
    }
    Vec3 local = t.inverseTransformPoint(Vec3(aim.x, pos.y, aim.z));
    float angle = glm::degrees(std::atan2(local.x, local.z));
    // An angle of 15 degrees with a steering range of 30 gives half lock; the minimum of 1 avoids
    // dividing by zero.
    c.horizontal = std::clamp(angle / std::max(1.f, car.steerRange()), -1.f, 1.f);

    // Speed: cruise, slow for the next corners, and come to rest in the goal.
    float toGoal = 0;
    Vec3 p = pos;
    for (size_t i = next_; i <= last; ++i) {
        toGoal += flatDistance(p, r[i]);
        p = r[i];
    }
    // This is the highest speed from which the car can still stop in the distance left: at braking
    // 4 and 50 to go, sqrt(2 * 4 * 50) = 20. The stop is planned slightly short of the centre,
    // within the goal radius.
    float wanted =
        std::min(cruiseSpeed, std::sqrt(2 * braking * std::max(0.f, toGoal - goalRadius * 0.3f)));
    float toCorner = 0;
    Vec3 prev = pos;
    for (size_t k = next_; k < last && k < next_ + 2; ++k) {
        toCorner += flatDistance(prev, r[k]);
        float turn = turnAngle(prev, r[k], r[k + 1]);
        // A straight keeps cruise speed and a turn of 90 degrees or more gets corner speed. With
        // 20 and 8, a 45 degree turn gives 14.
        float vc = cruiseSpeed + (cornerSpeed - cruiseSpeed) * clamp01(turn / 90.f);
        wanted = std::min(wanted, std::sqrt(vc * vc + 2 * braking * toCorner));
        prev = r[k];
    }
    const bool inside = flatDistance(pos, r[last]) < goalRadius;
    // This latches: the car stays on the handbrake until Restart, even if the goal moves away.
    if (inside && std::abs(speed) < 0.3f) arrived_ = true;
    if (arrived_) {
        c.vertical = 0;
        c.horizontal = 0;
        c.handbrake = true;
        return c;
    }
    if (inside) wanted = 0;

    float err = wanted - speed;
    if (wanted < 0.1f && std::abs(speed) < 0.5f) {
        c.handbrake = true;
    } else if (err > 0) {
        // The base of 0.2 keeps some throttle at small errors; full throttle comes at an error of
        // 2.
        c.vertical = std::clamp(0.2f + err * 0.4f, 0.f, 1.f);
    } else if (err < -0.5f && speed > 1.2f) {
        // Slight overspeed just coasts. Braking needs some forward speed because negative input
        // also drives the car backwards, as the recovery below relies on.
        c.vertical = std::clamp(err * 0.4f, -1.f, 0.f);
    }

    // Wedged against something: back out for a moment with the wheel turned the other way.
    if (reverseTime_ > 0) {
        // While this timer runs, it overrides the pedal and handbrake choices made above.
        reverseTime_ -= dt;
        c.vertical = -1;
        c.horizontal = -c.horizontal;
        c.handbrake = false;
    } else if (c.vertical > 0.3f && std::abs(speed) < 0.3f) {
        stuckTime_ += dt;
        if (stuckTime_ > kStuckSeconds) {
            stuckTime_ = 0;
            reverseTime_ = kReverseSeconds;
        }
    } else {
        // Stuck time must build up without a break; moving again or easing off the throttle starts
        // the count over.
        stuckTime_ = 0;
    }
    return c;
}

}  // namespace hp

using hp::Autopilot;

// The setter for arrived does nothing, so writing it through the registry has no effect.
HP_REGISTER(Autopilot)
    .field("waypoints", &Autopilot::waypoints)
    .field("points", &Autopilot::points)
    .field("goal", &Autopilot::goal)
    .field("goalPosition", &Autopilot::goalPosition)
    .field("goalRadius", &Autopilot::goalRadius)
    .field("cruiseSpeed", &Autopilot::cruiseSpeed)
    .field("cornerSpeed", &Autopilot::cornerSpeed)
    .field("lookAhead", &Autopilot::lookAhead)
    .field("braking", &Autopilot::braking)
    .field("waypointRadius", &Autopilot::waypointRadius)
    .property("arrived", &Autopilot::arrived, [](Autopilot&, bool) {})
    .op("Restart", &Autopilot::Restart);
