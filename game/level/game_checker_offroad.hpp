#pragma once
// Off-road's level setup: vehicle 0 on the level's start marker, for any index the scene's
// arrays hold.
#include "game/level/level_setup.hpp"

namespace hp::game {

class GameChecker_Offroad final : public MarkerLevelSetup {
  public:
    static Ref<GameChecker_Offroad> instance;
    GameChecker_Offroad();
    void awake() override;

  protected:
    LevelUiController& levelUi() const override;
    int32_t levelIndex() const override;
};

}  // namespace hp::game
