#pragma once
// Autopilot: a driver bot for the CarController on the same object. It steers along its route
// (the `waypoints` markers, then the `points`, then the goal), slows for corners and for the
// goal, and stops inside the goal (`goal` marker, or `goalPosition`, within `goalRadius`).
// It drives through the same controls the player uses, so a car whose canControl is off does
// not move for it either.
#include <string>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "engine/vehicle/car_controller.hpp"

namespace hp {

class Autopilot final : public Component {
  public:
    std::vector<Ref<GameObject>> waypoints;
    std::vector<Vec3> points;
    Ref<GameObject> goal;
    Vec3 goalPosition{0, 0, 0};
    float goalRadius = 3;
    float cruiseSpeed = 12;     // m/s
    float cornerSpeed = 5;      // m/s through a right-angle turn
    float lookAhead = 5;        // m along the route
    float braking = 3.5f;       // m/s^2 it plans to brake with
    float waypointRadius = 3;   // a waypoint counts as passed within this distance
    int32_t reverseFrom = -1;   // first route point reached backwards; -1: none
    float reverseSpeed = 2.5f;  // m/s while backing
    // Waits while something tagged so stands across its way ahead (a barrier arm that is
    // down), as a driver who sees it would; empty: never.
    std::string waitForTag;

    bool arrived() const { return arrived_; }
    // Starts the route again from its first point.
    void Restart();
    // The route as world positions, goal last.
    std::vector<Vec3> route() const;
    // Called by the car every physics step: the controls for this step.
    CarControls drive(CarController& car);

    void onEnable() override;

  private:
    Vec3 goalPoint() const;
    void fillRoute(std::vector<Vec3>& r) const;
    bool backing() const { return reverseFrom > 0 && next_ >= static_cast<size_t>(reverseFrom); }
    void advance(Vec3 pos, Vec3 forward, float speed);
    float steering(const CarController& car, Vec3 pos, float speed) const;
    float plannedSpeed(Vec3 pos, Vec3 forward) const;
    void pedals(CarControls& c, float wanted, float speed) const;
    void unwedge(CarControls& c, float speed, float dt);
    bool blockedAhead(const CarController& car, float speed) const;
    std::vector<Vec3> route_;  // this step's, reused
    size_t next_ = 0;
    bool arrived_ = false;
    float stuckTime_ = 0, reverseTime_ = 0;
};

}  // namespace hp
