/*
 * Gives car parking, bike parking and off-road their rows of LevelUiRules and the few steps in
 * which they differ from the shared controller. Each constructor hands the base its rules and
 * references to its own level-index and start-effect fields, so the base reads and writes those
 * fields directly. The base then calls back through makeCurrent on creation, through the
 * registered operation that ends the start effect, and through completeLevel on success.
 */
#include "game/flow/parking_ui_controllers.hpp"

#include "engine/core/world.hpp"
#include "engine/reflect/registry.hpp"
#include "engine/store/store.hpp"
#include "game/foundation/current_instance.hpp"
#include "game/foundation/progress_counter.hpp"
#include "game/foundation/progress_keys.hpp"

namespace hp::game {

namespace {

// With an empty preset table every level index falls through to presetOtherwise, so each car
// parking level sets the fun preset when it starts.
constexpr LevelUiRules carParkingRules{
    .mode = Mode::carParking,
    .nextLevelGuard = 49,
    .loopsLevels = false,
    .endResetsKeyOf = Mode::bikeParking,
    .endLoadsSceneOf = Mode::bikeTransport,
    .pauseHidesControls = true,
    .failHidesLevel = false,
    .presetByLevel = {},
    .presetOtherwise = PresetChoice::fun,
    .startEffectSeconds = 3,
    .startEffectEnd = "effectfalse",
};

// Here keep makes applyPreset return early, so a bike parking level runs with whatever driving
// preset was set before it.
constexpr LevelUiRules bikeParkingRules{
    .mode = Mode::bikeParking,
    .nextLevelGuard = 49,
    .loopsLevels = false,
    .endResetsKeyOf = Mode::carTransport,
    .endLoadsSceneOf = Mode::carTransport,
    .pauseHidesControls = true,
    .failHidesLevel = false,
    .presetByLevel = {},
    .presetOtherwise = PresetChoice::keep,
    .startEffectSeconds = 2,
    .startEffectEnd = "startfalse",
};

// Off-road plays its twenty levels in a loop; the guard is never reached by next level.
constexpr LevelUiRules offroadRules{
    .mode = Mode::offroad,
    .nextLevelGuard = 49,
    .loopsLevels = true,
    .endResetsKeyOf = Mode::offroad,
    .endLoadsSceneOf = Mode::offroad,
    .pauseHidesControls = true,
    .failHidesLevel = false,
    .presetByLevel = {},
    .presetOtherwise = PresetChoice::fun,
    .startEffectSeconds = 3,
    .startEffectEnd = "effectfalse",
};

}  // namespace

// ---- UICheckerParking ----

UICheckerParking::UICheckerParking()
    : LevelUiFor(carParkingRules, LevelIndexParking, &starteffect) {}

// Run by name: start() schedules the rules' startEffectEnd after startEffectSeconds, so that
// string and the operation name registered below must stay the same.
void UICheckerParking::effectfalse() {
    endStartEffect();
}

// ---- UiChecker_Offroad ----

UiChecker_Offroad::UiChecker_Offroad()
    : LevelUiFor(offroadRules, LevelIndex_Offroad, &starteffect) {}

void UiChecker_Offroad::effectfalse() {
    endStartEffect();
}

// Off-road raises its own counter, and only for the newest unlocked level: replays unlock
// nothing.
void UiChecker_Offroad::completeLevel() {
    PlayerStore& store = world().store();
    const int32_t selected = store.getInt(keys::SelectedLevelIndex_Offroad, 0);
    const int32_t unlocked = store.getInt(keys::UnlockedLevels_Offroad, 0);
    // The newest level is the one whose index equals the counter: selected 3 with unlocked 3
    // raises it, selected 3 with unlocked 7 is a replay and writes nothing. On a fresh store both
    // read 0, so the first level counts. Once the counter has moved on, a repeated success call
    // for the same level no longer matches.
    if (selected == unlocked) store.setInt(keys::UnlockedLevels_Offroad, raisedCounter(unlocked));
    // The base step shows the panel and hides the level group; it comes last, so the unlock is
    // already stored if a panel step fails.
    LevelUiController::completeLevel();
}

// ---- bike parking ----

BikeParkingUi::BikeParkingUi()
    : LevelUiOf(bikeParkingRules, LevelIndexBikeParking, &start_effect) {}

void BikeParkingUi::startfalse() {
    endStartEffect();
}

// Both bike parking classes serve one mode and may share a scene, so each keeps its own current
// instance and neither displaces the other.
Ref<UICheckerBikeParking> UICheckerBikeParking::instance;
void UICheckerBikeParking::makeCurrent() {
    becomeCurrent(instance, *this);
}

Ref<UiManagerBikeParking> UiManagerBikeParking::instance;
void UiManagerBikeParking::makeCurrent() {
    becomeCurrent(instance, *this);
}

}  // namespace hp::game

using hp::game::BikeParkingUi;
using hp::game::LevelUiController;
using hp::game::UiChecker_Offroad;
using hp::game::UICheckerBikeParking;
using hp::game::UICheckerParking;
using hp::game::UiManagerBikeParking;

HP_REGISTER(UICheckerParking)
    .inherits<LevelUiController>()
    .field("LevelIndexParking", &UICheckerParking::LevelIndexParking)
    .field("starteffect", &UICheckerParking::starteffect)
    .op("effectfalse", &UICheckerParking::effectfalse)
    .instance(&UICheckerParking::instance);

HP_REGISTER(UiChecker_Offroad)
    .inherits<LevelUiController>()
    .field("LevelIndex_Offroad", &UiChecker_Offroad::LevelIndex_Offroad)
    .field("starteffect", &UiChecker_Offroad::starteffect)
    .op("effectfalse", &UiChecker_Offroad::effectfalse)
    .instance(&UiChecker_Offroad::instance);

// The shared shape of the two bike-parking controllers; scenes use the two classes.
HP_REGISTER(BikeParkingUi)
    .inherits<LevelUiController>()
    .field("LevelIndexBikeParking", &BikeParkingUi::LevelIndexBikeParking)
    .field("start_effect", &BikeParkingUi::start_effect)
    .op("startfalse", &BikeParkingUi::startfalse);

// The fields and startfalse come through BikeParkingUi's registration; only the instance is this
// class's own.
HP_REGISTER(UICheckerBikeParking)
    .inherits<BikeParkingUi>()
    .instance(&UICheckerBikeParking::instance);

HP_REGISTER(UiManagerBikeParking)
    .inherits<BikeParkingUi>()
    .instance(&UiManagerBikeParking::instance);
