// The driver bot runs on the rules a mode registers: vehicle hand-over gives the next route
// leg, the outcome ends the level, and a scene's rules are registered once.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/world.hpp"
#include "engine/scenario/autoplay.hpp"
#include "engine/scenario/autoplay_rules.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/store/store.hpp"

namespace hp {
namespace {

// Runs the autoplay driver on tiny scenes written to a temporary folder, with rules that count
// calls instead of driving. Rules are registered in a global catalog together with a scene, a
// level key and a number of levels, and the driver creates them through the factory given there.
// The test never holds the rules object, so the routes asked for are collected in this global
// list. The catalog outlives a test, which is why the tests register different scene names.
std::vector<std::string> g_routes;

// Drives "First" for 5 frames, then hands over to "Second"; wins on frame 12.
class HandOverRules final : public AutoplayRules {
  public:
    // Counts its own calls, and the other methods go by that count. The twelfth call reports the
    // win.
    AutoplayOutcome outcome(World&) override {
        return ++frames_ >= 12 ? AutoplayOutcome::won : AutoplayOutcome::playing;
    }
    GameObject* currentVehicle(World& world) override {
        return world.find(frames_ < 5 ? "/First" : "/Second");
    }
    // Notes the vehicle and the leg number, so the test can see that a route is asked for once per
    // vehicle, with legs 0 and 1.
    std::string giveRoute(World&, GameObject& vehicle, int leg) override {
        g_routes.push_back(vehicle.name() + " " + std::to_string(leg));
        return {};
    }
    int hits(World&) override { return 3; }

  private:
    int frames_ = 0;
};

TEST(AutoplayRules, HandOverGivesTheNextLegAndTheRulesEndTheLevel) {
    const auto dir = std::filesystem::temp_directory_path() / "hp_autoplay_rules_test";
    std::filesystem::create_directories(dir);
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the build list is read.
    std::ofstream(dir / "scenes.json") << R"({"scenes": ["HandOver"]})";
    std::ofstream(dir / "HandOver.scene.json")
        << R"({"name": "HandOver", "objects": [{"name": "First"}, {"name": "Second"}]})";
    ASSERT_TRUE(AutoplayCatalog::global().add({"hand-over", "HandOver", "HandOverLevel", 2, 99},
                                              [] { return std::make_unique<HandOverRules>(); }));
    // Title, key and level count differ from the first entry; the scene name alone makes it a
    // duplicate.
    EXPECT_FALSE(AutoplayCatalog::global().add({"again", "HandOver", "K", 1, 0},
                                               [] { return std::make_unique<HandOverRules>(); }));
    // The problem list belongs to the global catalog, so only its newest entry is examined.
    EXPECT_EQ(AutoplayCatalog::global().problems().back(),
              "autoplay rules for HandOver are registered twice");

    World world;
    PlayerStore store = PlayerStore::memory();
    world.setStore(&store);
    ASSERT_TRUE(SceneManager::of(world).setBuildList(dir / "scenes.json"));
    AutoplayOptions o;
    o.scene = "HandOver";
    o.levelKey = "HandOverLevel";
    o.level = 1;
    std::ostringstream out;
    // The win comes on frame 12, and 12 steps of 1/60 s make the 0.2 s in the report.
    EXPECT_EQ(runAutoplay(world, o, out), 0) << out.str();
    EXPECT_EQ(g_routes, (std::vector<std::string>{"First 0", "Second 1"}));
    // The line names the level as the player numbers it: index 1 is level 2.
    EXPECT_NE(out.str().find("HandOver level 2: won, 0.2 s game time, 3 hits"), std::string::npos)
        << out.str();
    EXPECT_EQ(store.getInt("HandOverLevel", -1), 1);

    o.scene = "NoRulesForThis";
    // A scene without rules gives 2, which a caller can tell from the 1 given when levels were
    // lost.
    EXPECT_EQ(runAutoplay(world, o, out), 2);
    std::filesystem::remove_all(dir);
}

// Wins each level after a few frames, except the level `failing` of its mode's key.
class CountedRules final : public AutoplayRules {
  public:
    CountedRules(std::string key, int failing) : key_(std::move(key)), failing_(failing) {}
    // Starts the count afresh for a level; without this, rules kept for a second level would
    // decide it on their first call.
    void levelLoaded(World&) override { frames_ = 0; }
    AutoplayOutcome outcome(World& world) override {
        if (++frames_ < 3) return AutoplayOutcome::playing;
        // The level is read from the store under the mode's own key. If the key was never set, the
        // read gives -1, which for mode A equals its failing level, so a forgotten key shows up as
        // a loss.
        return world.store().getInt(key_, -1) == failing_ ? AutoplayOutcome::failed
                                                          : AutoplayOutcome::won;
    }
    GameObject* currentVehicle(World&) override { return nullptr; }
    std::string giveRoute(World&, GameObject&, int) override { return {}; }

  private:
    std::string key_;
    int failing_;
    int frames_ = 0;
};

TEST(AutoplayRules, AllModesPlaysEveryLevelOfEachModeThroughItsOwnKeyAndWinsOnlyWithAll) {
    const auto dir = std::filesystem::temp_directory_path() / "hp_autoplay_all_modes_test";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "scenes.json") << R"({"scenes": ["ModeA", "ModeB"]})";
    for (const char* name : {"ModeA", "ModeB"})
        std::ofstream(dir / (std::string(name) + ".scene.json"))
            << R"({"name": ")" << name << R"(", "objects": [{"name": "Ground"}]})";
    auto& catalog = AutoplayCatalog::global();
    ASSERT_TRUE(catalog.add({"mode a", "ModeA", "LevelA", 2, 101},
                            [] { return std::make_unique<CountedRules>("LevelA", -1); }));
    // Index 1 fails, which the report calls level 2 of ModeB.
    ASSERT_TRUE(catalog.add({"mode b", "ModeB", "LevelB", 3, 102},
                            [] { return std::make_unique<CountedRules>("LevelB", 1); }));

    World world;
    PlayerStore store = PlayerStore::memory();
    world.setStore(&store);
    ASSERT_TRUE(SceneManager::of(world).setBuildList(dir / "scenes.json"));
    std::ostringstream out;
    // One lost level is enough for the result 1: two wins in ModeA and two of three in ModeB make
    // 4 of 5.
    EXPECT_EQ(runAutoplayAllModes(world, {catalog.find("ModeA"), catalog.find("ModeB")}, out), 1);
    const std::string text = out.str();
    for (const char* line : {"ModeA level 1: won", "ModeB level 2: failed", "ModeB level 3: won",
                             "autoplay ModeA: 2 of 2 won", "autoplay ModeB: 2 of 3 won",
                             "all modes: 4 of 5 levels won"})
        EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
    // Each mode's last level went through its own key.
    EXPECT_EQ(store.getInt("LevelA", -1), 1);
    EXPECT_EQ(store.getInt("LevelB", -1), 2);

    std::ostringstream won;
    // With ModeA alone no level is lost, so the result is 0.
    EXPECT_EQ(runAutoplayAllModes(world, {catalog.find("ModeA")}, won), 0) << won.str();
    std::ostringstream none;
    EXPECT_EQ(runAutoplayAllModes(world, {}, none), 1) << "nothing played is not a win";
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace hp
