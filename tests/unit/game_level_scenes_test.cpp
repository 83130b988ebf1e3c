// The generated scenes against the game's scene contracts, a scene that breaks them, and the
// level design's own consistency: routes start at their vehicle and end in their goal, times
// leave room.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/core/world.hpp"
#include "engine/physics/collider.hpp"
#include "engine/scene/scene_check.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/store/store.hpp"
#include "game/flow/countdown_timers.hpp"
#include "game/level/game_control_160.hpp"
#include "game/level/game_controler_bike.hpp"
#include "game/level/level_setup.hpp"
#include "tests/unit/scene_test_util.hpp"

namespace hp::test {
namespace {

namespace fs = std::filesystem;
using namespace hp::game;

// Runs the contract check over the whole output directory, so one broken scene fails the test and
// its problems are printed. The build list is then checked separately, because its order matters
// as well as its contents.
TEST(LevelSceneContracts, EveryGeneratedSceneHolds) {
    const auto problems = checkSceneDir(builtSceneDir());
    EXPECT_TRUE(problems.empty()) << problemText(problems);
    std::vector<std::string> names;
    std::vector<SceneProblem> unused;
    // Only the return value counts here; problems collected while reading the list are not looked
    // at.
    ASSERT_TRUE(readBuildList(builtSceneDir() / "scenes.json", names, unused));
    // Fatal on purpose: the lines below index the list directly, so it must be long enough first.
    ASSERT_GE(names.size(), 7u);
    EXPECT_EQ(names[0], "Splash");
    EXPECT_EQ(names[2], "G160_Selection");
    EXPECT_EQ(names[1], "M160_Menu");
}

// Everything a parking scene can get wrong that the file format cannot see, in one file.
TEST(LevelSceneContracts, BrokenSceneIsReportedBeforePlay) {
    const auto problems =
        checkSceneFile(fs::path(HP_TEST_DATA_DIR) / "level_contract" / "G160_Parking.scene.json");
    // All problems are joined into one text and each expectation is a substring search, so neither
    // the order of the reports nor extra ones between them matter.
    const std::string all = problemText(problems);
    for (const char* expected : {
             "GameCheckerParking.Levels: has 2 entries, the mode needs 50",
             "GameCheckerParking.Startposition: has 1 entries, the mode needs 50",
             "GameCheckerParking.camrotate: is none",
             "/Car: a car needs a child 7",
             "/Car: tag: a vehicle must be tagged \"Player\"",
             "/CarCamera: needs a FollowCamera component: GameCheckerParking.CarCamera holds it",
             "UICheckerParking.Pause: not set",
             "needs one VehicleManager component, has 0",
             "needs one TimeControllerParking component, has 0",
             "/Canvas/Pause: Button.onClick[0]: a binding without a target",
             "/Levels/Level 2: the level holds nothing tagged \"Hurdles\"",
             "/Levels/Level 2: the level has no Route for the driver",
             "/Levels/Level 1/Route/Leg 1: a forward marker after one reached backwards",
         })
        EXPECT_NE(all.find(expected), std::string::npos) << expected << "\nin:\n" << all;
    // The level that has its obstacle and route is not reported, nor its leg that backs last.
    EXPECT_EQ(all.find("/Levels/Level 1:"), std::string::npos) << all;
    // The colon straight after the path limits the search to that very object. Without it, a
    // search for "/Levels/Level 1" would also hit the complaint about its Leg 1, which is expected
    // above.
    EXPECT_EQ(all.find("/Levels/Level 1/Route/Leg 0:"), std::string::npos) << all;
}

// A generated scene changed in the ways a hand edit could: each change is caught.
TEST(LevelSceneContracts, ShortArraysAndMissingTagsInATransportScene) {
    nlohmann::ordered_json doc;
    // The edits are made on the parsed document of a scene that otherwise holds, so each report
    // searched for below comes from one of them.
    std::ifstream(builtSceneDir() / "G160_CarTransfer.scene.json") >> doc;
    auto& objects = doc["objects"];
    for (auto& o : objects) {
        // Objects are picked by id. If the generator renames one, its edit is silently skipped and
        // the matching expectation below fails, so look at the ids first when that happens.
        if (o["id"] == "game") {
            auto& setup = o["components"][0];
            // Dropping the last entry takes each array from 31 to 30, one short of what the mode
            // needs.
            setup["vehicles"].erase(setup["vehicles"].end() - 1);
            setup["endPositions"].erase(setup["endPositions"].end() - 1);
        }
        // Level 3 delivers one car, so a container count of 2 contradicts the level itself; the
        // array keeps its length.
        if (o["id"] == "uictl") o["components"][0]["Container"][3] = 2;
        if (o["id"] == "endpositions")
            for (auto& goal : o["children"])
                if (goal["id"] == "goal3")
                    for (auto& c : goal["children"]) c.erase("tag");
        // Children are counted from 0, so erasing from index 7 leaves 0 to 6. The vehicle then has
        // no child 7 and has lost its delivery detector, which gives two separate reports.
        if (o["id"] == "vehicles")
            for (auto& v : o["children"])
                if (v["id"] == "v6") {
                    // Child 7 on: the engine sound, the delivery detector, the cut-scene camera.
                    v["children"].erase(v["children"].begin() + 7, v["children"].end());
                    for (auto& c : v["components"])
                        if (c["type"] == "newpick") c["AnimaCam"] = nullptr;
                }
    }
    // The process id keeps test processes that run at the same time from writing to or deleting
    // each other's directory.
    const fs::path dir =
        fs::temp_directory_path() / ("hp_level_contract_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // on disk before the check opens it.
    std::ofstream(dir / "G160_CarTransfer.scene.json") << doc.dump();
    const std::string all = problemText(checkSceneFile(dir / "G160_CarTransfer.scene.json"));
    fs::remove_all(dir);
    EXPECT_NE(all.find("GameControl160.vehicles: has 30 entries, the mode needs 31"),
              std::string::npos)
        << all;
    // The tail of the message is left out here; the number of entries alone shows that the
    // shortened array was seen.
    EXPECT_NE(all.find("GameControl160.endPositions: has 30 entries"), std::string::npos) << all;
    EXPECT_NE(all.find("/EndPositions/Goal 3: the goal marker holds nothing tagged \"ParkPoint\""),
              std::string::npos)
        << all;
    EXPECT_NE(all.find("/Vehicles/Car 6: a car needs a child 7"), std::string::npos) << all;
    EXPECT_NE(all.find("/Vehicles/Car 6: a transport vehicle needs a ParkingPointCollider"),
              std::string::npos)
        << all;
    EXPECT_NE(all.find("/Vehicles/Car 6: newpick.AnimaCam: is none"), std::string::npos) << all;
    EXPECT_NE(all.find("UIcONTROL160.Container[3]: the level delivers 1 car(s)"), std::string::npos)
        << all;
}

// The components placed for the player and the developer are part of the contract: a bike
// parking scene without its second controller, its frame-time label or the swingarm's
// look-at is reported.
TEST(LevelSceneContracts, BikeParkingPropsAreRequired) {
    nlohmann::ordered_json doc;
    std::ifstream(builtSceneDir() / "G160_BikeParking.scene.json") >> doc;
    // A std::function rather than plain auto, because the lambda calls itself by name through the
    // reference capture. It walks the whole subtree, so the component is removed at whatever depth
    // it sits.
    std::function<void(nlohmann::ordered_json&)> dropLookAt = [&](nlohmann::ordered_json& o) {
        if (o.contains("components")) {
            auto& cs = o["components"];
            // remove_if only moves the kept components to the front; the outer erase then cuts off
            // the leftovers.
            cs.erase(std::remove_if(cs.begin(), cs.end(),
                                    [](const auto& c) { return c["type"] == "RearLookAt"; }),
                     cs.end());
        }
        if (o.contains("children"))
            for (auto& ch : o["children"]) dropLookAt(ch);
    };
    auto& objects = doc["objects"];
    for (auto& o : objects) {
        // The panels' buttons still find their operations on a first controller's class.
        if (o["id"] == "uimanager") o["components"][0]["type"] = "UICheckerBikeParking";
        // The object stays and only its components go, so what gets reported is the missing
        // component.
        if (o["id"] == "bikefps") o["components"] = nlohmann::ordered_json::array();
        dropLookAt(o);
    }
    const fs::path dir =
        fs::temp_directory_path() / ("hp_bike_contract_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "G160_BikeParking.scene.json") << doc.dump();
    const std::string all = problemText(checkSceneFile(dir / "G160_BikeParking.scene.json"));
    fs::remove_all(dir);
    for (const char* expected :
         {"needs one UiManagerBikeParking component, has 0", "needs one FPS component, has 0",
          "a motorbike needs a RearLookAt (its swingarm)"})
        EXPECT_NE(all.find(expected), std::string::npos) << expected << "\nin:\n" << all;
}

// Where the scenes ask for ads: the manager in the first scene only, a banner on the menu and
// the pause panels, the medium rectangle on the pause panels, interstitials on the completion
// panels only (never after a failure).
TEST(LevelSceneContracts, AdComponentsSitWhereAGoodPhoneGamePutsThem) {
    std::vector<std::string> names;
    std::vector<SceneProblem> unused;
    ASSERT_TRUE(readBuildList(builtSceneDir() / "scenes.json", names, unused));
    // scene -> object path -> component types
    std::map<std::string, std::map<std::string, std::vector<std::string>>> ads;
    // ShowSecondaryInterstitialAds is expected nowhere below. It is listed so that one placed in a
    // checked scene lands in the map and breaks the exact comparison.
    const std::set<std::string> adTypes{"AdsManager", "ShowBannerAds", "ShowMediumRectangle",
                                        "ShowInterstitialAds", "ShowSecondaryInterstitialAds"};
    for (const std::string& scene : names) {
        nlohmann::json doc;
        std::ifstream(builtSceneDir() / (scene + ".scene.json")) >> doc;
        // Builds each object's path from the names above it, starting from an empty parent:
        // "Canvas" and then "MainPanel" give "/Canvas/MainPanel". Siblings with the same name
        // share one path, and their ad components end up in the same list.
        std::function<void(const nlohmann::json&, const std::string&)> walk =
            [&](const nlohmann::json& objects, const std::string& parent) {
                for (const auto& o : objects) {
                    const std::string path = parent + "/" + o.value("name", "");
                    // The JSON is const here, where operator[] must not be used on a missing key.
                    // value() with an empty default lets objects without components or children
                    // pass through.
                    for (const auto& c : o.value("components", nlohmann::json::array()))
                        if (adTypes.count(c.value("type", "")))
                            ads[scene][path].push_back(c["type"]);
                    walk(o.value("children", nlohmann::json::array()), path);
                }
            };
        walk(doc["objects"], "");
    }
    using Types = std::vector<std::string>;
    // Whole maps are compared, so an ad component on another object of the scene fails just as a
    // missing one does.
    EXPECT_EQ(ads[names[0]], (std::map<std::string, Types>{{"/AdsManager", {"AdsManager"}}}));
    EXPECT_EQ(ads["M160_Menu"],
              (std::map<std::string, Types>{{"/Canvas/MainPanel", {"ShowBannerAds"}}}));
    int levelScenes = 0;
    for (const std::string& scene : names) {
        // A level scene that lost all its ads would be skipped here too; the count after the loop
        // catches that, as it would be 4 instead of 5.
        if (scene == names[0] || scene == "M160_Menu" || ads[scene].empty()) continue;
        SCOPED_TRACE(scene);
        ++levelScenes;
        // The types are compared in the order the components stand in the file, so swapping the
        // two on PauseAds fails as well.
        EXPECT_EQ(ads[scene],
                  (std::map<std::string, Types>{
                      // On a child, so the settings page can hide them.
                      {"/Canvas/PausePannel/PauseAds", {"ShowBannerAds", "ShowMediumRectangle"}},
                      {"/Canvas/CompletePannel", {"ShowInterstitialAds"}}}));
    }
    EXPECT_EQ(levelScenes, 5);  // every mode's level scene
}

// ---- the level design ----

struct GeneratedScene : ::testing::Test {
    // Declared before the world, which is given a pointer to it: members are destroyed in reverse
    // order, so the store outlives the world.
    PlayerStore store = PlayerStore::memory();
    World world;
    // Only registers the build list; each test loads the scenes it needs. A failed assertion here
    // keeps the test body from running.
    void SetUp() override {
        world.setStore(&store);
        ASSERT_TRUE(SceneManager::of(world).setBuildList(builtSceneDir() / "scenes.json"));
    }
    // Distance on the ground with the height left out: (3, 9, 4) and (0, 0, 0) are 5 apart.
    // Markers may therefore float above or below what they are compared with.
    static float flat(Vec3 a, Vec3 b) { return glm::length(Vec2(a.x - b.x, a.z - b.z)); }
    // The level must have a Route with a child at that index. The children of a leg are the
    // driver's markers, in driving order.
    static GameObject& route(GameObject& level, size_t leg) {
        return level.find("Route")->child(static_cast<long long>(leg));
    }
};

TEST_F(GeneratedScene, MarkerLevelRoutesRunFromTheStartMarkerIntoTheGoal) {
    for (const char* scene : {"G160_Parking", "G160_BikeParking", "Offroad_G160"}) {
        SCOPED_TRACE(scene);
        ASSERT_TRUE(SceneManager::of(world).loadSceneNow(scene));
        const auto* setup = world.find("/GameManager")->getComponent<MarkerLevelSetup>();
        ASSERT_NE(setup, nullptr);
        // Levels and Startposition run in parallel: entry i of one belongs to entry i of the
        // other.
        for (size_t i = 0; i < setup->Levels.size(); ++i) {
            SCOPED_TRACE(i);
            GameObject& level = *setup->Levels[i];
            GameObject& leg = route(level, 0);
            // A start and an end need two markers. This also keeps childCount() - 1 below from
            // wrapping round on an empty leg.
            ASSERT_GE(leg.childCount(), 2u);
            const Vec3 start = setup->Startposition[i]->transform().position();
            EXPECT_LT(flat(leg.child(0).transform().position(), start), 0.5f);
            GameObject* goal = level.find("Goal");
            ASSERT_NE(goal, nullptr);
            const Vec3 end =
                leg.child(static_cast<long long>(leg.childCount() - 1)).transform().position();
            EXPECT_LT(flat(end, goal->transform().position()), 0.5f);
        }
    }
}

TEST_F(GeneratedScene, TransportRoutesRunFromEachVehicleToItsGoalMarker) {
    ASSERT_TRUE(SceneManager::of(world).loadSceneNow("G160_CarTransfer"));
    const GameControl160& cars = *GameControl160::instance;
    for (size_t i = 0; i < cars.Levels.size(); ++i) {
        SCOPED_TRACE(i);
        GameObject& leg = route(*cars.Levels[i], 0);
        // Vehicles and end positions are both indexed by vehicle number, not by level, so the
        // start table has to translate the level first.
        const int32_t v = carTransportStarts[i].vehicle;
        EXPECT_LT(flat(leg.child(0).transform().position(),
                       cars.vehicles[static_cast<size_t>(v)]->transform().position()),
                  0.5f);
        const Vec3 end =
            leg.child(static_cast<long long>(leg.childCount() - 1)).transform().position();
        EXPECT_LT(flat(end, cars.endPositions[static_cast<size_t>(v)]->transform().position()),
                  0.5f);
    }
    ASSERT_TRUE(SceneManager::of(world).loadSceneNow("G160_BikeTransport"));
    const GameControlerBike& bikes = *GameControlerBike::instance;
    // For bikes only the start of the route is compared, not its end.
    for (size_t i = 0; i < bikes.Levels.size(); ++i) {
        SCOPED_TRACE(i);
        GameObject& leg = route(*bikes.Levels[i], 0);
        const int32_t v = bikeTransportStarts[i].vehicle;
        EXPECT_LT(flat(leg.child(0).transform().position(),
                       bikes.vehicles[static_cast<size_t>(v)]->transform().position()),
                  0.5f);
    }
}

// A road split round a block: the driver's route goes round it, with room for a car's half
// width, in the plain and the mirrored layout alike.
TEST_F(GeneratedScene, TransportRoutesKeepOffTheBlocksRoadsSplitAround) {
    for (const char* scene : {"G160_CarTransfer", "G160_BikeTransport"}) {
        SCOPED_TRACE(scene);
        ASSERT_TRUE(SceneManager::of(world).loadSceneNow(scene));
        GameObject* levels = world.find("/Levels");
        ASSERT_NE(levels, nullptr);
        // Counts the blocks really tested, so a scene in which none is found cannot pass without
        // checking anything.
        int blocks = 0;
        for (size_t i = 0; i < levels->childCount(); ++i) {
            GameObject& level = levels->child(static_cast<long long>(i));
            GameObject* legs = level.find("Route");
            ASSERT_NE(legs, nullptr);
            for (size_t c = 0; c < level.childCount(); ++c) {
                GameObject& block = level.child(static_cast<long long>(c));
                const auto* box = block.getComponent<BoxCollider>();
                if (block.name() != "Building" || !box) continue;
                ++blocks;
                SCOPED_TRACE(level.name());
                // Half the box plus 1 on each side in x and z: a 10 by 8 footprint gives limits of
                // 6 and 5. The box is taken as centred on its object, and the margin is in the
                // block's local units.
                const Vec3 half = box->size() * 0.5f + Vec3(1, 0, 1);
                for (size_t l = 0; l < legs->childCount(); ++l) {
                    GameObject& leg = legs->child(static_cast<long long>(l));
                    // Written as k + 1 < count because the count is unsigned: with an empty leg,
                    // count - 1 would wrap to a huge number.
                    for (size_t k = 0; k + 1 < leg.childCount(); ++k) {
                        const Vec3 a = leg.child(static_cast<long long>(k)).transform().position();
                        const Vec3 b =
                            leg.child(static_cast<long long>(k + 1)).transform().position();
                        // Samples each stretch at steps of a fiftieth of its length, so on 20
                        // units the points lie 0.4 apart.
                        for (float t = 0; t <= 1; t += 0.02f) {
                            // The point is brought into the block's own space, so a turned or
                            // mirrored block can still be compared along its axes. It is inside
                            // only when both x and z are within the limits; height is ignored.
                            const Vec3 q = block.transform().inverseTransformPoint(a + (b - a) * t);
                            EXPECT_FALSE(std::abs(q.x) < half.x && std::abs(q.z) < half.z)
                                << "leg " << l << " marker " << k;
                        }
                    }
                }
            }
        }
        EXPECT_GE(blocks, 5);  // the later levels fork
    }
}

TEST_F(GeneratedScene, EveryModeAllowsTimeForItsLevels) {
    for (const char* scene : {"G160_CarTransfer", "G160_BikeTransport", "G160_Parking",
                              "G160_BikeParking", "Offroad_G160"}) {
        SCOPED_TRACE(scene);
        ASSERT_TRUE(SceneManager::of(world).loadSceneNow(scene));
        // Asks for the base class, so one lookup serves the different timer components of the
        // modes.
        const auto* timer = world.find("/Canvas/Timer")->getComponent<CountdownTimer>();
        ASSERT_NE(timer, nullptr);
        // Ten entries in each mode, even in car parking with its 50 levels, so an index into this
        // array is not a level number.
        ASSERT_EQ(timer->timeToCompleteLevels.size(), 10u);
        for (int32_t t : timer->timeToCompleteLevels) {
            // Both bounds are inclusive and in seconds of game time: 30 and 400 themselves pass.
            EXPECT_GE(t, 30);
            EXPECT_LE(t, 400);
        }
    }
}

}  // namespace
}  // namespace hp::test
