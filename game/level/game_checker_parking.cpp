#include "game/level/game_checker_parking.hpp"

#include "engine/reflect/registry.hpp"
#include "game/flow/parking_ui_controllers.hpp"
#include "game/foundation/current_instance.hpp"

namespace hp::game {

namespace {
constexpr MarkerSetupRules carParkingRules{
    .levelCount = parkingLevelCount, .levelCheck = true, .setsFollowTarget = true};
}  // namespace

Ref<GameCheckerParking> GameCheckerParking::instance;

GameCheckerParking::GameCheckerParking() : MarkerLevelSetup(carParkingRules) {}

void GameCheckerParking::awake() {
    becomeCurrent(instance, *this);
}

LevelUiController& GameCheckerParking::levelUi() const {
    return *UICheckerParking::instance;
}

int32_t GameCheckerParking::levelIndex() const {
    return UICheckerParking::instance->LevelIndexParking;
}

}  // namespace hp::game

using hp::game::GameCheckerParking;

HP_REGISTER(GameCheckerParking)
    .field("vehicles", &GameCheckerParking::vehicles)
    .field("Levels", &GameCheckerParking::Levels)
    .field("Startposition", &GameCheckerParking::Startposition)
    .field("CarController", &GameCheckerParking::CarController)
    .field("CarCamera", &GameCheckerParking::CarCamera)
    .field("camrotate", &GameCheckerParking::camrotate)
    .field("rend", &GameCheckerParking::rend)
    .op("VehicleSelection", &GameCheckerParking::VehicleSelection)
    .op("LevelCheckForRotation", &GameCheckerParking::LevelCheckForRotation)
    .instance(&GameCheckerParking::instance);
