#include "game/level/goal_triggers.hpp"

#include "engine/core/world.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/reflect/registry.hpp"
#include "engine/store/store.hpp"
#include "engine/ui/image.hpp"
#include "game/flow/parking_ui_controllers.hpp"
#include "game/foundation/current_instance.hpp"
#include "game/foundation/progress_keys.hpp"
#include "game/level/game_checker_bike_parking.hpp"
#include "game/level/game_checker_offroad.hpp"
#include "game/level/game_checker_parking.hpp"
#include "game/level/level_tables.hpp"

namespace hp::game {

namespace {
constexpr GoalRules carParkingGoal{.disablesEntrant = false,
                                   .partChild = 7,
                                   .partGrandchild = -1,
                                   .counterKey = keys::UnlockedLevelsParking};
constexpr GoalRules bikeParkingGoal{.disablesEntrant = true,
                                    .partChild = 0,
                                    .partGrandchild = 2,
                                    .counterKey = keys::UnlockedLevelsBikeParking};
constexpr GoalRules offroadGoal{
    .disablesEntrant = false, .partChild = 7, .partGrandchild = -1, .counterKey = {}};
}  // namespace

void GoalTrigger::update() {
    GameObject& image = *levelUi().ParkingImage;
    if (!image.activeInHierarchy()) return;
    Image& fill = required(image.getComponent<Image>(), "Image on ParkingImage");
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
    GameObject& vehicle = *HP_AT(setup.vehicles, 0);
    GameObject& part = rules_.partGrandchild < 0
                           ? vehicle.child(rules_.partChild)
                           : vehicle.child(rules_.partChild).child(rules_.partGrandchild);
    part.setActive(false);
    ui.ParkingImage->setActive(true);
    setup.camrotate->setActive(true);
    setup.CarCamera->setActive(false);
    setup.CarController->setActive(false);
    required(vehicle.getComponent<Rigidbody>(), "Rigidbody on vehicles[0]").setIsKinematic(true);
    invoke("Successfunc", successDelay);
    raiseCounter();
}

// First win of level L stores L + 1; once the key exists every win adds one.
void GoalTrigger::raiseCounter() {
    if (rules_.counterKey.empty()) return;
    const int32_t level = levelIndex();
    if (level < 0 || level >= parkingLevelCount) return;
    PlayerStore& store = world().store();
    store.setInt(rules_.counterKey, store.getInt(rules_.counterKey, level) + 1);
}

void GoalTrigger::Successfunc() {
    LevelUiController& ui = levelUi();
    ui.SuccessPannel();
    world().time().timeScale = 0;
    ui.ParkingImage->setActive(false);
}

Ref<ParkingPointColliderParking> ParkingPointColliderParking::instance;
ParkingPointColliderParking::ParkingPointColliderParking() : GoalTrigger(carParkingGoal) {}
void ParkingPointColliderParking::awake() {
    becomeCurrent(instance, *this);
}
LevelUiController& ParkingPointColliderParking::levelUi() const {
    return *UICheckerParking::instance;
}
MarkerLevelSetup& ParkingPointColliderParking::levelSetup() const {
    return *GameCheckerParking::instance;
}
int32_t ParkingPointColliderParking::levelIndex() const {
    return UICheckerParking::instance->LevelIndexParking;
}

Ref<ParkingPointColliderBikeParking> ParkingPointColliderBikeParking::instance;
ParkingPointColliderBikeParking::ParkingPointColliderBikeParking() : GoalTrigger(bikeParkingGoal) {}
void ParkingPointColliderBikeParking::awake() {
    becomeCurrent(instance, *this);
}
LevelUiController& ParkingPointColliderBikeParking::levelUi() const {
    return *UICheckerBikeParking::instance;
}
MarkerLevelSetup& ParkingPointColliderBikeParking::levelSetup() const {
    return *GameCheckerBikeParking::instance;
}
int32_t ParkingPointColliderBikeParking::levelIndex() const {
    return UICheckerBikeParking::instance->LevelIndexBikeParking;
}

Ref<ParkingPoint_Offroad> ParkingPoint_Offroad::instance;
ParkingPoint_Offroad::ParkingPoint_Offroad() : GoalTrigger(offroadGoal) {}
void ParkingPoint_Offroad::awake() {
    becomeCurrent(instance, *this);
}
LevelUiController& ParkingPoint_Offroad::levelUi() const {
    return *UiChecker_Offroad::instance;
}
MarkerLevelSetup& ParkingPoint_Offroad::levelSetup() const {
    return *GameChecker_Offroad::instance;
}
int32_t ParkingPoint_Offroad::levelIndex() const {
    return UiChecker_Offroad::instance->LevelIndex_Offroad;
}

}  // namespace hp::game

using namespace hp::game;

HP_REGISTER(GoalTrigger).op("Successfunc", &GoalTrigger::Successfunc);
HP_REGISTER(ParkingPointColliderParking)
    .inherits<GoalTrigger>()
    .instance(&ParkingPointColliderParking::instance);
HP_REGISTER(ParkingPointColliderBikeParking)
    .inherits<GoalTrigger>()
    .instance(&ParkingPointColliderBikeParking::instance);
HP_REGISTER(ParkingPoint_Offroad).inherits<GoalTrigger>().instance(&ParkingPoint_Offroad::instance);
