#pragma once
// Bike transport's level setup: motorbikes and cars mixed; the level table picks the vehicle
// the player starts with and whether the motorbike or the car camera follows it.
#include "game/level/level_setup.hpp"

namespace hp::game {

class GameControlerBike final : public LevelSetupFor<Mode::bikeTransport> {
  public:
    static Ref<GameControlerBike> instance;

    std::vector<Ref<GameObject>> vehicles;
    std::vector<Ref<GameObject>> Levels;
    std::vector<Ref<GameObject>> endPositions;
    Ref<GameObject> CarController;   // the cars' on-screen controls
    Ref<GameObject> BikeController;  // the motorbikes' on-screen controls
    Ref<GameObject> CarCamera;
    Ref<GameObject> BikeCamera;  // carries the motorbike camera component
    Ref<MeshRenderer> rend;      // declared; nothing uses it

    void awake() override;
    void start() override;
    void VehicleSelection(int32_t num);
    void LevelCheckForRotation();

  private:
    void beginWith(const LevelStart& row);
};

}  // namespace hp::game
