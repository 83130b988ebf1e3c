#pragma once
// The car package's scene manager: which car the player drives. A car controller that becomes
// enabled and active is announced; at the end of that frame, with registerAsPlayer on (the
// default), it becomes the player's car and the follow camera takes it. A player's car set
// explicitly during the same frame wins over announcements of other cars.
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/object.hpp"
#include "engine/core/world.hpp"

namespace hp {

class CarController;

class VehicleManager final : public Component {
  public:
    static Ref<VehicleManager> instance;

    Ref<CarController> activePlayerVehicle;
    bool registerAsPlayer = true;

    void awake() override;
    CarController* player() const;
    // Makes the car the player's now and points the follow camera at it.
    void RegisterPlayerVehicle(CarController& car);

  private:
    friend class VehicleSystem;
    Ref<CarController> lastSeen_;  // the player's car as of the last end of frame
};

// Collects the frame's announcements and settles them at its end.
class VehicleSystem final : public System {
  public:
    explicit VehicleSystem(World&) {}
    void announce(CarController& car);
    void endOfFrame() override;

  private:
    std::vector<Ref<CarController>> announced_;
};

}  // namespace hp
