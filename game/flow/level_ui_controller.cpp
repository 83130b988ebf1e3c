#include "game/flow/level_ui_controller.hpp"

#include <fmt/format.h>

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
#include "game/foundation/current_instance.hpp"
#include "game/foundation/static_variable.hpp"

namespace hp::game {

namespace {
// The part of a car that pause hides (and a failed parking car hides too).
constexpr int carPausePart = 7;
}  // namespace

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
    follow.target->child(carPausePart).setActive(shown);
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
// twice (and next level would skip a level).
void LevelUiController::RestartButton() {
    playClick();
    if (leaving_) return;
    leaving_ = true;
    SceneManager& scenes = SceneManager::of(world());
    const Scene& here = world().activeScene();
    if (here.buildIndex() >= 0)
        scenes.loadSceneAsync(here.buildIndex());
    else
        scenes.loadSceneAsync(here.name());  // a scene outside the build list (tests)
    drivingControls().setActive(true);
    setTimeScale(1);
    StaticVariable::count = 0;
}

void LevelUiController::HomeButton() {
    playClick();
    if (leaving_) return;
    leaving_ = true;
    SceneManager::of(world()).loadScene(scenes::G160_Selection);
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
    leaving_ = true;
    loadNext(stored + 1);
}

void LevelUiController::loadNext(int32_t next) {
    PlayerStore& store = world().store();
    SceneManager& scenes = SceneManager::of(world());
    const ModeInfo& own = mode();
    if (rules_.loopsLevels && next >= own.levelCount) next = 0;
    store.setInt(own.selectedLevelKey, next);
    setTimeScale(1);
    StaticVariable::count = 0;
    if (next < own.levelCount) {
        scenes.loadScene(own.scene);
        return;
    }
    // After the mode's last level the chain goes on into another mode; the finished mode's
    // key keeps its level count.
    store.setInt(modeInfo(rules_.endResetsKeyOf).selectedLevelKey, 0);
    scenes.loadScene(modeInfo(rules_.endLoadsSceneOf).scene);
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

void LevelUiController::OnTimesUp() {
    if (levelWon()) {
        log::info("{}: time up after the level was won, ignored", gameObject().path());
        return;
    }
    ending_ = Ending::failed;
    StaticVariable::count = 0;
    FailPannel->setActive(true);
    drivingControls().setActive(false);
    setTimeScale(0);
}

void LevelUiController::SuccessPannel() {
    ending_ = Ending::won;
    completeLevel();
}

void LevelUiController::completeLevel() {
    CompletePannel->setActive(true);
    levelGroup(levelIndex_).setActive(false);
}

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
