/*
 * Carries out the start of a level. LevelSetup holds the steps that any mode can use, and
 * MarkerLevelSetup strings them together for the modes that begin on a start marker: it reads the
 * level index, puts vehicle 0 on that level's marker, then activates the vehicle, camera, controls
 * and display. The templates near the end tie this common code to one mode each through levelUi
 * and levelIndex, and a row of markerTable supplies the differences. The mode's UI controller must
 * already hold its level index when start runs.
 */
#include "game/level/level_setup.hpp"

#include "engine/core/checked.hpp"
#include "engine/core/world.hpp"
#include "engine/platform/application.hpp"
#include "engine/reflect/registry.hpp"
#include "engine/vehicle/car_controller.hpp"
#include "engine/vehicle/follow_camera.hpp"
#include "engine/vehicle/vehicle_manager.hpp"
#include "game/flow/parking_ui_controllers.hpp"
#include "game/flow/transport_ui_controllers.hpp"
#include "game/foundation/current_instance.hpp"
#include "game/foundation/mode_binding.hpp"
#include "game/foundation/vehicle_parts.hpp"
#include "game/level/game_checker_bike_parking.hpp"
#include "game/level/game_checker_offroad.hpp"
#include "game/level/game_checker_parking.hpp"
#include "game/level/game_control_160.hpp"
#include "game/level/game_controler_bike.hpp"

namespace hp::game {

namespace {
// Bike parking leaves the car camera's target as the scene set it up.
constexpr MarkerSetupRules markerTable[] = {
    {.mode = Mode::carParking,
     .levelCount = parkingLevelCount,
     .levelCheck = true,
     .setsFollowTarget = true},
    {.mode = Mode::bikeParking,
     .levelCount = parkingLevelCount,
     .levelCheck = true,
     .setsFollowTarget = false},
    {.mode = Mode::offroad, .levelCount = 0, .levelCheck = false, .setsFollowTarget = true},
};
}  // namespace

void LevelSetup::beginRunning() {
    world().screen().setSleepTimeout(Screen::neverSleep);
    world().time().timeScale = 1;
}

void LevelSetup::selectVehicle(std::vector<Ref<GameObject>>& vehicles,
                               std::vector<Ref<GameObject>>* goals, int32_t num) {
    // The vehicle number also picks the end position, so both lists must be in the same order.
    if (goals) at(*goals, num, "endPositions")->setActive(true);
    GameObject& vehicle = *HP_AT(vehicles, num);
    vehicle.setActive(true);
    vehicle.child(parts::vehicleFirst).setActive(true);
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
    // With a count of 50, indices 0 to 49 pass and 50 or -1 fail. A count of 0 lets every index
    // through, and then the arrays alone set the limit.
    return rules_.levelCount == 0 || (index >= 0 && index < rules_.levelCount);
}

void MarkerLevelSetup::VehicleSelection(int32_t num) {
    selectVehicle(vehicles, nullptr, num);
}

// Does nothing for an index the mode does not handle. It is also a registered operation, so it
// makes its own range test and does not rely on start.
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
    // The marker is read before start makes its own range test, so Startposition needs an entry
    // for the index in either case.
    Transform& marker = HP_AT(Startposition, index)->transform();
    Transform& car = HP_AT(vehicles, 0)->transform();
    car.setPosition(marker.position());
    car.setRotation(marker.rotation());
    // Off-road skips LevelCheckForRotation, so its level group is switched on here, after the
    // vehicle has been placed.
    if (!rules_.levelCheck) HP_AT(Levels, index)->setActive(true);
    if (!handles(index)) return;

    VehicleSelection(0);
    // CarCamera carries the follow camera, so it goes on before follow uses
    // FollowCamera::instance.
    CarCamera->setActive(true);
    CarController->setActive(true);
    showLevelUi();
    if (rules_.setsFollowTarget) follow(*HP_AT(vehicles, 0));
}

// ---- the per-mode classes ----

template <Mode M>
LevelUiController& LevelSetupFor<M>::levelUi() const {
    return currentUi<M>();
}
template <Mode M>
int32_t LevelSetupFor<M>::levelIndex() const {
    return currentUi<M>().levelIndex();
}

// The base class keeps a reference to its row, not a copy, so rows must outlive the component;
// markerTable lasts for the whole program.
template <class Self, Mode M>
MarkerSetupFor<Self, M>::MarkerSetupFor() : MarkerLevelSetup(modeRow<M>(markerTable)) {}
template <class Self, Mode M>
void MarkerSetupFor<Self, M>::awake() {
    // The static instance belongs to one pairing of class and mode, so the modes never replace
    // each other's current controller. The cast relies on Self deriving from this template.
    becomeCurrent(instance, static_cast<Self&>(*this));
}
template <class Self, Mode M>
LevelUiController& MarkerSetupFor<Self, M>::levelUi() const {
    return currentUi<M>();
}
template <class Self, Mode M>
int32_t MarkerSetupFor<Self, M>::levelIndex() const {
    return currentUi<M>().levelIndex();
}

// The template members are defined in this source file, so other sources can link only to the
// versions instantiated here. A new mode needs its own line.
template class LevelSetupFor<Mode::carTransport>;
template class LevelSetupFor<Mode::bikeTransport>;
template class MarkerSetupFor<GameCheckerParking, Mode::carParking>;
template class MarkerSetupFor<GameCheckerBikeParking, Mode::bikeParking>;
template class MarkerSetupFor<GameChecker_Offroad, Mode::offroad>;

}  // namespace hp::game

using hp::game::MarkerLevelSetup;

// The fields and operations of the three start-marker setups; each class inherits them.
HP_REGISTER(MarkerLevelSetup)
    .field("vehicles", &MarkerLevelSetup::vehicles)
    .field("Levels", &MarkerLevelSetup::Levels)
    .field("Startposition", &MarkerLevelSetup::Startposition)
    .field("CarController", &MarkerLevelSetup::CarController)
    .field("CarCamera", &MarkerLevelSetup::CarCamera)
    .field("camrotate", &MarkerLevelSetup::camrotate)
    .field("rend", &MarkerLevelSetup::rend)
    .op("VehicleSelection", &MarkerLevelSetup::VehicleSelection)
    .op("LevelCheckForRotation", &MarkerLevelSetup::LevelCheckForRotation);
