#pragma once
// The in-level UI controller: the spine of a level scene. It reads the level index from the
// progress store when the scene creates it, shows the level number, picks the driving preset,
// answers the level's buttons, shows the failure and success panels, drives the time scale and
// decides which scene comes next.
//
// One class per mode (UIcONTROL160, UiCheckerBike, UICheckerParking, UICheckerBikeParking,
// UiManagerBikeParking, UiChecker_Offroad). They share this base; what differs is a row of
// LevelUiRules plus a few hooks for the mode's own vehicle parts and camera.
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "engine/core/checked.hpp"
#include "engine/core/component.hpp"
#include "engine/core/object.hpp"
#include "engine/core/routine.hpp"
#include "engine/scene/scene_manager.hpp"
#include "game/foundation/modes.hpp"

namespace hp {
class Text;
}

namespace hp::game {

// Why a level failed, for the failure panel. Failures reported through OnFail alone (a
// scene binding, a delayed call) have no known cause.
enum class FailCause : uint8_t { unknown, timeUp, hits, water, forbiddenArea, fellOff };

// What a level does to the car package's process-wide driving preset.
enum class PresetChoice : uint8_t { keep, simulator, fun };

struct LevelUiRules {
    Mode mode;
    // Next level does nothing for a stored index above this (or below 0).
    int32_t nextLevelGuard;
    // After the last level: loop back to level 1 of this mode (off-road) ...
    bool loopsLevels;
    // ... or set this mode's selected level to 0 and load that mode's scene.
    Mode endResetsKeyOf;
    Mode endLoadsSceneOf;
    // Pause and resume hide and show the driving controls.
    bool pauseHidesControls;
    // A failure also hides the level's object group.
    bool failHidesLevel;
    // Preset by level index; levels past the table take `presetOtherwise`.
    std::span<const PresetChoice> presetByLevel;
    PresetChoice presetOtherwise;
    // The start effect is shown for this long (0: the mode has none), then `startEffectEnd`
    // (a registered operation) hides it.
    float startEffectSeconds;
    std::string_view startEffectEnd;
};

class LevelUiController : public Component {
  public:
    // --- scene fields shared by every mode ---
    Ref<GameObject> Pause;  // pause button; the level setup shows it
    Ref<GameObject> PausePannel;
    Ref<GameObject> CompletePannel;
    Ref<GameObject> FailPannel;
    Ref<GameObject> ParkingImage;  // goal-progress fill, driven by the goal triggers
    Ref<GameObject> Timer;         // countdown display; the level setup shows it
    Ref<GameObject> cam;           // level camera
    Ref<GameObject> audio;         // click sound source
    Ref<Text> LevelNumText;
    int32_t selectlevelshow = 0;  // level number shown: index + 1

    void awake() override;
    void start() override;

    // --- operations (scene buttons and other components) ---
    void PauseButton();
    void ResumeButton();
    void RestartButton();
    void HomeButton();
    void NextLevelButton();
    void ResetPosition();
    void OnFail();
    void OnTimesUp();
    void SuccessPannel();

    const LevelUiRules& rules() const { return rules_; }
    const ModeInfo& mode() const { return modeInfo(rules_.mode); }
    int32_t levelIndex() const { return levelIndex_; }
    // Once a level is won, failures and the countdown no longer end it.
    bool levelWon() const { return ending_ == Ending::won || goalReached_; }
    // A goal trigger was entered: the level is won, though its panel comes a few seconds
    // later; pause stays available until then.
    void goalReached();

    // Reports a failure with its cause: the cause is kept for the failure panel (the first
    // one wins), then OnFail runs.
    void failBecause(FailCause cause);
    FailCause failCause() const { return failCause_; }
    // Seconds of game time from the level's start to its goal (pauses do not count); while
    // the level runs, the time so far.
    double levelSeconds() const;
    // The completed level's time and the best time kept for it, in hundredths of a second;
    // both 0 until the level is won.
    int32_t resultHundredths() const { return resultHundredths_; }
    int32_t bestHundredths() const { return bestHundredths_; }
    // Whether the completed level beat a best time kept before.
    bool beatBest() const { return beatBest_; }
    // Stars the completed level won (0 until it is won).
    int32_t stars() const { return stars_; }

    // What the stars are counted from: the level's countdown says how long the level allows,
    // the hit counter counts each hit.
    void setTimeAllowed(double seconds) { timeAllowed_ = seconds; }
    void countHit() { ++hits_; }
    int32_t hits() const { return hits_; }

  protected:
    // `levelIndex` is the class's own level-index field; `startEffect` its start-effect field,
    // for modes that have one.
    LevelUiController(const LevelUiRules& rules, int32_t& levelIndex,
                      Ref<GameObject>* startEffect = nullptr)
        : rules_(rules), levelIndex_(levelIndex), startEffect_(startEffect) {}

    // --- what each class supplies ---
    virtual void makeCurrent() = 0;
    // The level setup controller's on-screen driving controls and level groups.
    virtual GameObject& drivingControls() = 0;
    virtual GameObject& levelGroup(int32_t index) = 0;
    // Hooks around the shared steps.
    virtual void afterCreated() {}
    virtual void beforePreset() {}
    // Pause hides a part of the player's vehicle (false), resume shows it again (true).
    virtual void showVehiclePart(bool) {}
    // The mode's success steps; the default shows the panel and hides the level group.
    virtual void completeLevel();

    void playClick();
    void setTimeScale(float s);
    void endStartEffect();
    // Shows or hides the part of the car the follow camera follows that pause hides.
    void showFollowedCarPart(bool shown);

  private:
    enum class Ending { none, failed, won };

    void applyPreset();
    void loadNext(int32_t next);
    // Sets the one-change latch unless the change failed; true when the level is being left.
    bool leaveFor(const SceneChange& change);
    Routine watchReload(std::shared_ptr<AsyncOperation> op);

    const LevelUiRules& rules_;
    int32_t& levelIndex_;
    Ref<GameObject>* startEffect_;
    void keepResult();

    Ending ending_ = Ending::none;
    bool goalReached_ = false;
    FailCause failCause_ = FailCause::unknown;
    double startTime_ = 0;
    double finishTime_ = -1;  // below 0 while the level runs
    int32_t resultHundredths_ = 0;
    int32_t bestHundredths_ = 0;
    bool beatBest_ = false;
    int32_t stars_ = 0;
    double timeAllowed_ = 0;
    int32_t hits_ = 0;
    bool leaving_ = false;  // a scene change is on its way
};

// A mode's controller: the driving controls and level groups of the mode's setup controller.
template <Mode M>
class LevelUiOf : public LevelUiController {
  protected:
    using LevelUiController::LevelUiController;
    GameObject& drivingControls() override;
    GameObject& levelGroup(int32_t index) override;
};

// ... that is also the mode's current UI controller.
template <class Self, Mode M>
class LevelUiFor : public LevelUiOf<M> {
  public:
    static inline Ref<Self> instance;

  protected:
    using LevelUiOf<M>::LevelUiOf;
    void makeCurrent() override;
};

}  // namespace hp::game
