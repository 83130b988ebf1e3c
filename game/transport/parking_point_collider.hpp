#pragma once
// Car transport's delivery sequence. Every car carries one (on a child object); the car's
// pick-up component reports its arrival at the truck's park point (NextCall), and the loading
// cut scene ends in Complete (the level's last car) or NextCarSelection (the next car takes
// over, by the hand-over table).
#include "engine/core/component.hpp"
#include "engine/core/object.hpp"

namespace hp::game {

class ParkingPointCollider final : public Component {
  public:
    static Ref<ParkingPointCollider> instance;

    void awake() override;

    void NextCall();
    void Complete();
    void NextCarSelection();
};

}  // namespace hp::game
