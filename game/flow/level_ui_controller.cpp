#include "game/flow/level_ui_controller.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "engine/core/log.hpp"
#include "engine/core/world.hpp"
#include "engine/media/audio.hpp"
#include "engine/reflect/registry.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/store/store.hpp"
#include "engine/ui/text.hpp"
#include "engine/vehicle/car_controller.hpp"
#include "engine/vehicle/driving_settings.hpp"
#include "engine/vehicle/follow_camera.hpp"
#include "game/flow/level_result.hpp"
#include "game/flow/parking_ui_controllers.hpp"
#include "game/flow/transport_ui_controllers.hpp"
#include "game/foundation/current_instance.hpp"
#include "game/foundation/mode_binding.hpp"
#include "game/foundation/static_variable.hpp"
#include "game/foundation/vehicle_parts.hpp"
#include "game/level/game_checker_bike_parking.hpp"
#include "game/level/game_checker_offroad.hpp"
#include "game/level/game_checker_parking.hpp"
#include "game/level/game_control_160.hpp"
#include "game/level/game_controler_bike.hpp"

namespace hp::game {

void LevelUiController::awake() {
    makeCurrent();
    // A stored index outside the level list would leave a level with no vehicle, no pause
    // button and no way out (the end-of-mode step leaves the finished mode's key at its level
    // count; a store can be tampered with). Such a level plays as level 1.
    const ModeInfo& m = mode();
    PlayerStore& store = world().store();
    int32_t stored = store.getInt(m.selectedLevelKey, 0);
    if (!m.holdsLevel(stored)) {
        log::warn("{}: stored {} = {} is outside levels 0..{}; playing level 1",
                  gameObject().path(), m.selectedLevelKey, stored, m.levelCount - 1);
        store.setInt(m.selectedLevelKey, 0);
        stored = 0;
    }
    levelIndex_ = stored;
    afterCreated();
}

void LevelUiController::start() {
    startTime_ = world().time().time;
    selectlevelshow = levelIndex_ + 1;
    LevelNumText->text = fmt::format("{}", selectlevelshow);
    beforePreset();
    if (startEffect_) (*startEffect_)->setActive(true);
    applyPreset();
    if (rules_.startEffectSeconds > 0) invoke(rules_.startEffectEnd, rules_.startEffectSeconds);
}

void LevelUiController::applyPreset() {
    PresetChoice choice = rules_.presetOtherwise;
    if (levelIndex_ >= 0 && static_cast<size_t>(levelIndex_) < rules_.presetByLevel.size())
        choice = rules_.presetByLevel[static_cast<size_t>(levelIndex_)];
    if (choice == PresetChoice::keep) return;
    DrivingSettings::ensure(world()).preset =
        choice == PresetChoice::fun ? DrivingPreset::fun : DrivingPreset::simulator;
}

void LevelUiController::endStartEffect() {
    (*startEffect_)->setActive(false);
}

void LevelUiController::playClick() {
    required(audio->getComponent<AudioSource>(), "AudioSource on audio").Play();
}

void LevelUiController::setTimeScale(float s) {
    world().time().timeScale = s;
}

void LevelUiController::showFollowedCarPart(bool shown) {
    FollowCamera& follow = *FollowCamera::instance;
    follow.target->child(parts::carHidden).setActive(shown);
}

// Pausing and resuming a level that has already ended would run the game on behind its
// failure or success panel (resume sets the time scale to 1 and shows the driving controls).
void LevelUiController::PauseButton() {
    if (ending_ != Ending::none) {
        playClick();
        return;
    }
    // The hidden part is cosmetic: a vehicle without it must not keep the game from pausing.
    world().guard(this, "PauseButton (vehicle part)", [&] { showVehiclePart(false); });
    playClick();
    setTimeScale(0);
    // The delivered-vehicle counter is kept: clearing it would lose a vehicle already
    // delivered in a two-vehicle transport level.
    PausePannel->setActive(true);
    if (rules_.pauseHidesControls) drivingControls().setActive(false);
}

void LevelUiController::ResumeButton() {
    if (ending_ != Ending::none) {
        playClick();
        return;
    }
    world().guard(this, "ResumeButton (vehicle part)", [&] { showVehiclePart(true); });
    playClick();
    setTimeScale(1);
    PausePannel->setActive(false);
    if (rules_.pauseHidesControls) drivingControls().setActive(true);
}

// One scene change per level: a second press while the first load is on its way would load
// twice (and next level would skip a level). A change that fails clears the latch (the scene
// manager has logged it, naming the scene), so the panel's buttons stay usable.
void LevelUiController::RestartButton() {
    playClick();
    if (leaving_) return;
    SceneManager& scenes = SceneManager::of(world());
    const Scene& here = world().activeScene();
    std::shared_ptr<AsyncOperation> op =
        here.buildIndex() >= 0 ? scenes.loadSceneAsync(here.buildIndex())
                               : scenes.loadSceneAsync(here.name());  // outside the build list
    if (op->failed()) return;
    leaving_ = true;
    startRoutine(watchReload(op));
    drivingControls().setActive(true);
    setTimeScale(1);
    StaticVariable::count = 0;
}

Routine LevelUiController::watchReload(std::shared_ptr<AsyncOperation> op) {
    co_await *op;
    if (op->failed()) leaving_ = false;
}

bool LevelUiController::leaveFor(const SceneChange& change) {
    leaving_ = !change.failed();
    return leaving_;
}

void LevelUiController::HomeButton() {
    playClick();
    if (leaving_) return;
    if (!leaveFor(SceneManager::of(world()).loadScene(scenes::G160_Selection))) return;
    StaticVariable::count = 0;
}

// The stored key, not the level-index field, says which level comes next.
void LevelUiController::NextLevelButton() {
    playClick();
    if (leaving_) return;
    const int32_t stored = world().store().getInt(mode().selectedLevelKey, 0);
    if (stored < 0 || stored > rules_.nextLevelGuard) {
        log::info("{}: next level ignored, stored {} = {}", gameObject().path(),
                  mode().selectedLevelKey, stored);
        return;
    }
    loadNext(stored + 1);
}

// The keys are written once the change is accepted (the next scene reads them when it loads at
// the end of the frame): a failed change leaves the store and the panel as they were.
void LevelUiController::loadNext(int32_t next) {
    PlayerStore& store = world().store();
    SceneManager& scenes = SceneManager::of(world());
    const ModeInfo& own = mode();
    if (rules_.loopsLevels && next >= own.levelCount) next = 0;
    // After the mode's last level the chain goes on into another mode; the finished mode's
    // key keeps its level count.
    const bool endOfMode = next >= own.levelCount;
    const ModeInfo& target = endOfMode ? modeInfo(rules_.endLoadsSceneOf) : own;
    if (!leaveFor(scenes.loadScene(target.scene))) return;
    store.setInt(own.selectedLevelKey, next);
    if (endOfMode) store.setInt(modeInfo(rules_.endResetsKeyOf).selectedLevelKey, 0);
    setTimeScale(1);
    StaticVariable::count = 0;
}

void LevelUiController::ResetPosition() {
    FollowCamera& follow = required(cam->getComponent<FollowCamera>(), "FollowCamera on cam");
    required(follow.targetCar(), "CarController on the followed car").resetOverride();
}

// A won level stays won: a failure reported afterwards (the car rolling into water while the
// camera circles it, the countdown running out during the finishing seconds) is ignored.
void LevelUiController::OnFail() {
    if (levelWon()) {
        log::info("{}: failure after the level was won, ignored", gameObject().path());
        return;
    }
    ending_ = Ending::failed;
    StaticVariable::count = 0;
    drivingControls().setActive(false);
    setTimeScale(0);
    FailPannel->setActive(true);
    if (rules_.failHidesLevel) levelGroup(levelIndex_).setActive(false);
}

void LevelUiController::failBecause(FailCause cause) {
    if (!levelWon() && ending_ == Ending::none && failCause_ == FailCause::unknown)
        failCause_ = cause;
    OnFail();
}

void LevelUiController::OnTimesUp() {
    if (levelWon()) {
        log::info("{}: time up after the level was won, ignored", gameObject().path());
        return;
    }
    if (ending_ == Ending::none && failCause_ == FailCause::unknown) failCause_ = FailCause::timeUp;
    ending_ = Ending::failed;
    StaticVariable::count = 0;
    FailPannel->setActive(true);
    drivingControls().setActive(false);
    setTimeScale(0);
}

// A level's end writes several keys (the unlocked counter, the best time, the stars): they
// reach the file in one commit, made by the end of the frame the completion panel shows in.
void LevelUiController::goalReached() {
    holdStoreWritesForLevelEnd(world());
    if (finishTime_ < 0) finishTime_ = world().time().time;
    goalReached_ = true;
}

double LevelUiController::levelSeconds() const {
    const double end = finishTime_ >= 0 ? finishTime_ : world().time().time;
    return std::max(0.0, end - startTime_);
}

void LevelUiController::SuccessPannel() {
    holdStoreWritesForLevelEnd(world());
    const bool first = ending_ != Ending::won;
    ending_ = Ending::won;
    if (finishTime_ < 0) finishTime_ = world().time().time;
    // The result is kept before the panel shows, so a failing panel step loses no record.
    if (first) world().guard(this, "SuccessPannel (best time)", [&] { keepResult(); });
    completeLevel();
    commitStoreWritesAtFrameEnd(world());
}

void LevelUiController::keepResult() {
    PlayerStore& store = world().store();
    const std::string bestKey = bestTimeKey(mode().scene, levelIndex_);
    const int32_t before = store.getInt(bestKey, 0);
    resultHundredths_ = toHundredths(levelSeconds());
    bestHundredths_ = keepBestTime(store, bestKey, resultHundredths_);
    beatBest_ = before > 0 && resultHundredths_ > 0 && resultHundredths_ < before;
    stars_ = starsFor(levelSeconds(), timeAllowed_, hits_);
    keepStars(store, starsKey(mode().scene, levelIndex_), stars_);
}

void LevelUiController::completeLevel() {
    CompletePannel->setActive(true);
    levelGroup(levelIndex_).setActive(false);
}

// ---- the per-mode classes ----

template <Mode M>
GameObject& LevelUiOf<M>::drivingControls() {
    return *currentSetup<M>().CarController;
}
template <Mode M>
GameObject& LevelUiOf<M>::levelGroup(int32_t index) {
    return *at(currentSetup<M>().Levels, index, "Levels");
}
template <class Self, Mode M>
void LevelUiFor<Self, M>::makeCurrent() {
    becomeCurrent(instance, static_cast<Self&>(*this));
}

template class LevelUiOf<Mode::carTransport>;
template class LevelUiOf<Mode::bikeTransport>;
template class LevelUiOf<Mode::carParking>;
template class LevelUiOf<Mode::bikeParking>;
template class LevelUiOf<Mode::offroad>;
template class LevelUiFor<UIcONTROL160, Mode::carTransport>;
template class LevelUiFor<UiCheckerBike, Mode::bikeTransport>;
template class LevelUiFor<UICheckerParking, Mode::carParking>;
template class LevelUiFor<UiChecker_Offroad, Mode::offroad>;

}  // namespace hp::game

