/*
 * Takes a car-transport delivery from the arrival at the park point to the next car or the end of
 * the level. NextCall counts the arrival and starts the loading through newpick; after that
 * Complete closes the level, or NextCarSelection reads the level's hand-over row and moves the end
 * position, detector and vehicle selection on to the next car. The counter is static and shared,
 * so Complete sets it back to 0 before another level's arrivals are counted.
 */
#include "game/transport/parking_point_collider.hpp"

#include "engine/core/checked.hpp"
#include "engine/core/world.hpp"
#include "engine/media/animator.hpp"
#include "engine/reflect/registry.hpp"
#include "engine/store/store.hpp"
#include "engine/vehicle/car_controller.hpp"
#include "game/flow/transport_ui_controllers.hpp"
#include "game/foundation/current_instance.hpp"
#include "game/foundation/mode_binding.hpp"
#include "game/foundation/static_variable.hpp"
#include "game/foundation/vehicle_parts.hpp"
#include "game/level/game_control_160.hpp"
#include "game/props/scenery_props.hpp"
#include "game/transport/newpick.hpp"
#include "game/transport/transport_tables.hpp"

namespace hp::game {

namespace {

constexpr Mode mode = Mode::carTransport;

ParkingPointCollider& detectorOf(GameObject& vehicle) {
    return required(vehicle.getComponentInChildren<ParkingPointCollider>(true),
                    "ParkingPointCollider under " + vehicle.path());
}

hp::CarController& carOf(GameObject& vehicle) {
    return required(vehicle.getComponent<hp::CarController>(),
                    "CarController on " + vehicle.path());
}

}  // namespace

Ref<ParkingPointCollider> ParkingPointCollider::instance;

void ParkingPointCollider::awake() {
    becomeCurrent(instance, *this);
}

void ParkingPointCollider::NextCall() {
    // Counted before the comparison, so the arriving car is included: with a Container entry of 2,
    // the first arrival gives 1 and leaves the truck's animator alone, the second gives 2 and sets
    // it going. The test is for equality, so a count that started too high would miss it.
    ++StaticVariable::count;
    UiOf<mode>& ui = currentUi<mode>();
    newpick& pick = *newpick::ins;
    // The last car of the level: the truck drives off with it.
    if (HP_AT(ui.Container, ui.LevelIndex) == StaticVariable::count) {
        Animator& truck =
            required(pick.StaticTruck->getComponent<Animator>(), "Animator on StaticTruck");
        // The flag goes in before the animator is enabled, so it is already set when the animator
        // starts to run.
        truck.setBool("Go", true);
        truck.setEnabled(true);
    }
    pick.Exicute();
}

void ParkingPointCollider::Complete() {
    currentUi<mode>().SuccessPannel();
    PlayerStore& store = world().store();
    const std::string_view key = modeInfo(mode).unlockedKey;
    store.addInt(key, 1, 0);
    currentSetup<mode>().CarController->setActive(false);
    StaticVariable::count = 0;
}

// Level 2, for example, has the row 3 to 4 with switchPlanks: car 3 loses its end position,
// detector and carHidden child, car 4 is selected and gets its end position, detector and
// controller, and plank2 replaces plank1. A level outside the table has no row and changes
// nothing.
void ParkingPointCollider::NextCarSelection() {
    const HandOver* row = handOverOf(carHandOvers, currentUi<mode>().LevelIndex);
    if (!row) return;
    SetupOf<mode>& setup = currentSetup<mode>();
    GameObject& delivered = *HP_AT(setup.vehicles, row->delivered);
    GameObject& next = *HP_AT(setup.vehicles, row->next);

    HP_AT(setup.endPositions, row->delivered)->setActive(false);
    detectorOf(delivered).setEnabled(false);
    if (row->hidesPart7) delivered.child(parts::carHidden).setActive(false);

    if (row->extra == HandOverExtra::firstOrder) {
        // Vehicle 1's own controller is left as the scene has it.
        carOf(delivered).setEnabled(false);
        HP_AT(setup.endPositions, row->next)->setActive(true);
        detectorOf(next).setEnabled(true);
        setup.VehicleSelection(row->next);
        return;
    }
    // The parent is that of the object this component sits on, not the delivered vehicle looked up
    // by the row's index.
    if (row->extra == HandOverExtra::parentFirstChild)
        required(gameObject().parent(), "parent of " + gameObject().path())
            .child(parts::vehicleFirst)
            .setActive(true);
    setup.VehicleSelection(row->next);
    HP_AT(setup.endPositions, row->next)->setActive(true);
    detectorOf(next).setEnabled(true);
    carOf(next).setEnabled(true);
    if (row->extra == HandOverExtra::switchPlanks) {
        levelobjects& planks = *levelobjects::instance;
        planks.plank1->setActive(false);
        planks.plank2->setActive(true);
    }
}

}  // namespace hp::game

using hp::game::ParkingPointCollider;

HP_REGISTER(ParkingPointCollider)
    .op("NextCall", &ParkingPointCollider::NextCall)
    .op("Complete", &ParkingPointCollider::Complete)
    .op("NextCarSelection", &ParkingPointCollider::NextCarSelection)
    .instance(&ParkingPointCollider::instance);
