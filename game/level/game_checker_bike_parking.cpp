#include "game/level/game_checker_bike_parking.hpp"

#include "engine/reflect/registry.hpp"
#include "game/flow/parking_ui_controllers.hpp"
#include "game/foundation/current_instance.hpp"

namespace hp::game {

namespace {
constexpr MarkerSetupRules bikeParkingRules{
    .levelCount = parkingLevelCount, .levelCheck = true, .setsFollowTarget = false};
}  // namespace

Ref<GameCheckerBikeParking> GameCheckerBikeParking::instance;

GameCheckerBikeParking::GameCheckerBikeParking() : MarkerLevelSetup(bikeParkingRules) {}

void GameCheckerBikeParking::awake() {
    becomeCurrent(instance, *this);
}

LevelUiController& GameCheckerBikeParking::levelUi() const {
    return *UICheckerBikeParking::instance;
}

int32_t GameCheckerBikeParking::levelIndex() const {
    return UICheckerBikeParking::instance->LevelIndexBikeParking;
}

}  // namespace hp::game

using hp::game::GameCheckerBikeParking;

HP_REGISTER(GameCheckerBikeParking)
    .field("vehicles", &GameCheckerBikeParking::vehicles)
    .field("Levels", &GameCheckerBikeParking::Levels)
    .field("Startposition", &GameCheckerBikeParking::Startposition)
    .field("CarController", &GameCheckerBikeParking::CarController)
    .field("CarCamera", &GameCheckerBikeParking::CarCamera)
    .field("camrotate", &GameCheckerBikeParking::camrotate)
    .field("rend", &GameCheckerBikeParking::rend)
    .op("VehicleSelection", &GameCheckerBikeParking::VehicleSelection)
    .op("LevelCheckForRotation", &GameCheckerBikeParking::LevelCheckForRotation)
    .instance(&GameCheckerBikeParking::instance);
