// A watched run is not a level played: on the built car parking scene with an answering probe,
// playing the level sends its start and failure events, watching that run back sends none, and
// the level played again after the watching sends its start again.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/gameobject.hpp"
#include "engine/core/world.hpp"
#include "engine/platform/application.hpp"
#include "engine/scenario/run_recorder.hpp"
#include "engine/scenario/run_watch.hpp"
#include "engine/sdk/analytics/analytics.hpp"
#include "engine/store/store.hpp"
#include "tests/threads/loopback_server.hpp"
#include "tests/unit/scene_test_util.hpp"

namespace hp::test {
namespace {

std::vector<std::string> levelEvents(World& world) {
    std::vector<std::string> names;
    std::ifstream in(analytics::Analytics::of(world).eventFile());
    for (std::string line; std::getline(in, line);)
        names.push_back(nlohmann::json::parse(line)["name"].get<std::string>());
    return names;
}

TEST(AnalyticsReplayTest, AWatchedRunSendsNoLevelEventsAndPlayingAgainDoes) {
    LoopbackServer probe;
    probe.http.Get("/probe", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("ok", "text/plain");
    });
    probe.start();
    const auto folder = std::filesystem::temp_directory_path() /
                        ("haulpark-analytics-replay-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    // The player's probe serves the scene's handler, which names none of its own.
    std::ofstream(folder / "analytics-settings.json")
        << nlohmann::json{{"probeUrl", probe.url("/probe")}}.dump();

    World world;
    world.application().setReachabilityOverride(Reachability::viaLocalArea);
    analytics::Analytics::of(world).setDataFolder(folder);
    PlayerStore store = PlayerStore::memory();
    RunRecorder::of(world);
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) world.frame(1.f / 60);
    };
    const std::vector<std::string> started{"Mode_started_Parkinglevel_started_1"};
    ASSERT_TRUE(loadBuiltScene(world, store, "G160_Parking", "SelectedLevelIndexParking", 0));
    frames(30);
    ASSERT_EQ(levelEvents(world), started) << "a level played reports its start";

    // Reversing at full throttle until the level fails (hits or time): its failure is reported
    // too.
    world.input().setAxis("Vertical", -1);
    auto failed = [&] {
        const GameObject* panel = world.find("/Canvas/FailPannel");
        return panel && panel->activeSelf();
    };
    for (int i = 0; i < 6000 && !failed(); ++i) frames(1);
    world.input().setAxis("Vertical", 0);
    ASSERT_TRUE(failed()) << "the run never failed";
    frames(30);
    const std::vector<std::string> played = levelEvents(world);
    ASSERT_EQ(played.size(), 2u);
    EXPECT_EQ(played[1], "Mode_Failed_ParkingLevel_Failed_1");
    ASSERT_TRUE(SceneManager::of(world).loadSceneNow("G160_Parking"));
    frames(30);
    ASSERT_EQ(levelEvents(world).size(), 3u);

    // Watching the failed run: its start and its failure are not sent again.
    RunWatch& watch = RunWatch::of(world);
    ASSERT_TRUE(watch.requestLastRun());
    watch.setSpeed(4);
    bool sawFailure = false;
    for (int i = 0; i < 4000 && watch.busy(); ++i) {
        watch.play(1.0 / 30);
        sawFailure = sawFailure || (watch.busy() && failed());
    }
    ASSERT_FALSE(watch.busy());
    EXPECT_TRUE(sawFailure) << "the watched run shows its failure";
    EXPECT_EQ(levelEvents(world).size(), 3u) << "nothing sent while the run was watched";

    // The level back after the watching is played, and reported, as before.
    frames(30);
    const std::vector<std::string> after = levelEvents(world);
    ASSERT_EQ(after.size(), 4u);
    EXPECT_EQ(after[3], started[0]);
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace hp::test
