// The transport sequence on the generated transport scenes: the hand-over rows that differ
// from the common steps, and deliveries the completion rule refuses.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "engine/core/world.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/platform/input.hpp"
#include "engine/scenario/autoplay.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/store/store.hpp"
#include "engine/vehicle/car_controller.hpp"
#include "engine/vehicle/vehicle_manager.hpp"
#include "game/flow/transport_ui_controllers.hpp"
#include "game/foundation/modes.hpp"
#include "game/foundation/static_variable.hpp"
#include "game/level/game_control_160.hpp"
#include "game/level/game_controler_bike.hpp"
#include "game/transport/newpick.hpp"
#include "game/transport/parking_point_collider.hpp"
#include "game/transport/parking_point_collider_bike.hpp"
#include "tests/unit/scene_test_util.hpp"

using namespace hp;
using namespace hp::game;

namespace {

// Loads a built transport scene at a chosen level, then causes a hand-over, either by calling
// NextCarSelection directly or by putting a vehicle on its goal and running frames. The store
// lives in memory and is filled before the scene loads, and one frame runs before a test reads the
// controllers through their static instances. StaticVariable::count is global and outlives the
// World, so it is zeroed both before and after a test.
struct TransportScene : ::testing::Test {
    // Declared before the world, which is given a pointer to it, so that it is destroyed after the
    // world.
    PlayerStore store = PlayerStore::memory();
    World world;
    void SetUp() override {
        world.setStore(&store);
        StaticVariable::count = 0;
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without
        // the build list.
        ASSERT_TRUE(
            SceneManager::of(world).setBuildList(hp::test::builtSceneDir() / "scenes.json"));
    }
    void TearDown() override { StaticVariable::count = 0; }
    void load(const char* key, int32_t level, const char* scene) {
        store.setInt(key, level);
        ASSERT_TRUE(SceneManager::of(world).loadSceneNow(scene));
        world.frame(1.f / 60);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) world.frame(1.f / 60);
    }
    static CarController& car(GameObject& v) { return *v.getComponent<CarController>(); }
};

// Row 0 switches vehicle 0's controller off and leaves vehicle 1's as the scene has it; the
// common rows switch the next car's on.
TEST_F(TransportScene, HandOverSwitchesTheNextCarsControllerExceptInTheFirstLevel) {
    const struct {
        int32_t level, delivered, next;
        bool nextEnabledAfter;
    } cases[] = {{0, 0, 1, false}, {4, 6, 7, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        load("SelectedLevelIndex", c.level, "G160_CarTransfer");
        GameControl160& setup = *GameControl160::instance;
        GameObject& delivered = *setup.vehicles[static_cast<size_t>(c.delivered)];
        GameObject& next = *setup.vehicles[static_cast<size_t>(c.next)];
        // Switched off by hand first, so that finding it on afterwards can only be the work of the
        // hand-over.
        car(next).setEnabled(false);
        ParkingPointCollider::instance->NextCarSelection();
        // In level 0 vehicle 0 ends up switched off, while in level 4 vehicle 6 keeps its
        // controller on as vehicle 7 gets its own.
        EXPECT_EQ(car(delivered).enabled(), c.level != 0);
        EXPECT_EQ(car(next).enabled(), c.nextEnabledAfter);
        EXPECT_TRUE(next.activeInHierarchy());
        EXPECT_FALSE(setup.endPositions[static_cast<size_t>(c.delivered)]->activeSelf());
        EXPECT_TRUE(setup.endPositions[static_cast<size_t>(c.next)]->activeInHierarchy());
        // The player's vehicle moves on in both rows, even in level 0 where the next car's
        // controller is still off.
        EXPECT_EQ(VehicleManager::instance->activePlayerVehicle.tryGet(), &car(next));
    }
}

TEST_F(TransportScene, CarHandOverOutsideTheTableDoesNothing) {
    load("SelectedLevelIndex", 0, "G160_CarTransfer");
    // Changed only after the load, so the scene stands as level 0 set it up while the hand-over
    // looks for level 20. The next vehicle must stay hidden and the first goal shown.
    UIcONTROL160::instance->LevelIndex = 20;
    ParkingPointCollider::instance->NextCarSelection();
    EXPECT_FALSE(GameControl160::instance->vehicles[1]->activeSelf());
    EXPECT_TRUE(GameControl160::instance->endPositions[0]->activeSelf());
}

// A delivery whose count the rule does not ask for (a third one in a two-vehicle level, or
// any in a level past the table) completes nothing and still schedules the hand-over.
TEST_F(TransportScene, BikeDeliveriesTheRuleRefusesCompleteNothing) {
    // The delivery brings the counts to 3, 1 and 2. The last row has the level's two deliveries
    // but is refused for its stored level, 20.
    const struct {
        int32_t level, vehicle, countBefore, storedLevel;
    } cases[] = {{17, 28, 2, 17}, {17, 28, 0, 17}, {17, 28, 1, 20}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.level << " " << c.countBefore << " " << c.storedLevel);
        // Must come before load, which writes the level key, and keeps an earlier row from leaving
        // an unlock key behind.
        store.clear();
        load("SelectedLevelIndexBike", c.level, "G160_BikeTransport");
        UiCheckerBike::instance->LevelIndexBike = c.storedLevel;
        StaticVariable::count = c.countBefore;
        GameControlerBike& setup = *GameControlerBike::instance;
        GameObject& v = *setup.vehicles[static_cast<size_t>(c.vehicle)];
        GameObject& goal = *setup.endPositions[static_cast<size_t>(c.vehicle)];
        // Sharing the goal's position is what sets off the delivery; no driving is simulated.
        v.transform().setPosition(goal.transform().position());
        frames(2);
        EXPECT_EQ(StaticVariable::count, c.countBefore + 1);
        // A refused delivery still counts and still freezes the vehicle; only the panel, the pause
        // and the unlock are held back.
        EXPECT_TRUE(v.getComponent<Rigidbody>()->isKinematic());
        EXPECT_FALSE(UiCheckerBike::instance->CompletePannel->activeSelf());
        EXPECT_FLOAT_EQ(world.time().timeScale, 1);
        EXPECT_FALSE(store.hasKey("UnlockedLevelsBike"));
        EXPECT_TRUE(v.getComponentInChildren<ParkingPointColliderBike>(true)->isInvoking(
            "NextCarSelection"));
    }
}

