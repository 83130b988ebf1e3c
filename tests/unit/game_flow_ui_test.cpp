// In-level UI controllers on small level scenes of every mode: level index at creation, the
// driving preset, pause and resume, restart, home, the next-level chain, the endings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/media/audio.hpp"
#include "engine/reflect/registry.hpp"
#include "engine/store/store.hpp"
#include "engine/ui/text.hpp"
#include "engine/vehicle/car_controller.hpp"
#include "engine/vehicle/driving_settings.hpp"
#include "engine/vehicle/follow_camera.hpp"
#include "game/flow/level_result.hpp"
#include "game/foundation/camrotate.hpp"
#include "game/level/game_control_160.hpp"
#include "game/level/game_controler_bike.hpp"
#include "game_flow_scene.hpp"
#include "temp_dir.hpp"

namespace hp::test {
namespace {

using game::LevelUiController;
using game::StaticVariable;
using test::TempDir;

// Both integer extremes serve as stored level indexes, and the upper one also as an unlocked
// count, so a lookup or an increment done without a range check would show up here.
constexpr int32_t kIntMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kIntMin = std::numeric_limits<int32_t>::min();
constexpr Mode kAllModes[] = {Mode::carTransport, Mode::bikeTransport, Mode::carParking,
                              Mode::bikeParking, Mode::offroad};

// Each mode keeps its current controller in a static instance of its own class, so the lookup goes
// by mode. The result is null when tryGet finds no live controller, which lets a caller test for
// presence.
LevelUiController* uiOf(Mode m) {
    switch (m) {
        case Mode::carTransport:
            return game::UIcONTROL160::instance.tryGet();
        case Mode::bikeTransport:
            return game::UiCheckerBike::instance.tryGet();
        case Mode::carParking:
            return game::UICheckerParking::instance.tryGet();
        case Mode::bikeParking:
            return game::UICheckerBikeParking::instance.tryGet();
        case Mode::offroad:
            return game::UiChecker_Offroad::instance.tryGet();
    }
    return nullptr;
}

struct UiFlowTest : FlowFixture {
    // Looks the controller up afresh on each call, so after a reload it yields the new scene's
    // controller. A null only records a failure and the dereference still follows, so call this
    // once a scene of that mode is loaded.
    LevelUiController& ui(Mode m) {
        LevelUiController* c = uiOf(m);
        EXPECT_NE(c, nullptr);
        return *c;
    }
    DrivingPreset preset() { return DrivingSettings::ensure(world).preset; }
    std::string text(std::string_view path) { return object(path).getComponent<Text>()->text; }
};

// Stores index 7 before each load and checks the controller twice: straight after the load with no
// frame run, then after one frame, when the displays have been filled in.
TEST_F(UiFlowTest, ControllerIsCurrentAtCreationAndReadsTheStoredLevel) {
    for (Mode m : kAllModes) {
        SCOPED_TRACE(uiClassOf(m));
        store().setInt(game::modeInfo(m).selectedLevelKey, 7);
        ASSERT_TRUE(manager().loadSceneNow(game::modeInfo(m).scene));
        // Creation steps only: the setup of car transport already used the index.
        ASSERT_NE(uiOf(m), nullptr);
        // The index must be readable before any frame, because other objects' setup in the same
        // load may depend on it.
        EXPECT_EQ(ui(m).levelIndex(), 7);
        if (m == Mode::carTransport) {
            EXPECT_TRUE(active("/Levels/level7"));
        }
        if (m == Mode::bikeParking) {
            ASSERT_TRUE(game::UiManagerBikeParking::instance.alive());
            EXPECT_EQ(game::UiManagerBikeParking::instance->LevelIndexBikeParking, 7);
        }
        frame();
        // The index counts from 0 and the number shown from 1, so stored 7 appears as 8 while the
        // level's group is still named level7.
        EXPECT_EQ(ui(m).selectlevelshow, 8);
        EXPECT_EQ(text("/Canvas/levelNum"), "8");
        EXPECT_TRUE(active("/Levels/level7"));
        EXPECT_TRUE(active("/Canvas/timer"));
    }
}

// An index the mode has no level for falls back to 0, and that 0 is written back to the store as
// well as being used by the controller.
TEST_F(UiFlowTest, StoredLevelOutsideTheListPlaysLevelOne) {
    struct Case {
        Mode mode;
        int32_t stored;
    };
    // 20 is the first index past the end for car transport and offroad, and 50 for car parking,
    // since other tests here play 19 and 49 as last levels. The negative and huge values cover
    // both far sides.
    const Case cases[] = {
        {Mode::carTransport, 20},    {Mode::bikeTransport, kIntMax}, {Mode::carParking, 50},
        {Mode::carParking, kIntMin}, {Mode::bikeParking, -1},        {Mode::offroad, 20},
        {Mode::offroad, 1000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << uiClassOf(c.mode) << " stored " << c.stored);
        // A new capture for each case, so the count below covers the messages of this load alone.
        log::Capture log;
        play(c.mode, c.stored);
        EXPECT_EQ(ui(c.mode).levelIndex(), 0);
        // The default of -5 tells a missing key from a stored 0.
        EXPECT_EQ(store().getInt(game::modeInfo(c.mode).selectedLevelKey, -5), 0);
        size_t lines = 0;
        // The comparison adds 1 for a line holding the phrase and 0 otherwise.
        for (const std::string& l : log.lines()) lines += l.find("outside levels") != l.npos;
        EXPECT_EQ(lines, 1u) << "bike parking's second controller finds 0 already";
        // The level is playable: level 1's group, the pause button, the level number.
        EXPECT_TRUE(active("/Levels/level0"));
        EXPECT_TRUE(active("/Canvas/pause"));
        EXPECT_EQ(text("/Canvas/levelNum"), "1");
    }
}

// Loading a level may set the driving preset, keep it, or depend on the level. Car transport gives
// fun at 0 and 17 but simulator at 3 and 19, while bike parking keeps whatever was there.
TEST_F(UiFlowTest, DrivingPresetByModeAndLevel) {
    struct Case {
        Mode mode;
        int32_t level;
        DrivingPreset before, after;
    };
    const auto sim = DrivingPreset::simulator, fun = DrivingPreset::fun;
    // Where a mode should set the preset, the row starts from the opposite value, so a pass proves
    // a write. Rows with equal values prove that it was left alone: bike transport level 2 appears
    // with both presets for that reason.
    const Case cases[] = {
        {Mode::carTransport, 17, sim, fun},  {Mode::carTransport, 0, sim, fun},
        {Mode::carTransport, 3, fun, sim},   {Mode::carTransport, 19, fun, sim},
        {Mode::bikeTransport, 17, fun, sim}, {Mode::bikeTransport, 2, fun, fun},
        {Mode::bikeTransport, 2, sim, sim},  {Mode::bikeTransport, 10, fun, sim},
        {Mode::carParking, 30, sim, fun},    {Mode::offroad, 12, sim, fun},
        {Mode::bikeParking, 4, sim, sim},    {Mode::bikeParking, 4, fun, fun},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << uiClassOf(c.mode) << " level " << c.level);
        // Set before the load, because the level applies its own choice while it starts.
        DrivingSettings::ensure(world).preset = c.before;
        play(c.mode, c.level);
        EXPECT_EQ(preset(), c.after);
    }
}

// Pausing stops time, swaps the controls for the panel and hides a part of the car; resuming
// undoes all of it. The delivered count has to survive both, or the level would need a vehicle
// again that is already on the truck.
TEST_F(UiFlowTest, PauseFreezesAndResumeRestoresKeepingDeliveredVehicles) {
    play(Mode::carTransport, 0);
    StaticVariable::count = 1;  // one of the level's two cars already on the truck
    ui(Mode::carTransport).PauseButton();
    EXPECT_EQ(timeScale(), 0);
    EXPECT_TRUE(active("/Canvas/pausePanel"));
    EXPECT_FALSE(active("/controls"));
    EXPECT_FALSE(active("/car/carPart7"));
    EXPECT_EQ(StaticVariable::count, 1);
    // Without this frame the text read next would be one step old, and the comparison would fail
    // although the countdown had stopped.
    frame();  // the display shows the time from before each frame's step
    const std::string shown = text("/Canvas/timer");
    seconds(2);
    EXPECT_EQ(text("/Canvas/timer"), shown) << "the countdown holds while paused";

    ui(Mode::carTransport).ResumeButton();
    EXPECT_EQ(timeScale(), 1);
    EXPECT_FALSE(active("/Canvas/pausePanel"));
    EXPECT_TRUE(active("/controls"));
    EXPECT_TRUE(active("/car/carPart7"));
    EXPECT_EQ(StaticVariable::count, 1);
}

TEST_F(UiFlowTest, BikeTransportPauseHidesTheCarPartAndLeavesTheControls) {
    play(Mode::bikeTransport, 1);  // a car level: the car camera follows
    ASSERT_TRUE(active("/followcam"));
    ASSERT_FALSE(active("/cam"));
    ui(Mode::bikeTransport).PauseButton();
    EXPECT_EQ(timeScale(), 0);
    EXPECT_FALSE(active("/car/carPart7"));
    EXPECT_TRUE(active("/controls")) << "bike transport leaves the controls alone";
    ui(Mode::bikeTransport).ResumeButton();
    EXPECT_TRUE(active("/car/carPart7"));
    EXPECT_EQ(timeScale(), 1);
}

// The part to hide is looked up under the follow camera's target when pausing. If the lookup fails
// it is logged, and the time and the panel must still change, or the player could not pause at
// all.
TEST_F(UiFlowTest, PauseStillWorksWhenTheVehiclePartIsMissing) {
    play(Mode::carTransport, 0);
    // Retargeted after the level has started, so the camera's target no longer has the child that
    // the pause looks for.
    FollowCamera::instance->SetTarget(object("/goal"));  // no child 7 there
    log::Capture log;
    ui(Mode::carTransport).PauseButton();
    EXPECT_TRUE(log.contains("/goal has no child 7"));
    EXPECT_EQ(timeScale(), 0);
    EXPECT_TRUE(active("/Canvas/pausePanel"));
    ui(Mode::carTransport).ResumeButton();
    EXPECT_EQ(timeScale(), 1);
}

TEST_F(UiFlowTest, BikeTransportPauseHidesTheMotorbikePartByLevel) {
    const ClassInfo* bikeCamera = Registry::global().find("BikeCamera");
    // The motorbike camera is reached only by its registered name, so this file builds without its
    // type and the test skips where it is not registered.
    if (!bikeCamera) GTEST_SKIP() << "no motorbike camera registered yet";
    for (int32_t level : {4, 5}) {
        SCOPED_TRACE(level);
        play(Mode::bikeTransport, level);
        GameObject& holder = object("/cam");
        // Added only if the scene does not already carry one, so the object ends up with a camera
        // to aim in either case.
        if (!holder.getComponent("BikeCamera"))
            holder.addComponent(Registry::global().createComponent("BikeCamera"));
        Component& cam = *holder.getComponent("BikeCamera");
        ASSERT_EQ(
            bikeCamera->field("target")->set(cam, Value(ObjectRef{Ref<Object>(&object("/bike"))})),
            "");
        // Switched on after the target is set, so the camera does not become active without
        // something to follow.
        holder.setActive(true);
        // The part changes between levels 4 and 5: level 4 hides bikePart3, level 5 hides
        // bikePart2. Testing both sides pins the boundary.
        const std::string part =
            level < 5 ? "/bike/bikeFrame/bikePart3" : "/bike/bikeFrame/bikePart2";
        ui(Mode::bikeTransport).PauseButton();
        EXPECT_FALSE(object(part).activeSelf());
        ui(Mode::bikeTransport).ResumeButton();
        EXPECT_TRUE(object(part).activeSelf());
    }
}

// Once a level has failed, pause must not cover the failure panel, and resume must not set the
// time running or bring the controls back.
TEST_F(UiFlowTest, PauseAndResumeDoNothingOnceTheLevelHasEnded) {
    play(Mode::carParking, 2);
    ui(Mode::carParking).OnFail();
    ui(Mode::carParking).PauseButton();
    EXPECT_FALSE(active("/Canvas/pausePanel"));
    ui(Mode::carParking).ResumeButton();
    EXPECT_EQ(timeScale(), 0) << "the game must not run on behind the failure panel";
    EXPECT_FALSE(active("/controls"));
    EXPECT_TRUE(active("/Canvas/fail"));
}

TEST_F(UiFlowTest, RestartReloadsTheSameLevelOnce) {
    play(Mode::carParking, 4);
    // A leftover count, so the zero expected after the restart has to come from the restart
    // itself.
    StaticVariable::count = 3;
    ui(Mode::carParking).PauseButton();
    // The plain pointer is good for both calls because the reload waits for the end of the frame,
    // so the old controller is still alive here.
    LevelUiController* old = &ui(Mode::carParking);
    old->RestartButton();
    // The second press comes while the first reload is still pending and must not queue another.
    old->RestartButton();
    // Time, controls and count are put back by the button itself, before any frame has run.
    EXPECT_EQ(timeScale(), 1);
    EXPECT_TRUE(active("/controls"));
    EXPECT_EQ(StaticVariable::count, 0);
    // Count how often a fresh controller appears; headless, the reload lands at the end of
    // the frame it was asked in.
    int fresh = 0;
    // Holds the identity of the last controller seen; a different instance later means that the
    // scene was built again.
    Ref<game::UICheckerParking> seen = game::UICheckerParking::instance;
    // Far more frames than one reload takes, so a second load arriving late would still be
    // counted.
    for (int i = 0; i < 30; ++i) {
        frame();
        if (i == 0) {
            EXPECT_FALSE(manager().loadPending());
        }
        if (!(game::UICheckerParking::instance == seen)) {
            ++fresh;
            seen = game::UICheckerParking::instance;
        }
    }
    EXPECT_EQ(fresh, 1);
    EXPECT_EQ(sceneName(), "G160_Parking");
    EXPECT_EQ(ui(Mode::carParking).levelIndex(), 4);
    EXPECT_TRUE(active("/Levels/level4"));
}

TEST_F(UiFlowTest, HomeLoadsTheSelectionWithTheTimeStillFrozen) {
    play(Mode::bikeParking, 3);
    StaticVariable::count = 2;
    ui(Mode::bikeParking).PauseButton();
    ui(Mode::bikeParking).HomeButton();
    // The count is cleared at the press, while the scene changes only at the end of the next
    // frame.
    EXPECT_EQ(StaticVariable::count, 0);
    frame();
    EXPECT_EQ(sceneName(), "G160_Selection");
    EXPECT_EQ(timeScale(), 0) << "the selection scene sets it back itself";
}

// A build without the selection scene: Home fails with one error naming it, and the panel's
// other buttons still work (the level is not left waiting for a change that never comes).
TEST_F(UiFlowTest, FailedHomeLeavesRestartAndNextLevelWorking) {
    scenes.leaveOut(world, game::scenes::G160_Selection);
    // Restart and next level each leave the failed level, so they need separate passes, each
    // beginning with a new failure and a new failed Home.
    for (bool thenRestart : {true, false}) {
        SCOPED_TRACE(thenRestart ? "restart" : "next level");
        play(Mode::carParking, 2);
        ui(Mode::carParking).OnFail();
        // This reference tells whether the level was really left: it stays alive after the failed
        // Home and is dead after the following reload.
        Ref<game::UICheckerParking> failed = game::UICheckerParking::instance;
        hp::log::Capture log;
        ui(Mode::carParking).HomeButton();
        frame();
        EXPECT_EQ(sceneName(), "G160_Parking");
        EXPECT_TRUE(failed.alive());
        EXPECT_EQ(std::count_if(log.lines().begin(), log.lines().end(),
                                [](const std::string& l) {
                                    return l.find("'G160_Selection'") != std::string::npos;
                                }),
                  1);
        if (thenRestart)
            ui(Mode::carParking).RestartButton();
        else
            ui(Mode::carParking).NextLevelButton();
        frame();
        frame();
        EXPECT_FALSE(failed.alive()) << "the level was left";
        EXPECT_EQ(sceneName(), "G160_Parking");
        // Restart keeps index 2, and next level moves on to 3.
        EXPECT_EQ(ui(Mode::carParking).levelIndex(), thenRestart ? 2 : 3);
        EXPECT_FALSE(active("/Canvas/fail"));
        EXPECT_EQ(timeScale(), 1);
    }
}

// Next level into a mode whose scene this build lacks: nothing moves on, not the stored
// levels, not the clock, and Restart still works.
TEST_F(UiFlowTest, FailedNextLevelLeavesTheStoreAndThePanelAsTheyWere) {
    namespace keys = game::keys;
    // Bike transport follows the last car parking level, so leaving its scene out makes exactly
    // that step of the chain fail.
    scenes.leaveOut(world, game::scenes::G160_BikeTransport);
    // A successful step would set this key to 0, so 7 makes a premature write visible.
    store().setInt(keys::SelectedLevelIndexBikeParking, 7);
    play(Mode::carParking, 49);
    ui(Mode::carParking).SuccessPannel();
    world.time().timeScale = 0;  // as the goal trigger leaves it
    ui(Mode::carParking).NextLevelButton();
    frame();
    EXPECT_EQ(sceneName(), "G160_Parking");
    // Still 49: the mode's own index may advance to 50 only when the change of scene can go ahead.
    EXPECT_EQ(store().getInt(keys::SelectedLevelIndexParking, -1), 49);
    EXPECT_EQ(store().getInt(keys::SelectedLevelIndexBikeParking, -1), 7);
    EXPECT_EQ(timeScale(), 0);
    EXPECT_TRUE(active("/Canvas/complete"));
    ui(Mode::carParking).RestartButton();
    frame();
    frame();
    EXPECT_FALSE(active("/Canvas/complete"));
    EXPECT_EQ(ui(Mode::carParking).levelIndex(), 49);
}

// Within a mode the button adds one to the stored index and reloads. After the last level it also
// zeroes one other key and loads the next mode's scene, except in offroad, which wraps to its own
// level 0.
TEST_F(UiFlowTest, NextLevelRunsTheChainThroughTheModes) {
    struct Case {
        Mode mode;
        int32_t stored;
        std::string scene;
        int32_t ownKeyAfter;
        std::string_view zeroedKey;  // empty: none
        int32_t levelPlayed;         // in the scene loaded
    };
    namespace keys = game::keys;
    // For car transport at 19, the own key becomes 20, the bike key becomes 0 and the parking
    // scene loads. That scene reads its own untouched key, so level 13 is played.
    const Case cases[] = {
        {Mode::carTransport, 4, "G160_CarTransfer", 5, {}, 5},
        // The parking scene starts at its own key (13 here), not at the key zeroed.
        {Mode::carTransport, 19, "G160_Parking", 20, keys::SelectedLevelIndexBike, 13},
        {Mode::bikeTransport, 19, "G160_BikeParking", 20, keys::SelectedLevelIndexParking, 13},
        {Mode::carParking, 48, "G160_Parking", 49, {}, 49},
        {Mode::carParking, 49, "G160_BikeTransport", 50, keys::SelectedLevelIndexBikeParking, 13},
        {Mode::bikeParking, 49, "G160_CarTransfer", 50, keys::SelectedLevelIndex, 0},
        {Mode::offroad, 7, "Offroad_G160", 8, {}, 8},
        {Mode::offroad, 19, "Offroad_G160", 0, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << uiClassOf(c.mode) << " stored " << c.stored);
        // Gives all modes the same recognisable index before play stores this case's own. A 13
        // afterwards means a key was left alone, and a 0 in the zeroed key must come from the
        // button.
        for (const game::ModeInfo& m : game::modeTable) store().setInt(m.selectedLevelKey, 13);
        play(c.mode, c.stored);
        StaticVariable::count = 1;
        // Pausing first stops the clock, so the running time expected below has to come from the
        // next-level button.
        ui(c.mode).PauseButton();
        ui(c.mode).NextLevelButton();
        EXPECT_EQ(timeScale(), 1);
        EXPECT_EQ(StaticVariable::count, 0);
        // The keys are checked before the frame runs: they must be written by then, because the
        // scene loaded at the frame's end reads its level from them.
        EXPECT_EQ(store().getInt(game::modeInfo(c.mode).selectedLevelKey, -1), c.ownKeyAfter);
        if (!c.zeroedKey.empty()) {
            EXPECT_EQ(store().getInt(c.zeroedKey, -1), 0);
        }
        frame();
        EXPECT_EQ(sceneName(), c.scene);
        const game::ModeInfo* loaded = game::modeOfScene(sceneName());
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(ui(loaded->mode).levelIndex(), c.levelPlayed);
    }
}

// With an index outside the range it accepts, the button does nothing: the key keeps the odd
// value, time stays stopped by the pause, and no load is queued.
TEST_F(UiFlowTest, NextLevelIgnoresAStoredIndexOutsideItsGuard) {
    struct Case {
        Mode mode;
        int32_t tampered;
    };
    // Offroad refuses 50, while the following test shows it accepting 30, so its accepted range
    // reaches beyond its 20 levels.
    const Case cases[] = {{Mode::carTransport, 20}, {Mode::bikeTransport, -1},
                          {Mode::carParking, 50},   {Mode::bikeParking, kIntMax},
                          {Mode::offroad, kIntMin}, {Mode::offroad, 50}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << uiClassOf(c.mode) << " stored " << c.tampered);
        play(c.mode, 3);
        const std::string scene = sceneName();
        const std::string_view key = game::modeInfo(c.mode).selectedLevelKey;
        store().setInt(key, c.tampered);  // after the scene read its level
        ui(c.mode).PauseButton();
        ui(c.mode).NextLevelButton();
        EXPECT_EQ(store().getInt(key, 0), c.tampered);
        EXPECT_EQ(timeScale(), 0);
        frame();
        EXPECT_EQ(sceneName(), scene);
        EXPECT_FALSE(manager().loadPending());
    }
}

