/*
 * Brings up a bike-transport level. start() switches on the level's object group, then the row for
 * the same index in bikeTransportStarts decides the vehicle, its on-screen controls and its
 * camera. Both steps look the row up themselves, so an index without one gets beginRunning() and
 * nothing else. A car is handed over with follow(), a motorbike by setting a reflected field of
 * its camera.
 */
#include "game/level/game_controler_bike.hpp"

#include "engine/core/checked.hpp"
#include "engine/reflect/registry.hpp"
#include "game/flow/transport_ui_controllers.hpp"
#include "game/foundation/current_instance.hpp"

namespace hp::game {

namespace {

constexpr int32_t noCarCameraLevel = 15;

// The motorbike camera belongs to the motorbike subsystem; its `target` is reached by name,
// as a scene binds it.
void setBikeCameraTarget(GameObject& holder, GameObject& bike) {
    Component& camera =
        required(holder.getComponent("BikeCamera"), "BikeCamera component on BikeCamera");
    const FieldInfo& target = required(
        camera.classInfo() ? camera.classInfo()->field("target") : nullptr, "BikeCamera.target");
    // set() returns its error as text, empty on success; throwing it as a SceneError keeps the
    // failure from passing silently.
    const std::string error = target.set(camera, Value(ObjectRef{Ref<Object>(&bike)}));
    if (!error.empty()) throw SceneError(error);
}

}  // namespace

Ref<GameControlerBike> GameControlerBike::instance;

void GameControlerBike::awake() {
    becomeCurrent(instance, *this);
}

void GameControlerBike::LevelCheckForRotation() {
    const int32_t index = levelIndex();
    if (!startOf(bikeTransportStarts, index)) return;
    HP_AT(Levels, index)->setActive(true);
    if (index == 0) levelUi().Timer->setActive(true);
    // In start(), beginWith() comes after this and turns the car camera back on for a car row, so
    // it stays off at index 15 only when that row starts a motorbike.
    if (index == noCarCameraLevel) CarCamera->setActive(false);
}

void GameControlerBike::VehicleSelection(int32_t num) {
    selectVehicle(vehicles, &endPositions, num);
}

void GameControlerBike::start() {
    beginRunning();
    LevelCheckForRotation();
    if (const LevelStart* row = startOf(bikeTransportStarts, levelIndex())) beginWith(*row);
}

void GameControlerBike::beginWith(const LevelStart& row) {
    VehicleSelection(row.vehicle);
    GameObject& vehicle = *HP_AT(vehicles, row.vehicle);
    if (row.kind == VehicleKind::bike) {
        BikeCamera->setActive(true);
        BikeController->setActive(true);
        showLevelUi();
        // Last: when the camera refuses the target (a scene error), the level is already set
        // up and only the camera's target is lost.
        setBikeCameraTarget(*BikeCamera, vehicle);
        return;
    }
    CarCamera->setActive(true);
    CarController->setActive(true);
    // Other car rows leave the motorbike's controls and camera in the state they already had.
    if (row.extra == LevelStartExtra::carInsteadOfBike) {
        BikeController->setActive(false);
        BikeCamera->setActive(false);
    }
    showLevelUi();
    follow(vehicle);
}

}  // namespace hp::game

using hp::game::GameControlerBike;

// The level scene check finds the lists and both cameras by these same strings, so renaming one
// here means renaming it there.
HP_REGISTER(GameControlerBike)
    .field("vehicles", &GameControlerBike::vehicles)
    .field("Levels", &GameControlerBike::Levels)
    .field("endPositions", &GameControlerBike::endPositions)
    .field("CarController", &GameControlerBike::CarController)
    .field("BikeController", &GameControlerBike::BikeController)
    .field("CarCamera", &GameControlerBike::CarCamera)
    .field("BikeCamera", &GameControlerBike::BikeCamera)
    .field("rend", &GameControlerBike::rend)
    .op("VehicleSelection", &GameControlerBike::VehicleSelection)
    .op("LevelCheckForRotation", &GameControlerBike::LevelCheckForRotation)
    .instance(&GameControlerBike::instance);