using hp::game::LevelUiController;

// Fields and operations every mode's controller has; each class adds its own and inherits these.
HP_REGISTER(LevelUiController)
    .field("Pause", &LevelUiController::Pause)
    .field("PausePannel", &LevelUiController::PausePannel)
    .field("CompletePannel", &LevelUiController::CompletePannel)
    .field("FailPannel", &LevelUiController::FailPannel)
    .field("ParkingImage", &LevelUiController::ParkingImage)
    .field("Timer", &LevelUiController::Timer)
    .field("cam", &LevelUiController::cam)
    .field("audio", &LevelUiController::audio)
    .field("LevelNumText", &LevelUiController::LevelNumText)
    .field("selectlevelshow", &LevelUiController::selectlevelshow)
    .op("PauseButton", &LevelUiController::PauseButton)
    .op("ResumeButton", &LevelUiController::ResumeButton)
    .op("RestartButton", &LevelUiController::RestartButton)
    .op("HomeButton", &LevelUiController::HomeButton)
    .op("NextLevelButton", &LevelUiController::NextLevelButton)
    .op("ResetPosition", &LevelUiController::ResetPosition)
    .op("OnFail", &LevelUiController::OnFail)
    .op("OnTimesUp", &LevelUiController::OnTimesUp)
    .op("SuccessPannel", &LevelUiController::SuccessPannel);
