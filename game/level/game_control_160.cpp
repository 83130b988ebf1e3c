#include "game/level/game_control_160.hpp"

#include "engine/core/checked.hpp"
#include "engine/core/world.hpp"
#include "engine/media/audio.hpp"
#include "engine/reflect/registry.hpp"
#include "engine/vehicle/driving_settings.hpp"
#include "game/flow/transport_ui_controllers.hpp"
#include "game/foundation/current_instance.hpp"

namespace hp::game {

Ref<GameControl160> GameControl160::instance;

void GameControl160::awake() {
    becomeCurrent(instance, *this);
    LevelCheckForRotation();
}

// Any index: the group comes on even for a level the table does not start.
void GameControl160::LevelCheckForRotation() {
    HP_AT(Levels, levelIndex())->setActive(true);
    levelUi().Timer->setActive(true);
}

void GameControl160::VehicleSelection(int32_t num) {
    selectVehicle(vehicles, &endPositions, num);
}

void GameControl160::start() {
    beginRunning();
    const LevelStart* row = startOf(carTransportStarts, levelIndex());
    if (!row) return;
    if (row->extra == LevelStartExtra::intro) {
        startRoutine(LevelWise());
        return;
    }
    beginWith(*row);
}

void GameControl160::beginWith(const LevelStart& row) {
    VehicleSelection(row.vehicle);
    CarCamera->setActive(true);
    CarController->setActive(true);
    showLevelUi();
    follow(*HP_AT(vehicles, row.vehicle));
    if (row.extra == LevelStartExtra::simulatorPreset)
        DrivingSettings::ensure(world()).preset = DrivingPreset::simulator;
}

// The countdown display is already on (creation step); the vehicle, its camera, the controls
// and the pause button wait for the fly-over, so the intro cannot be paused.
Routine GameControl160::LevelWise() {
    AudioSource& music = *UIcONTROL160::instance->AudioSounds;
    music.setEnabled(false);
    co_await WaitSeconds{introSeconds};
    UIcONTROL160::instance->AudioSounds->setEnabled(true);
    beginWith(*startOf(carTransportStarts, introLevel));
}

}  // namespace hp::game

using hp::game::GameControl160;

HP_REGISTER(GameControl160)
    .field("vehicles", &GameControl160::vehicles)
    .field("Levels", &GameControl160::Levels)
    .field("endPositions", &GameControl160::endPositions)
    .field("CarController", &GameControl160::CarController)
    .field("CarCamera", &GameControl160::CarCamera)
    .field("Car_Done", &GameControl160::Car_Done)
    .field("rend", &GameControl160::rend)
    .op("VehicleSelection", &GameControl160::VehicleSelection)
    .op("LevelCheckForRotation", &GameControl160::LevelCheckForRotation)
    .instance(&GameControl160::instance);
