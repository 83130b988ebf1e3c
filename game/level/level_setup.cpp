#include "game/level/level_setup.hpp"

#include "engine/core/checked.hpp"
#include "engine/core/world.hpp"
#include "engine/platform/application.hpp"
#include "engine/vehicle/car_controller.hpp"
#include "engine/vehicle/follow_camera.hpp"
#include "engine/vehicle/vehicle_manager.hpp"
#include "game/flow/level_ui_controller.hpp"

namespace hp::game {

void LevelSetup::beginRunning() {
    world().screen().setSleepTimeout(Screen::neverSleep);
    world().time().timeScale = 1;
}

void LevelSetup::selectVehicle(std::vector<Ref<GameObject>>& vehicles,
                               std::vector<Ref<GameObject>>* goals, int32_t num) {
    if (goals) at(*goals, num, "endPositions")->setActive(true);
    GameObject& vehicle = *HP_AT(vehicles, num);
    vehicle.setActive(true);
    vehicle.child(0).setActive(true);
    // A motorbike has no car controller: the package then has no player car.
    hp::CarController* car = vehicle.getComponent<hp::CarController>();
    VehicleManager::instance->activePlayerVehicle = Ref<hp::CarController>(car);
    if (car) car->canControl = true;
}

void LevelSetup::follow(GameObject& vehicle) {
    FollowCamera::instance->SetTarget(vehicle);
}

void LevelSetup::showLevelUi() {
    LevelUiController& ui = levelUi();
    ui.Timer->setActive(true);
    ui.Pause->setActive(true);
}

// ---- MarkerLevelSetup ----

bool MarkerLevelSetup::handles(int32_t index) const {
    return rules_.levelCount == 0 || (index >= 0 && index < rules_.levelCount);
}

void MarkerLevelSetup::VehicleSelection(int32_t num) {
    selectVehicle(vehicles, nullptr, num);
}

void MarkerLevelSetup::LevelCheckForRotation() {
    const int32_t index = levelIndex();
    if (!handles(index)) return;
    HP_AT(Levels, index)->setActive(true);
    if (index == 0) levelUi().Timer->setActive(true);
}

void MarkerLevelSetup::start() {
    beginRunning();
    const int32_t index = levelIndex();
    if (rules_.levelCheck) LevelCheckForRotation();
    Transform& marker = HP_AT(Startposition, index)->transform();
    Transform& car = HP_AT(vehicles, 0)->transform();
    car.setPosition(marker.position());
    car.setRotation(marker.rotation());
    if (!rules_.levelCheck) HP_AT(Levels, index)->setActive(true);
    if (!handles(index)) return;

    VehicleSelection(0);
    CarCamera->setActive(true);
    CarController->setActive(true);
    showLevelUi();
    if (rules_.setsFollowTarget) follow(*HP_AT(vehicles, 0));
}

}  // namespace hp::game
