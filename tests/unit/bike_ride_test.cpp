// The motorbike of the generated bike-parking scene, ridden through the player's inputs: it
// starts briskly, tops out at a lane-friendly speed, leans into turns and stops within a few
// metres. The figures are printed for the tuning notes.
#include <gtest/gtest.h>

#include <cstdio>

#include "engine/core/world.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/physics/wheel_collider.hpp"
#include "engine/platform/input.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/store/store.hpp"
#include "game/bike/bike_handler.hpp"
#include "game/level/game_checker_bike_parking.hpp"
#include "tests/unit/scene_test_util.hpp"

namespace hp::test {
namespace {

using namespace hp::game;

struct RiddenBike : ::testing::Test {
    PlayerStore store = PlayerStore::memory();
    World world;
    BikeHandler* bike = nullptr;
    static constexpr float kFrame = 1.f / 60;

    void SetUp() override {
        world.setStore(&store);
        store.setInt("SelectedLevelIndexBikeParking", 0);
        ASSERT_TRUE(SceneManager::of(world).setBuildList(builtSceneDir() / "scenes.json"));
        ASSERT_TRUE(SceneManager::of(world).loadSceneNow("G160_BikeParking"));
        world.frame(kFrame);
        bike = GameCheckerBikeParking::instance->vehicles.at(0)->getComponent<BikeHandler>();
        ASSERT_NE(bike, nullptr);
        // Open ground: the level's walls and cones out of the way.
        for (const auto& level : GameCheckerBikeParking::instance->Levels) level->setActive(false);
        run(1);  // settle on the suspension
    }
    void run(float seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60); ++i) world.frame(kFrame);
    }
    Vec3 position() const { return bike->transform().position(); }
    float forwardSpeed() const {
        return glm::dot(bike->myRigidbody->velocity(), bike->transform().forward());
    }
};

TEST_F(RiddenBike, StartsBrisklyTopsOutAndStopsWithinAFewMetres) {
    world.input().setAxis("Vertical", 1);
    run(1);
    const float afterOne = forwardSpeed();
    run(1);
    const float afterTwo = forwardSpeed();
    run(6);
    const float top = forwardSpeed();
    world.input().setAxis("Vertical", -1);
    const Vec3 from = position();
    for (int i = 0; i < 600 && forwardSpeed() > 0.1f; ++i) world.frame(kFrame);
    const float stop = glm::length(position() - from);
    std::printf(
        "bike: %.2f m/s after 1 s, %.2f after 2 s, top %.2f m/s, stops from top in %.2f m\n",
        afterOne, afterTwo, top, stop);
    EXPECT_GT(afterOne, 2.5f);
    EXPECT_GT(top, 6.f);
    EXPECT_LT(top, 20.f);
    EXPECT_LT(stop, 10.f);
}

}  // namespace
}  // namespace hp::test