// 30 is past the last offroad level but still accepted, so it ends at 0 just as 19 does, instead
// of becoming 31.
TEST_F(UiFlowTest, OffroadNextLevelWrapsATamperedIndexInsideItsGuard) {
    play(Mode::offroad, 3);
    store().setInt(game::keys::SelectedLevelIndex_Offroad, 30);
    ui(Mode::offroad).NextLevelButton();
    EXPECT_EQ(store().getInt(game::keys::SelectedLevelIndex_Offroad, -1), 0);
    frame();
    EXPECT_EQ(sceneName(), "Offroad_G160");
}

// The unlocked count grows by one only when the level won is the newest one open. Winning level 3
// with 3 unlocked gives 4, but with 5 unlocked it stays 5.
TEST_F(UiFlowTest, OffroadSuccessUnlocksOnlyTheNewestLevel) {
    struct Case {
        int32_t selected;
        int32_t unlocked;  // -1: absent
        int32_t after;
    };
    // An absent key counts as 0, so winning level 0 gives 1. The last row holds the largest
    // integer, which must stay as it is and not overflow.
    const Case cases[] = {{3, 3, 4}, {3, 5, 5}, {0, -1, 1}, {19, 19, 20}, {2, kIntMax, kIntMax}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.selected << " with " << c.unlocked);
        // Removes the count left by the previous case; without this the absent-key case would find
        // one.
        store().clear();
        if (c.unlocked >= 0) store().setInt(game::keys::UnlockedLevels_Offroad, c.unlocked);
        play(Mode::offroad, c.selected);
        ui(Mode::offroad).SuccessPannel();
        EXPECT_EQ(store().getInt(game::keys::UnlockedLevels_Offroad, 0), c.after);
        EXPECT_TRUE(active("/Canvas/complete"));
        EXPECT_FALSE(active("/Levels/level" + std::to_string(c.selected)));
    }
}

