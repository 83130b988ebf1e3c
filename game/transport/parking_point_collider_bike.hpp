#pragma once
// Bike transport's delivery sequence. Every vehicle of the scene carries one on a child
// object; only the current vehicle's is enabled. Each frame it looks straight down for the
// truck's park point; a delivery freezes the vehicle, counts, completes the level by the
// per-level rule and, a second later, hands over to the level's next vehicle.
#include "engine/core/component.hpp"
#include "engine/core/object.hpp"

namespace hp::game {

class ParkingPointColliderBike final : public Component {
  public:
    // How far below the detector a park point is seen.
    static constexpr float reach = 3;
    static constexpr float handOverSeconds = 1;

    static Ref<ParkingPointColliderBike> instance;

    void awake() override;
    void update() override;

    void NextCarSelection();
    void imgfalse();

  private:
    void deliver(Collider& park);
};

}  // namespace hp::game
