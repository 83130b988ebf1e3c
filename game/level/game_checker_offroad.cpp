#include "game/level/game_checker_offroad.hpp"

#include "engine/reflect/registry.hpp"
#include "game/flow/parking_ui_controllers.hpp"
#include "game/foundation/current_instance.hpp"

namespace hp::game {

namespace {
constexpr MarkerSetupRules offroadRules{
    .levelCount = 0, .levelCheck = false, .setsFollowTarget = true};
}  // namespace

Ref<GameChecker_Offroad> GameChecker_Offroad::instance;

GameChecker_Offroad::GameChecker_Offroad() : MarkerLevelSetup(offroadRules) {}

void GameChecker_Offroad::awake() {
    becomeCurrent(instance, *this);
}

LevelUiController& GameChecker_Offroad::levelUi() const {
    return *UiChecker_Offroad::instance;
}

int32_t GameChecker_Offroad::levelIndex() const {
    return UiChecker_Offroad::instance->LevelIndex_Offroad;
}

}  // namespace hp::game

using hp::game::GameChecker_Offroad;

HP_REGISTER(GameChecker_Offroad)
    .field("vehicles", &GameChecker_Offroad::vehicles)
    .field("Levels", &GameChecker_Offroad::Levels)
    .field("Startposition", &GameChecker_Offroad::Startposition)
    .field("CarController", &GameChecker_Offroad::CarController)
    .field("CarCamera", &GameChecker_Offroad::CarCamera)
    .field("camrotate", &GameChecker_Offroad::camrotate)
    .field("rend", &GameChecker_Offroad::rend)
    .op("VehicleSelection", &GameChecker_Offroad::VehicleSelection)
    .instance(&GameChecker_Offroad::instance);