// Both endings stop time, clear the count and show the failure panel. They differ in the level
// group, which failure hides and time up leaves, so the two orders are checked separately.
TEST_F(UiFlowTest, FailureAndTimeUpFreezeTheLevelWhicheverComesFirst) {
    for (bool failFirst : {true, false}) {
        SCOPED_TRACE(failFirst ? "fail, then time up" : "time up, then fail");
        play(Mode::bikeTransport, 2);
        StaticVariable::count = 1;
        LevelUiController& c = ui(Mode::bikeTransport);
        if (failFirst)
            c.OnFail();
        else
            c.OnTimesUp();
        EXPECT_EQ(StaticVariable::count, 0);
        EXPECT_EQ(timeScale(), 0);
        EXPECT_TRUE(active("/Canvas/fail"));
        EXPECT_FALSE(active("/controls"));
        EXPECT_EQ(active("/Levels/level2"), !failFirst) << "a bike-transport failure hides it";
        // The second ending must not restart time or close the panel. Failure arriving after time
        // up still hides the level group, so both orders finish in the same state.
        if (failFirst)
            c.OnTimesUp();
        else
            c.OnFail();
        EXPECT_EQ(timeScale(), 0);
        EXPECT_TRUE(active("/Canvas/fail"));
        EXPECT_FALSE(active("/Levels/level2"));
    }
}

