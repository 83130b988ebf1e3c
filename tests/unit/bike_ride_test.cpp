// The motorbike of the generated bike-parking scene, ridden through the player's inputs: it
// starts briskly, tops out at a lane-friendly speed, leans into turns and stops within a few
// metres. The figures are printed for the tuning notes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/world.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/physics/wheel_collider.hpp"
#include "engine/platform/input.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/store/store.hpp"
#include "game/bike/bike_handler.hpp"
#include "game/flow/countdown_timers.hpp"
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

// How the bike rides, measured through the player's keys on open ground: coasting deceleration,
// 0-20 km/h, top speed, the turn radius at full steer and the heading a 0.3 s steer tap gives
// at 10, 20 and 30 km/h. Printed for the tuning notes; the checks hold what a phone player
// expects of it.
struct BikeFigures : RiddenBike {
    static constexpr float kmh = 3.6f;
    float heading() const {
        const Vec3 f = bike->transform().forward();
        return glm::degrees(std::atan2(f.x, f.z));
    }
    // Part throttle towards a speed, as a player feathering the key would.
    void holdSpeed(float targetKmh, float steer, float seconds) {
        world.input().setAxis("Horizontal", steer);
        for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
            const float v = forwardSpeed() * kmh;
            world.input().setAxis("Vertical", std::clamp((targetKmh - v) * 0.3f + 0.3f, 0.f, 1.f));
            world.frame(kFrame);
        }
    }
    void reset() {
        bike->transform().setPosition(start);
        bike->transform().setRotation(startRotation);
        bike->myRigidbody->setVelocity(Vec3(0));
        bike->myRigidbody->setAngularVelocity(Vec3(0));
        world.input().setAxis("Vertical", 0);
        world.input().setAxis("Horizontal", 0);
        run(1);
    }
    void SetUp() override {
        RiddenBike::SetUp();
        // The rides take longer than the level's time.
        for (auto& root : world.activeScene().roots())
            if (auto* timer = root->getComponentInChildren<CountdownTimer>(true))
                timer->setEnabled(false);
        start = position();
        startRotation = bike->transform().rotation();
    }
    Vec3 start;
    Quat startRotation;
};

TEST_F(BikeFigures, RidesAsAPhonePlayerExpects) {
    // 0-20 km/h and top speed on full throttle.
    world.input().setAxis("Vertical", 1);
    float toTwenty = -1;
    for (int i = 0; i < 8 * 60; ++i) {
        world.frame(kFrame);
        if (toTwenty < 0 && forwardSpeed() * kmh >= 20) toTwenty = (i + 1) * kFrame;
    }
    const float top = forwardSpeed() * kmh;
    // Coasting from 20 km/h: the speed lost in the first second, key released.
    reset();
    holdSpeed(20, 0, 4);
    world.input().setAxis("Vertical", 0);
    const float before = forwardSpeed();
    run(1);
    const float coast = before - forwardSpeed();
    std::printf("bike: 0-20 km/h %.2f s, top %.1f km/h, coasting from %.1f km/h %.2f m/s^2\n",
                toTwenty, top, before * kmh, coast);
    EXPECT_LT(toTwenty, 2.5f);
    EXPECT_GT(top, 30.f);
    EXPECT_LT(top, 50.f);
    EXPECT_GT(coast, 0.5f);
    EXPECT_LT(coast, 2.5f);
    float lastRadius = 0;
    for (float kmhTarget : {10.f, 20.f, 30.f}) {
        SCOPED_TRACE(kmhTarget);
        reset();
        holdSpeed(kmhTarget, 0, 4);
        holdSpeed(kmhTarget, 1, 3);
        const float h0 = heading();
        holdSpeed(kmhTarget, 1, 1);
        const float yawRate = glm::radians(std::abs(std::remainder(heading() - h0, 360.f)));
        const float radius = forwardSpeed() / std::max(yawRate, 1e-3f);
        // A 0.3 s tap of the steering key, riding on, and with the throttle let go.
        float tap[2];
        for (int coasting = 0; coasting < 2; ++coasting) {
            reset();
            holdSpeed(kmhTarget, 0, 4);
            const float h1 = heading();
            if (coasting) {
                world.input().setAxis("Vertical", 0);
                world.input().setAxis("Horizontal", 1);
                run(0.3f);
                world.input().setAxis("Horizontal", 0);
                run(2);
            } else {
                holdSpeed(kmhTarget, 1, 0.3f);
                holdSpeed(kmhTarget, 0, 2);
            }
            tap[coasting] = std::abs(std::remainder(heading() - h1, 360.f));
        }
        std::printf(
            "bike at %.0f km/h: full-steer radius %.1f m, 0.3 s tap turns %.1f deg riding on, "
            "%.1f deg coasting\n",
            kmhTarget, radius, tap[0], tap[1]);
        // Wider at speed, and a tap turns it a little, never round.
        EXPECT_GT(radius, lastRadius - 0.3f);
        lastRadius = radius;
        for (float t : tap) {
            EXPECT_GT(t, 5.f);
            EXPECT_LT(t, 45.f);
        }
    }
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