// Both cars of level 1 driven to the truck by the driver bot, each then loaded by its cut scene
// (at two frame rates: how far a car gets in the cut scene's time hangs on them): each stands
// upright on the deck in a place of its own, behind the other, not on it.
TEST_F(TransportScene, DeliveredCarsStandUprightInTheirOwnPlacesOnTheDeck) {
    for (float fps : {60.f, 30.f}) {
        SCOPED_TRACE(fps);
        StaticVariable::count = 0;
        const ModeInfo& info = modeInfo(Mode::carTransport);
        AutoplayOptions o;
        o.scene = std::string(info.scene);
        o.levelKey = std::string(info.selectedLevelKey);
        o.levelCount = info.levelCount;
        o.level = 0;
        o.fps = fps;
        std::ostringstream out;
        ASSERT_EQ(runAutoplay(world, o, out), 0) << out.str();
        GameControl160& setup = *GameControl160::instance;
        const Transform& truck = newpick::ins->StaticTruck->transform();
        const Transform& deck = newpick::ins->StaticTruck->child(1).transform();
        const Vec3 deckCentre = truck.inverseTransformPoint(deck.position());
        const Vec3 deckSize = deck.lossyScale();
        std::vector<Vec3> places;
        for (size_t v : {0u, 1u}) {
            const Transform& t = setup.vehicles.at(v)->transform();
            SCOPED_TRACE(t.gameObject().path());
            const Vec3 local = truck.inverseTransformPoint(t.position());
            // Upright (within 3 degrees), facing the way the truck does, over the deck.
            EXPECT_GT(glm::dot(t.up(), Vec3(0, 1, 0)), 0.9986f);
            EXPECT_GT(glm::dot(t.forward(), truck.forward()), 0.995f);
            EXPECT_LT(std::abs(local.x), deckSize.x / 2);
            EXPECT_LT(std::abs(local.z - deckCentre.z), deckSize.z / 2);
            places.push_back(local);
        }
        // On the deck, both at one height: neither stands on the other.
        EXPECT_NEAR(places[0].y, places[1].y, 0.05f);
        EXPECT_LT(places[0].y, deckCentre.y + deckSize.y / 2);
        // Cars are 4.1 m long, bumpers included: their places do not overlap.
        EXPECT_GT(places[0].z - places[1].z, 4.2f);
    }
}

// Bike transport, level 1: each bike ridden up the ramp with the player's throttle, gently or
// flat out, is handed over as soon as it is over its marker on the deck.
TEST_F(TransportScene, ABikeRiddenOverItsMarkerIsHandedOver) {
    for (float throttle : {0.3f, 1.f})
        for (size_t v : {0u, 1u}) {
            SCOPED_TRACE(testing::Message() << "bike " << v << " throttle " << throttle);
            StaticVariable::count = 0;
            load("SelectedLevelIndexBike", 0, "G160_BikeTransport");
            GameControlerBike& setup = *GameControlerBike::instance;
            if (v == 1) {  // the first one delivered, the second one takes over
                GameObject& first = *setup.vehicles.at(0);
                first.transform().setPosition(setup.endPositions.at(0)->transform().position());
                frames(150);
                ASSERT_EQ(StaticVariable::count, 1);
            }
            GameObject& bike = *setup.vehicles.at(v);
            ASSERT_TRUE(bike.activeInHierarchy());
            const Transform& marker = setup.endPositions.at(v)->transform();
            // Straight behind the truck, facing it, 30 m before the marker's box.
            const Vec3 along = marker.forward();
            bike.transform().setPosition(Vec3(marker.position().x, 0.2f, marker.position().z) -
                                         along * 32.f);
            bike.transform().setRotation(marker.rotation());
            frames(60);
            const int32_t before = StaticVariable::count;
            world.input().setAxis("Vertical", throttle);
            float past = -1;
            for (int i = 0; i < 12 * 60 && StaticVariable::count == before; ++i) {
                frames(1);
                past = glm::dot(bike.transform().position() - marker.position(), along);
            }
            world.input().setAxis("Vertical", 0);
            // Counted (the second completes the level, which clears the count) and held there.
            EXPECT_NE(StaticVariable::count, before);
            EXPECT_TRUE(bike.getComponent<Rigidbody>()->isKinematic());
            // The marker's box reaches 2.2 m either side of it along the deck.
            EXPECT_LT(past, -2.2f + 0.5f);
            EXPECT_GT(past, -2.2f - 0.5f);
        }
}

}  // namespace