// Success first hands the camera from following to orbiting the car, and about five seconds later
// shows the panel, hides the level and stops time.
TEST_F(UiFlowTest, CarTransportSuccessCirclesTheCarThenShowsThePanel) {
    play(Mode::carTransport, 0);
    GameObject& cam = object("/cam");
    ui(Mode::carTransport).SuccessPannel();
    EXPECT_FALSE(cam.getComponent<FollowCamera>()->enabled());
    game::camrotate* orbit = cam.getComponent<game::camrotate>();
    EXPECT_TRUE(orbit->enabled());
    EXPECT_EQ(orbit->Target.tryGet(), &object("/car"));
    EXPECT_FALSE(active("/controls"));
    EXPECT_TRUE(active("/Canvas/particles"));
    // A failure during the finishing seconds (the car rolling into water) changes nothing.
    ui(Mode::carTransport).OnFail();
    ui(Mode::carTransport).OnTimesUp();
    EXPECT_FALSE(active("/Canvas/fail"));
    // Brackets the delay: nothing at 4.9 seconds, the panel by 5.1. Time has to keep running in
    // between.
    seconds(4.9f);
    EXPECT_FALSE(active("/Canvas/complete"));
    EXPECT_EQ(timeScale(), 1);
    seconds(0.2f);
    EXPECT_TRUE(active("/Canvas/complete"));
    EXPECT_FALSE(active("/Levels/level0"));
    EXPECT_EQ(timeScale(), 0);
}

