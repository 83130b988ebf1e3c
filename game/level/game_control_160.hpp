#pragma once
// Car transport's level setup: every level's cars sit in one array and the level table picks
// the one the player starts with. The level's object group comes on in the creation step.
#include "game/level/level_setup.hpp"

namespace hp::game {

class GameControl160 final : public LevelSetupFor<Mode::carTransport> {
  public:
    static Ref<GameControl160> instance;

    std::vector<Ref<GameObject>> vehicles;
    std::vector<Ref<GameObject>> Levels;
    std::vector<Ref<GameObject>> endPositions;  // goal marker per vehicle
    Ref<GameObject> CarController;
    Ref<GameObject> CarCamera;
    Ref<GameObject> Car_Done;  // declared; nothing uses it
    Ref<MeshRenderer> rend;    // declared; nothing uses it

    // Reads the level index here: UIcONTROL160's creation step runs first (its class order).
    void awake() override;
    void start() override;
    void VehicleSelection(int32_t num);
    void LevelCheckForRotation();
    // Level 5: music off, a 34-second fly-over, then the level begins with vehicle 8.
    Routine LevelWise();

  private:
    void beginWith(const LevelStart& row);
};

}  // namespace hp::game
