// The motorbike of the generated bike-parking scene, ridden through the player's inputs: it
// starts briskly, tops out at a lane-friendly speed, leans into turns and stops within a few
// metres. The figures are printed for the tuning notes.
#include <gtest/gtest.h>

#include <cstdio>

#include "engine/core/world.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/physics/wheel_collider.hpp"
#include "engine/platform/input.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/store/store.hpp"
#include "game/bike/bike_handler.hpp"
#include "game/flow/parking_ui_controllers.hpp"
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
        store.setInt("Mode_Select", mode());
        ASSERT_TRUE(SceneManager::of(world).setBuildList(builtSceneDir() / "scenes.json"));
        ASSERT_TRUE(SceneManager::of(world).loadSceneNow("G160_BikeParking"));
        world.frame(kFrame);
        bike = GameCheckerBikeParking::instance->vehicles.at(0)->getComponent<BikeHandler>();
        ASSERT_NE(bike, nullptr);
        // Open ground: the level's walls and cones out of the way.
        for (const auto& level : GameCheckerBikeParking::instance->Levels) level->setActive(false);
        run(1);  // settle on the suspension
    }
    virtual int mode() const { return 4; }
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

// The rider falls only from a probe hit at very high speed; the test puts a wall in front of the
// probe and sets the speed for one frame without a physics step (riding never gets there).
template <int Mode>
struct FallingRider : RiddenBike {
    int mode() const override { return Mode; }
    GameObject* rider() const { return bike->bikeSetting.bikerMan.tryGet(); }
    void crashIntoAWall() {
        GameObject& probe = *bike->gameObject().find("EventPoint");
        GameObject& wall = world.createObject("Wall");
        wall.transform().setPosition(probe.transform().position() +
                                     probe.transform().forward() * 0.8f);
        wall.addComponent<BoxCollider>().setSize(Vec3(3, 3, 0.2f));
        bike->speed = 600;
        world.frame(0.001f);
    }
    bool failed() const { return UICheckerBikeParking::instance->FailPannel->activeSelf(); }
};
using FallInBikeParking = FallingRider<4>;
using FallInCarParking = FallingRider<3>;

TEST_F(FallInBikeParking, RiderIsThrownOffAndTheLevelFailsThreeSecondsLater) {
    GameObject* seat = bike->bikeSetting.MainBody.tryGet();
    ASSERT_EQ(rider()->parent(), seat);
    crashIntoAWall();
    EXPECT_TRUE(bike->crash);
    EXPECT_EQ(rider()->parent(), nullptr);
    EXPECT_FALSE(rider()->getComponent<Rigidbody>()->isKinematic());
    run(2.8f);
    EXPECT_FALSE(failed());
    run(0.4f);
    EXPECT_TRUE(failed());
}

TEST_F(FallInCarParking, OutsideTheBikeModesTheRiderIsSeatedAgainAfterRestTime) {
    crashIntoAWall();
    ASSERT_TRUE(bike->crash);
    run(4);
    EXPECT_TRUE(bike->crash);
    run(1.5f);
    EXPECT_FALSE(failed());
    EXPECT_FALSE(bike->crash);
    EXPECT_EQ(rider()->parent(), bike->bikeSetting.MainBody.tryGet());
    EXPECT_TRUE(rider()->getComponent<Rigidbody>()->isKinematic());
}

TEST_F(RiddenBike, SlowRidingIntoAWallDoesNotThrowTheRider) {
    GameObject& probe = *bike->gameObject().find("EventPoint");
    GameObject& wall = world.createObject("Wall");
    wall.transform().setPosition(probe.transform().position() + probe.transform().forward() * 3.f);
    wall.addComponent<BoxCollider>().setSize(Vec3(6, 3, 0.4f));
    world.input().setAxis("Vertical", 1);
    run(4);
    EXPECT_FALSE(bike->crash);
}

}  // namespace
}  // namespace hp::test