// In these modes the panel appears at once, with no finishing seconds, and the time scale stays 1.
// Whoever calls this has to stop the clock if it should stop.
TEST_F(UiFlowTest, ParkingSuccessShowsThePanelAndLeavesTheTimeToTheCaller) {
    for (Mode m : {Mode::carParking, Mode::bikeParking, Mode::bikeTransport}) {
        SCOPED_TRACE(uiClassOf(m));
        play(m, 6);
        ui(m).SuccessPannel();
        EXPECT_TRUE(active("/Canvas/complete"));
        EXPECT_FALSE(active("/Levels/level6"));
        EXPECT_EQ(timeScale(), 1);
    }
}

// The level's end (counter, best time) is one commit, and it is on the file by the end of the
// frame the completion panel shows in: closing the game then loses no win.
TEST_F(UiFlowTest, ALevelsEndIsOnTheFileByTheEndOfItsPanelsFrame) {
    TempDir dir("hp-level-end");
    PlayerStore file = PlayerStore::open(dir / "progress.db");
    // Swapped in before the level is played, so both its reads and its writes go to the
    // file-backed store.
    world.setStore(&file);
    play(Mode::carParking, 2);
    const std::string best = game::bestTimeKey(game::modeInfo(Mode::carParking).scene, 2);
    // Opens the file again on each call, so it sees only what has been written out, not values
    // still held by the running store. An absent key reads as -1.
    auto onFile = [&](std::string_view key) {
        return PlayerStore::open(dir / "progress.db").getInt(key, -1);
    };
    seconds(1);
    ui(Mode::carParking).goalReached();
    // With no stored value the addition starts from 2, which gives the 3 expected on the file at
    // the end.
    store().addInt("UnlockedLevelsParking", 1, 2);
    seconds(1);
    EXPECT_EQ(onFile("UnlockedLevelsParking"), -1);  // held until the panel
    ui(Mode::carParking).SuccessPannel();
    // Showing the panel does not write by itself; the commit comes with the frame that follows.
    EXPECT_EQ(onFile(best), -1);
    frame();
    EXPECT_EQ(onFile("UnlockedLevelsParking"), 3);
    EXPECT_GT(onFile(best), 0);
    // The local store is destroyed before the fixture's world, so the world must let go of it
    // first.
    world.setStore(nullptr);
}

