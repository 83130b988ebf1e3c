#include "engine/vehicle/autopilot.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/world.hpp"
#include "engine/physics/physics_world.hpp"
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

// Waypoints count as passed when reached, or when the car is past them along the route. The
// point where the car turns to back is passed only once the car is there (or it lies behind
// the car) and the car is nearly still.
void Autopilot::advance(Vec3 pos, Vec3 forward, float speed) {
    const size_t last = route_.size() - 1;
    while (next_ < last) {
        const bool reached = flatDistance(pos, route_[next_]) < waypointRadius;
        if (reverseFrom > 0 && next_ + 1 == static_cast<size_t>(reverseFrom)) {
            const bool past = glm::dot(flat(pos - route_[next_]), flat(forward)) > 0;
            if (!((reached || past) && std::abs(speed) < 1.f)) break;
        } else {
            const Vec3 seg = flat(route_[next_ + 1] - route_[next_]);
            const bool past = glm::dot(flat(pos - route_[next_]), seg) > 0;
            if (!reached && !past) break;
        }
        ++next_;
    }
}

// Steer for a point a little ahead along the route (behind the car while backing: a car going
// backwards swings its tail the way its wheels point).
float Autopilot::steering(const CarController& car, Vec3 pos, float speed) const {
    const size_t last = route_.size() - 1;
    float reach = std::max(lookAhead, std::abs(speed) * 0.6f);
    Vec3 aim = route_[last], from = pos;
    for (size_t i = next_; i <= last; ++i) {
        const Vec3 seg = flat(route_[i] - from);
        const float len = glm::length(seg);
        if (len >= reach) {
            aim = from + seg / len * reach;
            break;
        }
        reach -= len;
        from = Vec3(route_[i].x, pos.y, route_[i].z);
    }
    const Vec3 local = car.transform().inverseTransformPoint(Vec3(aim.x, pos.y, aim.z));
    const float angle = glm::degrees(std::atan2(local.x, backing() ? -local.z : local.z));
    return std::clamp(angle / std::max(1.f, car.steerRange()), -1.f, 1.f);
}

// Cruise, slow for the next corners, and come to rest in the goal, or where the car turns to
// back.
float Autopilot::plannedSpeed(Vec3 pos, Vec3 forward) const {
    const size_t last = route_.size() - 1;
    const bool toTurn = reverseFrom > 0 && !backing();
    const size_t stop = toTurn ? std::min(last, static_cast<size_t>(reverseFrom) - 1) : last;
    // Past the turning point already: stop here rather than turn round for it.
    if (toTurn && next_ == stop && glm::dot(flat(route_[stop] - pos), flat(forward)) < 0.5f)
        return 0;
    const float cruise = backing() ? std::min(cruiseSpeed, reverseSpeed) : cruiseSpeed;
    float toStop = 0;
    Vec3 p = pos;
    for (size_t i = next_; i <= stop; ++i) {
        toStop += flatDistance(p, route_[i]);
        p = route_[i];
    }
    const float slack = toTurn ? 0.f : goalRadius * 0.3f;
    float wanted = std::min(cruise, std::sqrt(2 * braking * std::max(0.f, toStop - slack)));
    float toCorner = 0;
    Vec3 prev = pos;
    for (size_t k = next_; k < stop && k < next_ + 2; ++k) {
        toCorner += flatDistance(prev, route_[k]);
        const float turn = turnAngle(prev, route_[k], route_[k + 1]);
        const float vc = cruise + (std::min(cornerSpeed, cruise) - cruise) * clamp01(turn / 90.f);
        wanted = std::min(wanted, std::sqrt(vc * vc + 2 * braking * toCorner));
        prev = route_[k];
    }
    return wanted;
}

// Throttle or brake towards the wanted speed in the direction of travel.
void Autopilot::pedals(CarControls& c, float wanted, float speed) const {
    const float way = backing() ? -1.f : 1.f;
    const float err = wanted - speed * way;
    if (wanted < 0.1f && std::abs(speed) < 0.5f)
        c.handbrake = true;
    else if (err > 0)
        c.vertical = way * std::clamp(0.2f + err * 0.4f, 0.f, 1.f);
    else if (err < -0.5f && speed * way > 1.2f)
        c.vertical = way * std::clamp(err * 0.4f, -1.f, 0.f);
}

