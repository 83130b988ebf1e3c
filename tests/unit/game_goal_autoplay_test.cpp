// The driver bot wins a sample of the built car-parking and off-road levels within their time
// (the level's countdown fails a level that takes too long).
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "engine/core/world.hpp"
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

}  // namespace
}  // namespace hp::test
