// The driver bot's off-road car over a sample of levels (hills, ramps and the terrain's bumps):
// it keeps its wheels under it, never rolling or pitching far past what a steep ramp asks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/world.hpp"
#include "engine/scenario/autoplay_rules.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/store/store.hpp"
#include "game/foundation/modes.hpp"
#include "tests/unit/scene_test_util.hpp"

namespace hp::test {
namespace {

TEST(OffroadCar, StaysUprightOverTheLevels) {
    const game::ModeInfo& info = game::modeInfo(game::Mode::offroad);
    const AutoplayCatalog::Entry* entry = AutoplayCatalog::global().find(info.scene);
    ASSERT_NE(entry, nullptr);
    for (int level : {0, 5, 11, 19}) {
        SCOPED_TRACE(testing::Message() << "level " << level + 1);
        World world;
        PlayerStore store = PlayerStore::memory();
        ASSERT_TRUE(loadBuiltScene(world, store, info.scene, info.selectedLevelKey, level));
        auto rules = entry->make();
        const float dt = 1.f / 60;
        world.frame(dt);
        rules->levelLoaded(world);
        GameObject* car = rules->currentVehicle(world);
        ASSERT_NE(car, nullptr);
        ASSERT_EQ(rules->giveRoute(world, *car, 0), "");
        float worst = 0;
        AutoplayOutcome outcome = AutoplayOutcome::playing;
        for (int f = 0; f < 60 * 240 && outcome == AutoplayOutcome::playing; ++f) {
            world.frame(dt);
            const float up = std::clamp(car->transform().up().y, -1.f, 1.f);
            worst = std::max(worst, glm::degrees(std::acos(up)));
            outcome = rules->outcome(world);
        }
        EXPECT_EQ(outcome, AutoplayOutcome::won);
        EXPECT_LT(worst, 38.f) << "the car tilted " << worst << " degrees";
    }
}

}  // namespace
}  // namespace hp::test
