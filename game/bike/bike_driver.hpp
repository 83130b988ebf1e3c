#pragma once
// The driver bot of the motorbike: rides the level's route through the same named inputs a
// player gives ("Vertical", "Horizontal", "Jump"), slows for corners and stops in the goal.
// The autoplay front end puts it on the player's motorbike and hands it a route leg.
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "engine/platform/input.hpp"

namespace hp {
class Rigidbody;
}  // namespace hp

namespace hp::game {

class BikeHandler;

class BikeDriver final : public Component {
  public:
    std::vector<Ref<GameObject>> waypoints;
    Ref<GameObject> goal;
    float goalRadius = 0.8f;
    float waypointRadius = 1.2f;
    float cruiseSpeed = 6;     // m/s
    float cornerSpeed = 2.2f;  // m/s through a right-angle turn
    float lookAhead = 2.5f;    // m along the route
    float braking = 4;         // m/s^2 it plans to brake with

    // A route leg: its children are the waypoints, the last one the goal.
    void FollowRoute(Ref<GameObject> leg);
    bool arrived() const { return arrived_; }

    void fixedUpdate() override;
    void onDisable() override;

  private:
    void fillRoute(std::vector<Vec3>& r) const;
    // fixedUpdate's parts, along route_.
    void advance(Vec3 pos);
    float aimAngle(Vec3 pos, float speed) const;
    float plannedSpeed(Vec3 pos, float angle) const;
    void unwedge(const BikeHandler& bike, float speed, float& throttle, float& steer, bool& hold);
    std::vector<Vec3> route_;  // this step's, reused
    // Looked up once (again only when gone): every step reads them.
    Ref<BikeHandler> bike_;
    Ref<Rigidbody> body_;
    Input::Axis vertical_{"Vertical"}, horizontal_{"Horizontal"};
    Input::Button jump_{"Jump"};
    size_t next_ = 0;
    bool arrived_ = false;
    float stuckTime_ = 0, reverseTime_ = 0;
};

}  // namespace hp::game