// Wedged against something: go the other way for a moment with the wheel turned the other way.
void Autopilot::unwedge(CarControls& c, float speed, float dt) {
    const float way = backing() ? -1.f : 1.f;
    if (reverseTime_ > 0) {
        reverseTime_ -= dt;
        c.vertical = -way;
        c.horizontal = -c.horizontal;
        c.handbrake = false;
    } else if (c.vertical * way > 0.3f && std::abs(speed) < 0.3f) {
        stuckTime_ += dt;
        if (stuckTime_ > kStuckSeconds) {
            stuckTime_ = 0;
            reverseTime_ = kReverseSeconds;
        }
    } else {
        stuckTime_ = 0;
    }
}

// Rays from the wheels' height to above the roof, from the car's middle and both sides (an arm
// half lifted still reaches down to the roof), as far as it needs to stop and a little more.
bool Autopilot::blockedAhead(const CarController& car, float speed) const {
    if (waitForTag.empty() || backing()) return false;
    const Transform& t = car.transform();
    const Vec3 ahead = glm::normalize(flat(t.forward()) + Vec3(0, 1e-6f, 0));
    const Vec3 side = glm::normalize(flat(t.right()) + Vec3(1e-6f, 0, 0));
    const float reach = 5 + speed * speed / (2 * braking);
    PhysicsWorld& physics = PhysicsWorld::of(world());
    // One look at the box all the rays lie in (with room for rounding) mostly answers for them.
    const Vec3 low = t.position() + Vec3(0, 0.4f, 0), high = t.position() + Vec3(0, 2.0f, 0);
    const Vec3 corners[4] = {low - side * 0.8f, low + side * 0.8f, high - side * 0.8f,
                             high + side * 0.8f};
    Vec3 lo = corners[0], hi = corners[0];
    for (const Vec3& c : corners)
        for (const Vec3& p : {c, c + ahead * reach}) {
            lo = glm::min(lo, p);
            hi = glm::max(hi, p);
        }
    const Vec3 room(0.01f + 1e-5f * (glm::length(t.position()) + reach));
    if (!physics.taggedWithin(waitForTag, lo - room, hi + room)) return false;
    RaycastHit hit;
    for (float up : {0.4f, 0.8f, 1.2f, 1.6f, 2.0f})
        for (float across : {-0.8f, 0.f, 0.8f})
            if (physics.raycastTagged(t.position() + Vec3(0, up, 0) + side * across, ahead,
                                      waitForTag, hit, reach))
                return true;
    return false;
}

CarControls Autopilot::drive(CarController& car) {
    CarControls c;
    fillRoute(route_);
    const Transform& t = car.transform();
    const Vec3 pos = t.position();
    Rigidbody* rb = car.rigidbody();
    const float speed = rb ? glm::dot(rb->velocity(), t.forward()) : 0.f;
    const size_t last = route_.size() - 1;
    next_ = std::min(next_, last);
    advance(pos, t.forward(), speed);
    c.horizontal = steering(car, pos, speed);
    const bool inside = flatDistance(pos, route_[last]) < goalRadius;
    if (inside && std::abs(speed) < 0.3f) arrived_ = true;
    if (arrived_) {
        c.vertical = 0;
        c.horizontal = 0;
        c.handbrake = true;
        return c;
    }
    const bool hold = inside || blockedAhead(car, std::max(speed, 0.f));
    pedals(c, hold ? 0.f : plannedSpeed(pos, t.forward()), speed);
    unwedge(c, speed, world().time().deltaTime);
    return c;
}

}  // namespace hp

using hp::Autopilot;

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
    .field("reverseFrom", &Autopilot::reverseFrom)
    .field("reverseSpeed", &Autopilot::reverseSpeed)
    .field("waitForTag", &Autopilot::waitForTag)
    .property("arrived", &Autopilot::arrived, [](Autopilot&, bool) {})
    .op("Restart", &Autopilot::Restart);