TEST_F(UiFlowTest, StartEffectShowsForTheFirstSecondsOfGameTime) {
    struct Case {
        Mode mode;
        float shownFor;
    };
    for (const Case& c :
         {Case{Mode::carParking, 3}, Case{Mode::offroad, 3}, Case{Mode::bikeParking, 2}}) {
        SCOPED_TRACE(uiClassOf(c.mode));
        play(c.mode, 1);
        EXPECT_TRUE(active("/Canvas/effect"));
        ui(c.mode).PauseButton();
        // Longer than either effect lasts, so an effect timed by real seconds would be gone by
        // now.
        seconds(5);
        EXPECT_TRUE(active("/Canvas/effect")) << "held while paused";
        ui(c.mode).ResumeButton();
        // For a 3 second effect this checks 2.8 and then 3.1 seconds of running time; the paused
        // seconds count for nothing.
        seconds(c.shownFor - 0.2f);
        EXPECT_TRUE(active("/Canvas/effect"));
        seconds(0.3f);
        EXPECT_FALSE(active("/Canvas/effect"));
    }
}

TEST_F(UiFlowTest, PoliceSirenOnTheFirstFiveBikeLevels) {
    // 4 and 5 sit on either side of the switch, and 0 and 19 are the ends of the list.
    for (int32_t level : {0, 4, 5, 19}) {
        SCOPED_TRACE(level);
        play(Mode::bikeTransport, level);
        EXPECT_EQ(active("/Canvas/siren"), level < 5);
    }
}

