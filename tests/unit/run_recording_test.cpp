// Recorded runs: the file keeps every field, damage gives an error and never a crash, and a run
// played with changing time steps, keys, axes and clicks replays in a fresh world to the bit.
#include <gtest/gtest.h>

#include <bit>
#include <chrono>
#include <filesystem>
#include <string>

#include "engine/core/world.hpp"
#include "engine/platform/data_files.hpp"
#include "engine/platform/input.hpp"
#include "engine/platform/settings.hpp"
#include "engine/scenario/run_file.hpp"
#include "engine/scenario/run_ghost.hpp"
#include "engine/scenario/run_recorder.hpp"
#include "engine/scenario/run_replay.hpp"
#include "engine/scenario/run_watch.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/store/store.hpp"
#include "engine/ui/controls.hpp"
#include "engine/ui/ui_events.hpp"
#include "engine/ui/ui_focus.hpp"
#include "tests/unit/scene_test_util.hpp"
#include "tests/unit/temp_dir.hpp"

namespace hp::test {
namespace {

// Checks recorded runs from their bytes up to what a player sees. One run is built by hand for the
// encoding and damage tests; another is played through the real parking scene and feeds the
// replay, refusal and ghost tests. The tests that need a world give it a memory store before they
// load a scene, because the chosen level index is read from that store. The recorder closes a run
// when the level is loaded again or when it is told to finish, and the finished run is then
// compared, replayed or written to the data files.
RunRecording sampleRun() {
    RunRecording run;
    run.build = "build-1";
    run.scene = "G160_Parking";
    run.sceneHash = 0x0123456789abcdefull;
    run.levelKey = "SelectedLevelIndexParking";
    run.level = 7;
    run.start.seed = 99;
    run.start.draws = 12;
    run.start.time = 123.456;
    run.start.fixedOwed = 0.0125;
    run.start.frameCount = 4567;
    run.start.timeScale = 0;
    run.start.bindings = {{"camera", "v"}};
    // The second key is the first plus one character and its value is negative, so a mix-up of
    // keys with a shared beginning or a lost sign shows up. The third entry holds text instead of
    // a number.
    run.start.store = {{"BestTime_G160_Parking_1", false, 31, ""},
                       {"BestTime_G160_Parking_10", false, -4, ""},
                       {"Name", true, 0, "a b"}};
    run.start.values = {{"StaticVariable.count", 2}};
    RunFrameWriter frames;
    RunFrame f;
    f.dt = 1.f / 60;
    f.screen = std::make_pair(800, 600);
    // An axis carries its state in the float and a key carries it in the bits, so the two kinds
    // exercise different fields of an input.
    f.inputs = {{Input::Kind::axis, "Vertical", 0.25f, 0}, {Input::Kind::key, "c", 0, 3}};
    frames.add(f);
    // Two frames with nothing but a time step: the first repeats the step of the frame before it,
    // 12/720, and the second changes it to 13/720.
    frames.add(RunFrame{1.f / 60, {}, {}, {}});
    frames.add(RunFrame{13.f / 720, {}, {}, {}});
    RunFrame g;
    g.dt = 0.03125f;
    g.pointers = {{UiEvents::PointerAction::down, 10.5f, 20.25f, 3}};
    // The key name comes up a second time, after frames without input, and must read back as the
    // same name.
    g.inputs = {{Input::Kind::key, "c", 0, 4}};
    frames.add(g);
    // The frames travel inside the recording as one encoded string, which a RunFrameReader has to
    // unpack again after decodeRun.
    run.frames = frames.finish();
    run.vehicles = {"/Vehicles/Car"};
    // The second rotation is a half turn about y: the quaternion's w comes first, so the 1 lands
    // in y.
    run.poses = {{0.f, 0, {1, 2, 3}, identityQuat()}, {0.25f, 0, {1.5f, 2, -3}, Quat(0, 0, 1, 0)}};
    run.end = {"won", 12.5, 2, 4, {1.25f, -0.5f, 3}, Quat(0.5f, 0.5f, 0.5f, 0.5f)};
    return run;
}

TEST(RunFile, KeepsEveryField) {
    const RunRecording run = sampleRun();
    std::string error;
    auto back = decodeRun(encodeRun(run), error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->build, run.build);
    EXPECT_EQ(back->sceneHash, run.sceneHash);
    EXPECT_EQ(back->level, 7);
    EXPECT_EQ(back->start.time, run.start.time);
    EXPECT_EQ(back->start.fixedOwed, run.start.fixedOwed);
    EXPECT_EQ(back->start.frameCount, 4567);
    ASSERT_EQ(back->start.store.size(), 3u);
    EXPECT_EQ(back->start.store[1].key, "BestTime_G160_Parking_10");
    EXPECT_EQ(back->start.store[1].value, -4);
    EXPECT_EQ(back->start.store[2].text, "a b");
    EXPECT_EQ(back->start.values, run.start.values);
    EXPECT_EQ(back->end.outcome, "won");
    // The end position is compared exactly since a replay is judged against it, while the sampled
    // poses below are only held to a tolerance.
    EXPECT_EQ(back->end.position, run.end.position);  // to the bit
    ASSERT_EQ(back->poses.size(), 2u);
    EXPECT_NEAR(back->poses[1].position.x, 1.5f, 0.01f);
    EXPECT_NEAR(back->poses[1].rotation.y, 1.f, 1e-3f);

    RunFrameReader frames(back->frames);
    // The same frame object is passed to next() again and again, so next() has to clear what the
    // previous frame left in it. The two empty frames below would otherwise still show the axis
    // and key of the first.
    RunFrame f;
    ASSERT_TRUE(frames.next(f));
    EXPECT_EQ(f.screen, std::make_pair(800, 600));
    ASSERT_EQ(f.inputs.size(), 2u);
    EXPECT_EQ(f.inputs[0].name, "Vertical");
    EXPECT_EQ(f.inputs[0].value, 0.25f);
    EXPECT_EQ(f.inputs[1].bits, 3);
    for (float dt : {1.f / 60, 13.f / 720}) {
        ASSERT_TRUE(frames.next(f));
        EXPECT_EQ(f.dt, dt);
        EXPECT_TRUE(f.inputs.empty() && f.pointers.empty());
    }
    ASSERT_TRUE(frames.next(f));
    EXPECT_EQ(f.dt, 0.03125f);
    ASSERT_EQ(f.pointers.size(), 1u);
    EXPECT_EQ(f.pointers[0].y, 20.25f);
    EXPECT_EQ(f.inputs.at(0).name, "c");
    // next() returns false at the end of the data and on damage alike; only the empty error text
    // tells that this was a normal end.
    EXPECT_FALSE(frames.next(f));
    EXPECT_EQ(frames.error(), "");
}

// The body with its checksum, so the reader's own checks are tested, not the checksum's.
std::string signedBody(std::string body) {
    const uint64_t sum = fnv1a64(body);
    // Appends the sum as eight bytes, lowest first: a sum of 0x0123456789abcdef is stored as ef cd
    // ab 89 67 45 23 01.
    for (int i = 0; i < 8; ++i) body.push_back(static_cast<char>(sum >> (8 * i)));
    return body;
}

TEST(RunFile, DamageIsAnErrorNeverACrash) {
    const std::string good = encodeRun(sampleRun());
    // The last eight bytes are the checksum, so this leaves the bare body for cases that are
    // changed and then signed again.
    const std::string body = good.substr(0, good.size() - 8);
    std::string flipped = good;
    flipped[40] ^= 0x10;
    std::string version = good;
    // The checksum is not renewed here, yet the expected error names the version. The version
    // therefore has to be looked at before the checksum.
    version[5] = 9;
    // The build text claims a length far past the end of the file.
    std::string longText =
        body.substr(0, 6) + std::string("\xff\xff\xff\xff\x0f", 5) + body.substr(7);
    struct Case {
        const char* what;
        std::string bytes;
        const char* error;
    };
    // Unsigned damage must be caught by the checksum. The signed cases pass that test and reach
    // the field reader, which is why the same cut in half appears twice with different errors.
    const Case cases[] = {
        {"empty", "", "not a haulpark run recording"},
        {"another format", "PK\x03\x04 a zip file, say", "not a haulpark run recording"},
        {"another file version", version, "file version 9"},
        {"a flipped bit", flipped, "checksum"},
        {"cut short", good.substr(0, good.size() / 2), "checksum"},
        {"cut short, signed", signedBody(body.substr(0, body.size() / 2)), "damaged:"},
        {"a text longer than the file", signedBody(longText), "does not fit"},
        {"trailing bytes", signedBody(body + "xyz"), "after the end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        EXPECT_FALSE(decodeRun(c.bytes, error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

TEST(RunFile, DamagedFramesStopWithAnError) {
    struct Case {
        const char* what;
        std::string bytes;
    };
    // The lengths are given because most of these strings hold zero bytes: built from the bare
    // literal, the second one would end after its first byte.
    const Case cases[] = {
        {"a frame before any time step", std::string("\x06", 1)},
        {"an input name never given", std::string("\x01\0\0\x80\x3f\x03\x02\x05\x01\x06", 10)},
        {"a repeat of zero frames", std::string("\x01\0\0\x80\x3f\x07\x00", 7)},
        {"an unknown entry", std::string("\x01\0\0\x80\x3f\x63", 6)},
        {"a negative time step", std::string("\x01\0\0\x80\xbf\x06", 6)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunFrameReader frames(c.bytes);
        RunFrame f;
        int n = 0;
        while (frames.next(f)) ++n;
        // The damage comes before the first complete frame, so no frame may be handed out. The
        // loop would also stop at a normal end, hence the check of the error text after it.
        EXPECT_EQ(n, 0);
        EXPECT_NE(frames.error(), "");
    }
}

// Plays car parking level 3 as a player might: time steps that change, the throttle and
// steering axes, a key, a pause and resume by click, then leaves by loading the level again.
RunRecording playByHand() {
    World world;
    PlayerStore store = PlayerStore::memory();
    // The stored index counts from zero, so 2 selects level 3.
    store.setInt("SelectedLevelIndexParking", 2);
    world.setStore(&store);
    world.random().seed(5);
    // The result is dropped: the call is there to have the recorder in the world before the scene
    // loads and the run begins.
    RunRecorder::of(world);
    // EXPECT is used throughout this helper because a gtest ASSERT returns without a value, which
    // a function returning a recording cannot do.
    EXPECT_TRUE(SceneManager::of(world).setBuildList(builtSceneDir() / "scenes.json"));
    for (int i = 0; i < 3; ++i) world.frame(0.01f);  // the clock does not start at zero
    EXPECT_TRUE(SceneManager::of(world).loadSceneNow("G160_Parking"));
    // The four steps add up to 0.071 s and repeat 100 times, so the 400 frames cover about 7.1 s
    // of frame time.
    const float steps[] = {1.f / 60, 1.f / 45, 1.f / 90, 0.021f};
    Input& input = world.input();
    for (int i = 0; i < 400; ++i) {
        if (i == 20) input.setAxis("Vertical", 1);
        if (i == 90) input.setAxis("Horizontal", -0.6f);
        if (i == 140) input.pressKey("c");
        // Pause is clicked before frame 200 and Resume before frame 230. The 30 frames between
        // still go through world.frame and count towards the 400 the run must report.
        if (i == 200) {
            std::string error;
            EXPECT_TRUE(UiEvents::of(world).clickObject(*world.find("/Canvas/Pause"), error));
        }
        if (i == 230) {
            std::string error;
            EXPECT_TRUE(UiEvents::of(world).clickObject(
                *world.find("/Canvas/PausePannel/Window/Resume"), error));
        }
        if (i == 300) input.setAxis("Vertical", -1);
        world.frame(steps[i % 4]);
    }
    // Loading the level again closes the run with the outcome "left" and begins a new one, so the
    // finished run has to be fetched with lastFinished().
    EXPECT_TRUE(SceneManager::of(world).loadSceneNow("G160_Parking"));
    const auto& run = RunRecorder::of(world).lastFinished();
    EXPECT_TRUE(run);
    // The recording is copied out because the recorder's world ends with this function. Without a
    // finished run an empty recording is returned, so the failure is reported and nothing null is
    // dereferenced.
    return run ? *run : RunRecording{};
}

TEST(RunReplay, HandPlayedRunReplaysToTheBitInAFreshWorld) {
    const RunRecording run = playByHand();
    EXPECT_EQ(run.end.outcome, "left");
    EXPECT_EQ(run.end.frames, 400u);
    EXPECT_EQ(run.level, 2);
    EXPECT_GT(glm::length(run.end.position - run.poses.front().position), 1.f)
        << "the car should have driven off";
    // A minute of play takes a few KB.
    EXPECT_LT(encodeRun(run).size(), 4000u);

    World world;
    // This store stays empty: the level index and other starting values must come from the
    // recording, not from the world it is replayed in.
    PlayerStore store = PlayerStore::memory();
    world.setStore(&store);
    ASSERT_TRUE(SceneManager::of(world).setBuildList(builtSceneDir() / "scenes.json"));
    // No scene is loaded beforehand; the replay only gets the build list and has to find and load
    // the recording's scene itself.
    const ReplayReport r = replayRun(world, run);
    EXPECT_EQ(r.error, "");
    EXPECT_TRUE(r.differences.empty()) << testing::PrintToString(r.differences);
    EXPECT_EQ(r.end.outcome, "left");
}

TEST(RunReplay, AnotherBuildOrSceneVersionIsRefused) {
    World world;
    PlayerStore store = PlayerStore::memory();
    world.setStore(&store);
    ASSERT_TRUE(SceneManager::of(world).setBuildList(builtSceneDir() / "scenes.json"));
    RunRecording run = playByHand();
    // The untouched recording must be accepted first. Each refusal below can then be put down to
    // the one field changed in its copy.
    ASSERT_EQ(replayRefusal(world, run), "");
    RunRecording otherBuild = run;
    otherBuild.build = "0badc0de";
    EXPECT_NE(replayRefusal(world, otherBuild).find("another build"), std::string::npos);
    RunRecording otherScene = run;
    // Flipping one bit gives a different hash whatever the scene's real hash is.
    otherScene.sceneHash ^= 1;
    EXPECT_NE(replayRefusal(world, otherScene).find("another version of scene G160_Parking"),
              std::string::npos);
    RunRecording noScene = run;
    noScene.scene = "G999_Nowhere";
    EXPECT_NE(replayRefusal(world, noScene).find("no scene G999_Nowhere"), std::string::npos);
}

// A run's scene version is taken when the run ends, but stands for the file its first frame
// found: a file rewritten during the run gives no version, so the run is never replayed or
// driven along on the new level.
TEST(RunReplay, ASceneFileChangedDuringTheRunGivesNoVersion) {
    // The test changes a scene file's modification time, so it works on a copy and leaves the
    // built scenes alone for the other tests.
    TempDir dir("hp-run-version");
    std::filesystem::copy(builtSceneDir(), dir.path());
    const std::filesystem::path scene = dir.path() / "G160_Parking.scene.json";
    for (const bool rewrite : {false, true}) {
        SCOPED_TRACE(rewrite ? "rewritten" : "unchanged");
        World world;
        PlayerStore store = PlayerStore::memory();
        world.setStore(&store);
        RunRecorder& recorder = RunRecorder::of(world);
        ASSERT_TRUE(SceneManager::of(world).setBuildList(dir.path() / "scenes.json"));
        ASSERT_TRUE(SceneManager::of(world).loadSceneNow("G160_Parking"));
        for (int i = 0; i < 5; ++i) world.frame(1.f / 60);
        // Only the modification time moves, by five seconds; the content stays the same. That
        // alone must be enough for the run to lose its version.
        if (rewrite)
            std::filesystem::last_write_time(
                scene, std::filesystem::last_write_time(scene) + std::chrono::seconds(5));
        recorder.finishNow("left");
        ASSERT_TRUE(recorder.lastFinished());
        const uint64_t kept = recorder.lastFinished()->sceneHash;
        if (rewrite)
            EXPECT_EQ(kept, 0u);
        else
            EXPECT_EQ(kept, recorder.sceneVersion(scene));
        // The file on disk still has a version after the change, so the zero above comes from the
        // run and not from an unreadable file. It also keeps the unchanged case from passing as 0
        // equal to 0.
        EXPECT_NE(recorder.sceneVersion(scene), 0u);
    }
}

}  // namespace
}  // namespace hp::test

namespace hp::test {
namespace {

// The ghost of a level is its best run, on the scene version it was recorded on, while the
// setting is on; it passes through the poses it was sampled at.
TEST(RunGhostTest, BestRunDrivesAlongWhenAllowed) {
    RunRecording best = playByHand();
    ASSERT_GT(best.poses.size(), 10u);
    // The hand-played run ended as "left"; it is relabelled as won to stand in as the level's best
    // run.
    best.end.outcome = "won";
    struct Case {
        const char* what;
        bool setting;
        uint64_t versionChange;
        bool shown;
    };
    const Case cases[] = {{"on", true, 0, true},
                          {"switched off in the settings", false, 0, false},
                          {"recorded on another scene version", true, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        World world;
        PlayerStore store = PlayerStore::memory();
        store.setInt("SelectedLevelIndexParking", 2);
        world.setStore(&store);
        RunRecording kept = best;
        // XOR with 0 keeps the hash, and XOR with 1 makes it differ from the version of the scene
        // about to be loaded.
        kept.sceneHash ^= c.versionChange;
        // The run has to be stored before the scene loads, since the ghost's state is checked
        // straight after loading with no frame in between.
        DataFiles::of(world).write(keptRunName(kept.scene, 2, "best"), encodeRun(kept));
        // Takes the current values, changes one and sets them back, so the other settings keep
        // what they had.
        SettingsValues s = Settings::of(world).values();
        s.ghost = c.setting;
        Settings::of(world).set(s);
        ASSERT_TRUE(SceneManager::of(world).setBuildList(builtSceneDir() / "scenes.json"));
        RunGhost& ghost = RunGhost::of(world);
        ASSERT_TRUE(SceneManager::of(world).loadSceneNow("G160_Parking"));
        EXPECT_EQ(ghost.active(), c.shown);
        if (!c.shown) continue;
        EXPECT_FALSE(ghost.isHint());
        // A pose from the middle of the run. At its own sample time the ghost should be within 2
        // cm of it, and the pose's vehicle number indexes the recording's list of vehicle paths.
        const RunPose& p = best.poses[best.poses.size() / 2];
        auto at = ghost.at(p.time);
        ASSERT_TRUE(at);
        EXPECT_NEAR(glm::length(at->position - p.position), 0.f, 0.02f);
        EXPECT_EQ(at->vehicle->path(), best.vehicles[p.vehicle]);
    }
}

}  // namespace
}  // namespace hp::test

namespace hp::test {
namespace {

// The pause panel's REPLAY: greyed out until the level has a last run; pressed, the last run
// plays on a store of its own to its recorded end, and the level comes back with the player's
// store, key bindings and kept runs as they were.
TEST(RunWatchTest, PauseReplayPlaysTheLastRunAndBringsTheLevelBack) {
    World world;
    PlayerStore store = PlayerStore::memory();
    store.setInt("SelectedLevelIndexParking", 2);
    world.setStore(&store);
    RunRecorder::of(world);
    UiFocus::of(world);
    ASSERT_TRUE(SceneManager::of(world).setBuildList(builtSceneDir() / "scenes.json"));
    ASSERT_TRUE(SceneManager::of(world).loadSceneNow("G160_Parking"));
    // Looks the button up on each call, because loading the level again replaces the scene's
    // objects and a kept reference would dangle.
    auto replayButton = [&]() -> Button& {
        return *world.find("/Canvas/PausePannel/Window/Replay")->getComponent<Button>();
    };
    // The click is followed by one frame so the opened panel has been updated before its button is
    // examined.
    auto pause = [&] {
        std::string error;
        EXPECT_TRUE(UiEvents::of(world).clickObject(*world.find("/Canvas/Pause"), error)) << error;
        world.frame(1.f / 60);
    };
    for (int i = 0; i < 30; ++i) world.frame(1.f / 60);
    pause();
    EXPECT_FALSE(replayButton().interactable) << "no run of this level yet";

    // A run that drives off, then leaves: the level's last run.
    ASSERT_TRUE(SceneManager::of(world).loadSceneNow("G160_Parking"));
    world.input().setAxis("Vertical", 1);
    for (int i = 0; i < 150; ++i) world.frame(1.f / 60);
    // The throttle is released before the reload, so the run that starts next does not inherit it.
    world.input().setAxis("Vertical", 0);
    ASSERT_TRUE(SceneManager::of(world).loadSceneNow("G160_Parking"));
    const std::string lastName = keptRunName("G160_Parking", 2, "last");
    // The exact bytes are kept to show at the end that neither the abandoned run nor the replay
    // has overwritten them.
    const std::optional<std::string> kept = DataFiles::of(world).read(lastName, kMaxRunFileBytes);
    ASSERT_TRUE(kept);
    std::string error;
    const RunEnd recordedEnd = decodeRun(*kept, error)->end;

    // The player's own since: a store entry and a key binding the recording does not have.
    store.setInt("SinceTheRun", 7);
    world.input().setKeyBindings({{"camera", "x"}});
    for (int i = 0; i < 20; ++i) world.frame(1.f / 60);
    // With the keyboard: Escape pauses, the focus starts on RESUME; REPLAY is the fourth,
    // under HOME.
    for (const char* key : {"escape", "down", "down", "down"}) {
        // One frame per key, so that each press is handled before the next: Escape opens the
        // panel, and three steps down go from the first button to the fourth.
        world.input().pressKey(key);
        world.frame(1.f / 60);
    }
    ASSERT_TRUE(replayButton().interactable);
    EXPECT_EQ(UiFocus::of(world).focused(), &replayButton());
    world.input().pressKey("return");
    world.frame(1.f / 60);
    RunWatch& watch = RunWatch::of(world);
    ASSERT_TRUE(watch.busy());
    watch.setSpeed(4);
    // The limit of 1000 calls turns a replay that never ends into a failure at the next check
    // instead of a hang.
    for (int i = 0; i < 1000 && watch.busy(); ++i) watch.play(1.0 / 30);
    ASSERT_FALSE(watch.busy());

    // The replay is recorded as well, so its end can be compared with the stored run, frame count
    // and position exactly.
    const auto& replayed = RunRecorder::of(world).lastFinished();
    ASSERT_TRUE(replayed);
    EXPECT_EQ(replayed->end.frames, recordedEnd.frames);
    EXPECT_EQ(replayed->end.position, recordedEnd.position);
    // Compares addresses: the world must be back on the player's own store object, not on a copy
    // with the same entries.
    EXPECT_EQ(&world.store(), &store);
    EXPECT_EQ(store.getInt("SinceTheRun", 0), 7);
    EXPECT_EQ(store.getInt("SelectedLevelIndexParking", -1), 2);
    EXPECT_EQ(world.input().keyBindings().at("camera"), "x");
    EXPECT_EQ(DataFiles::of(world).read(lastName, kMaxRunFileBytes), kept)
        << "neither the run given up nor the replay is kept as the last run";
    EXPECT_EQ(world.activeScene().name(), "G160_Parking");
    // The replay was started from the pause panel, so a time scale left over from the pause would
    // leave the level frozen.
    EXPECT_EQ(world.time().timeScale, 1.f);
    for (int i = 0; i < 30; ++i) world.frame(1.f / 60);
    EXPECT_TRUE(RunRecorder::of(world).active() && !RunRecorder::of(world).replaying())
        << "the level is played and recorded again";
    pause();
    EXPECT_TRUE(replayButton().interactable);
}

}  // namespace
}  // namespace hp::test
