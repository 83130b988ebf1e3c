/*
 * Plays out a win from the moment the player's vehicle enters the goal volume. onTriggerEnter()
 * does the switch-over and raises the counter at once, update() fills the progress image during
 * the wait, and the delayed Successfunc() announces the win and stops the game clock. The shared
 * code reaches its mode's controllers only through levelUi() and levelSetup(), which each
 * GoalTriggerFor instantiation answers for its own mode.
 */
#include "game/level/goal_triggers.hpp"

#include "engine/core/world.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/reflect/registry.hpp"
#include "engine/store/store.hpp"
#include "engine/ui/image.hpp"
#include "game/flow/parking_ui_controllers.hpp"
#include "game/foundation/current_instance.hpp"
#include "game/foundation/mode_binding.hpp"
#include "game/foundation/vehicle_parts.hpp"
#include "game/level/game_checker_bike_parking.hpp"
#include "game/level/game_checker_offroad.hpp"
#include "game/level/game_checker_parking.hpp"

namespace hp::game {

namespace {
// Off-road's UI controller raises its counter, for the newest level only.
constexpr GoalRules goalTable[] = {
    {.mode = Mode::carParking,
     .disablesEntrant = false,
     .partChild = parts::carHidden,
     .partGrandchild = -1,
     .raisesCounter = true},
    {.mode = Mode::bikeParking,
     .disablesEntrant = true,
     .partChild = parts::bikeFirst,
     .partGrandchild = parts::bikeHidden,
     .raisesCounter = true},
    {.mode = Mode::offroad,
     .disablesEntrant = false,
     .partChild = parts::carHidden,
     .partGrandchild = -1,
     .raisesCounter = false},
};
}  // namespace

// Does nothing until onTriggerEnter() activates the image. The step is per frame, not per second:
// from empty, 1 / 0.005 = 200 frames fill it, which fits in the 5-second wait at 40 frames per
// second or more.
void GoalTrigger::update() {
    GameObject& image = *levelUi().ParkingImage;
    if (!image.activeInHierarchy()) return;
    Image& fill = required(image.getComponent(fill_), "Image on ParkingImage");
    fill.setFillAmount(fill.fillAmount() + fillPerFrame);
}

void GoalTrigger::onTriggerEnter(Collider& other) {
    if (!other.compareTag("Player")) return;
    if (rules_.disablesEntrant) {
        if (auto* box = other.gameObject().getComponent<BoxCollider>()) box->setEnabled(false);
    }
    LevelUiController& ui = levelUi();
    MarkerLevelSetup& setup = levelSetup();
    // The level counts as won from this moment: the countdown stops and a failure reported
    // during the wait no longer ends it, so the delayed success panel always comes.
    ui.goalReached();
    // The vehicle comes from the setup's list, not from `other`, because the collider that entered
    // may sit on a different object.
    GameObject& vehicle = *HP_AT(setup.vehicles, 0);
    GameObject& part = rules_.partGrandchild < 0
                           ? vehicle.child(rules_.partChild)
                           : vehicle.child(rules_.partChild).child(rules_.partGrandchild);
    part.setActive(false);
    ui.ParkingImage->setActive(true);
    setup.camrotate->setActive(true);
    setup.CarCamera->setActive(false);
    setup.CarController->setActive(false);
    // A kinematic body ignores forces, so the vehicle holds its place while game time runs on
    // towards the delayed call.
    required(vehicle.getComponent<Rigidbody>(), "Rigidbody on vehicles[0]").setIsKinematic(true);
    invoke("Successfunc", successDelay);
    // Raised at entry, so the unlock does not depend on the delayed announcement taking place.
    raiseCounter();
}

// First win of level L stores L + 1; once the key exists every win adds one.
void GoalTrigger::raiseCounter() {
    if (!rules_.raisesCounter) return;
    const int32_t level = levelUi().levelIndex();
    if (!mode_.holdsLevel(level)) return;
    PlayerStore& store = world().store();
    store.addInt(mode_.unlockedKey, 1, level);
}

void GoalTrigger::Successfunc() {
    LevelUiController& ui = levelUi();
    ui.SuccessPannel();
    // Game time may stop only now: the delay that led here was itself counted in game time.
    world().time().timeScale = 0;
    ui.ParkingImage->setActive(false);
}

// The base keeps references, not copies; goalTable has static storage, so its row outlives every
// trigger.
template <class Self, Mode M>
GoalTriggerFor<Self, M>::GoalTriggerFor() : GoalTrigger(modeRow<M>(goalTable), modeInfo(M)) {}
// The cast is valid because Self derives from GoalTriggerFor<Self, M>, which also gives each class
// its own `instance`.
template <class Self, Mode M>
void GoalTriggerFor<Self, M>::awake() {
    becomeCurrent(instance, static_cast<Self&>(*this));
}
template <class Self, Mode M>
LevelUiController& GoalTriggerFor<Self, M>::levelUi() const {
    return currentUi<M>();
}
template <class Self, Mode M>
MarkerLevelSetup& GoalTriggerFor<Self, M>::levelSetup() const {
    return currentSetup<M>();
}

// The template's members are defined in this file, so other files can link against them only
// through these instantiations. Another mode needs a line here and a row in goalTable.
template class GoalTriggerFor<ParkingPointColliderParking, Mode::carParking>;
template class GoalTriggerFor<ParkingPointColliderBikeParking, Mode::bikeParking>;
template class GoalTriggerFor<ParkingPoint_Offroad, Mode::offroad>;

}  // namespace hp::game

using namespace hp::game;

// onTriggerEnter() schedules this operation by its string, so the two spellings must match.
HP_REGISTER(GoalTrigger).op("Successfunc", &GoalTrigger::Successfunc);
HP_REGISTER(ParkingPointColliderParking)
    .inherits<GoalTrigger>()
    .instance(&ParkingPointColliderParking::instance);
HP_REGISTER(ParkingPointColliderBikeParking)
    .inherits<GoalTrigger>()
    .instance(&ParkingPointColliderBikeParking::instance);
HP_REGISTER(ParkingPoint_Offroad).inherits<GoalTrigger>().instance(&ParkingPoint_Offroad::instance);
