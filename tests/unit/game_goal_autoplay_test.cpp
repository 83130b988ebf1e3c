// The driver bot wins a sample of the built car-parking and off-road levels within their time
// (the level's countdown fails a level that takes too long).
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "engine/core/world.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/scenario/autoplay.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/store/store.hpp"
#include "game/foundation/modes.hpp"
#include "tests/unit/scene_test_util.hpp"

namespace hp::test {
namespace {

struct AutoplayCase {
    game::Mode mode;
    int level;
};

TEST(AutoplaySample, DriverWinsParkingAndOffroadLevels) {
    // Easy, middle and hard levels of each mode (the level tables grow harder down the list).
    const AutoplayCase cases[] = {{game::Mode::carParking, 0},  {game::Mode::carParking, 16},
                                  {game::Mode::carParking, 31}, {game::Mode::carParking, 49},
                                  {game::Mode::offroad, 0},     {game::Mode::offroad, 9},
                                  {game::Mode::offroad, 19}};
    for (const AutoplayCase& c : cases) {
        const game::ModeInfo& info = game::modeInfo(c.mode);
        SCOPED_TRACE(testing::Message() << info.scene << " level " << c.level);
        World world;
        PlayerStore store = PlayerStore::memory();
        world.setStore(&store);
        ASSERT_TRUE(SceneManager::of(world).setBuildList(builtSceneDir() / "scenes.json"));
        AutoplayOptions o;
        o.scene = std::string(info.scene);
        o.levelKey = std::string(info.selectedLevelKey);
        o.levelCount = info.levelCount;
        o.level = c.level;
        std::ostringstream out;
        EXPECT_EQ(runAutoplay(world, o, out), 0) << out.str();
    }
}

// Headless play skips camera placement and wheel-model poses; wheel rays take their candidates
// from one box query per car; the world's per-step passes visit only what moves; tagged rays
// with nothing tagged near are not cast; the island manager skips the scenery. None may change what
// happens: outcome, game time, hits and where the car ends, to the bit, against the window's path
// and Bullet's own code. Run in every build, release included.
TEST(AutoplaySample, HeadlessShortcutsChangeNoOutcome) {
    struct Variant {
        const char* name;
        bool skipPicture;
        bool gatherCandidates;
        bool leanPasses;
        bool cullTagged;
        bool leanIslands;
    };
    const Variant variants[] = {
        {"window path, a broadphase walk per ray, Bullet's passes and island manager, every "
         "tagged ray cast",
         false, false, false, false, false},
        {"window path", false, true, true, true, true},
        {"headless, Bullet's world passes", true, true, false, true, true},
        {"headless, Bullet's island manager", true, true, true, true, false},
        {"headless", true, true, true, true, true}};
    const AutoplayCase cases[] = {{game::Mode::carParking, 0},    {game::Mode::carParking, 16},
                                  {game::Mode::carParking, 49},   {game::Mode::offroad, 0},
                                  {game::Mode::offroad, 19},      {game::Mode::carTransport, 0},
                                  {game::Mode::bikeTransport, 0}, {game::Mode::bikeParking, 0}};
    std::vector<AutoplayLevelResult> reference;
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.name);
        World world;
        PlayerStore store = PlayerStore::memory();
        world.setStore(&store);
        world.random().seed(5);
        ASSERT_TRUE(SceneManager::of(world).setBuildList(builtSceneDir() / "scenes.json"));
        PhysicsWorld::of(world).gatherWheelCandidates = v.gatherCandidates;
        PhysicsWorld::of(world).leanWorldPasses = v.leanPasses;
        PhysicsWorld::of(world).cullTaggedRays = v.cullTagged;
        PhysicsWorld::of(world).leanIslands = v.leanIslands;
        std::vector<AutoplayLevelResult> results;
        for (const AutoplayCase& c : cases) {
            const game::ModeInfo& info = game::modeInfo(c.mode);
            AutoplayOptions o;
            o.scene = std::string(info.scene);
            o.levelKey = std::string(info.selectedLevelKey);
            o.levelCount = info.levelCount;
            o.level = c.level;
            o.skipPicture = v.skipPicture;
            o.results = &results;
            std::ostringstream out;
            runAutoplay(world, o, out);
        }
        ASSERT_EQ(results.size(), std::size(cases));
        if (reference.empty()) {
            for (auto& r : results) EXPECT_EQ(r.outcome, "won") << "level " << r.level;
            reference = results;
            continue;
        }
        for (size_t i = 0; i < results.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "case " << i << ", level " << results[i].level);
            EXPECT_EQ(results[i].outcome, reference[i].outcome);
            EXPECT_EQ(results[i].gameSeconds, reference[i].gameSeconds);
            EXPECT_EQ(results[i].hits, reference[i].hits);
            EXPECT_EQ(results[i].endPosition.x, reference[i].endPosition.x);
            EXPECT_EQ(results[i].endPosition.y, reference[i].endPosition.y);
            EXPECT_EQ(results[i].endPosition.z, reference[i].endPosition.z);
        }
    }
}

}  // namespace
}  // namespace hp::test