TEST_F(UiFlowTest, CarTransportMusicIsOneOfTheFirstThreeClips) {
    play(Mode::carTransport, 0);
    // The audio members belong to the concrete class, and the cast is valid because this mode's
    // lookup returns that class.
    auto& c = static_cast<game::UIcONTROL160&>(ui(Mode::carTransport));
    AudioClip* playing = c.AudioSounds->clip.tryGet();
    ASSERT_NE(playing, nullptr);
    // Any of the three passes, so the test does not depend on which clip was picked.
    EXPECT_TRUE(playing == c.AudioSrc[0].tryGet() || playing == c.AudioSrc[1].tryGet() ||
                playing == c.AudioSrc[2].tryGet());
    EXPECT_TRUE(c.AudioSounds->isPlaying());
}

// The car goes from height 1 to 4 over the same spot and loses its tilt and roll, but keeps its
// heading.
TEST_F(UiFlowTest, ResetPositionSetsTheFollowedCarUprightAboveWhereItStands) {
    play(Mode::offroad, 2);
    Transform& car = object("/car").transform();
    car.setPosition(Vec3(4, 1, 5));
    car.setEulerAngles(Vec3(30, 70, 100));
    ui(Mode::offroad).ResetPosition();
    EXPECT_NEAR(car.position().y, 4, 1e-3);
    EXPECT_NEAR(car.position().x, 4, 1e-3);
    const Vec3 up = car.up();
    EXPECT_NEAR(up.y, 1, 1e-3);
    const Vec3 f = car.forward();
    // Works the heading out from the forward vector on the ground plane, which avoids comparing
    // Euler angles that can describe one rotation in several ways. The 70 degrees set above must
    // remain.
    EXPECT_NEAR(glm::degrees(std::atan2(f.x, f.z)), 70, 0.5);
}

}  // namespace
}  // namespace hp::test
