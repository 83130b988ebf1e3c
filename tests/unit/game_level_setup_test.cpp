// Level setup controllers on the generated level scenes: which level group, vehicle, camera,
// controls and buttons a level starts with, per mode, and what happens with an index the
// mode does not handle.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "engine/core/log.hpp"
#include "engine/core/world.hpp"
#include "engine/media/audio.hpp"
#include "engine/platform/application.hpp"
#include "engine/platform/input.hpp"
#include "engine/reflect/registry.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/store/store.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/controls.hpp"
#include "engine/vehicle/car_controller.hpp"
#include "engine/vehicle/driving_settings.hpp"
#include "engine/vehicle/follow_camera.hpp"
#include "engine/vehicle/vehicle_manager.hpp"
#include "game/flow/parking_ui_controllers.hpp"
#include "game/flow/transport_ui_controllers.hpp"
#include "game/level/game_checker_bike_parking.hpp"
#include "game/level/game_checker_offroad.hpp"
#include "game/level/game_checker_parking.hpp"
#include "game/level/game_control_160.hpp"
#include "game/level/game_controler_bike.hpp"
#include "tests/unit/scene_test_util.hpp"

namespace hp::test {
namespace {

namespace fs = std::filesystem;
using namespace hp::game;

// Runs the level setup controllers through a real scene load and reads what they switched on. A
// test writes the chosen level under the mode's store key, loads the built scene, runs the pending
// start steps and then looks at the objects, the clock and the shared managers. The controllers
// are reached through static instance references that belong to the scene loaded last, so anything
// taken from them is stale after the next load. The order matters: the level group comes on at
// creation, the vehicle only at the start step. Tests that step in between call create and starts
// separately, the others call load.
struct LevelScene : ::testing::Test {
    // Declared before the world so that it is destroyed after it: SetUp gives the world this
    // store's address, not a copy.
    PlayerStore store = PlayerStore::memory();
    World world;

    void SetUp() override {
        world.setStore(&store);
        // A fatal failure in SetUp skips the test body, so no test goes on to load a scene without
        // the build list.
        ASSERT_TRUE(SceneManager::of(world).setBuildList(builtSceneDir() / "scenes.json"));
    }

    // The scene's creation steps only; start steps wait for starts().
    void create(std::string_view scene, std::string_view key, int level) {
        // The level must be stored before the load, because the controllers read it during their
        // creation steps.
        store.setInt(key, level);
        ASSERT_TRUE(SceneManager::of(world).loadSceneNow(scene));
    }
    void starts() { world.runPendingStarts(); }
    void load(std::string_view scene, std::string_view key, int level) {
        create(scene, key, level);
        starts();
    }
    // Steps whole frames of 1/60 s. Adding 0.5 before the cast rounds to the nearest frame, so a
    // product a hair under a whole number loses none: 13.9 s gives 834 frames and 0.1 s gives 6.
    void seconds(float s) {
        for (int i = 0, n = static_cast<int>(s * 60 + 0.5f); i < n; ++i) world.frame(1.f / 60);
    }

    // Counts each object's own flag, so an object still counts when a parent is off. Every entry
    // is dereferenced, so the scene must fill the whole list.
    static int activeCount(const std::vector<Ref<GameObject>>& list) {
        int n = 0;
        for (auto& o : list) n += o->activeSelf() ? 1 : 0;
        return n;
    }
    // Null when no vehicle of the car package is registered as the player's, which is what the
    // motorbike and bad index cases expect. The manager itself must exist in the loaded scene.
    static CarController* player() {
        return VehicleManager::instance->activePlayerVehicle.tryGet();
    }
    static GameObject* followed() { return FollowCamera::instance->target.tryGet(); }
};

// ---- creation and start order ----

TEST_F(LevelScene, CarTransportReadsItsLevelAtCreationAfterTheUiController) {
    // The lower execution order runs first. Checking the registered numbers pins the rule itself
    // and not just the outcome of this one load.
    EXPECT_LT(Registry::global().find<UIcONTROL160>()->executionOrder(),
              Registry::global().find<GameControl160>()->executionOrder());
    create("G160_CarTransfer", "SelectedLevelIndex", 6);
    // Creation steps done: both current instances are this scene's, the group is on already,
    // the vehicle waits for the start step.
    ASSERT_TRUE(GameControl160::instance.alive());
    ASSERT_TRUE(UIcONTROL160::instance.alive());
    EXPECT_EQ(&GameControl160::instance->gameObject(), world.find("/GameManager"));
    EXPECT_TRUE(GameControl160::instance->Levels[6]->activeSelf());
    EXPECT_EQ(activeCount(GameControl160::instance->Levels), 1);
    EXPECT_TRUE(UIcONTROL160::instance->Timer->activeSelf());
    // Vehicle and level indexes are separate: level 6 drives vehicle 10, the same pair as in the
    // transport table further down.
    EXPECT_FALSE(GameControl160::instance->vehicles[10]->activeSelf());
    starts();
    EXPECT_TRUE(GameControl160::instance->vehicles[10]->activeSelf());
}

TEST_F(LevelScene, EachLevelSceneReplacesTheCurrentInstance) {
    load("G160_Parking", "SelectedLevelIndexParking", 0);
    // A copy of the reference, not an alias of the static one. It keeps pointing at the first
    // scene's controller after the second load puts a new one in place, so alive() can show that
    // the old one is gone.
    const Ref<GameCheckerParking> first = GameCheckerParking::instance;
    load("G160_Parking", "SelectedLevelIndexParking", 1);
    EXPECT_FALSE(first.alive());
    ASSERT_TRUE(GameCheckerParking::instance.alive());
    EXPECT_TRUE(GameCheckerParking::instance->Levels[1]->activeSelf());
}

// ---- car parking and the other start-marker modes ----

struct MarkerCase {
    // The level is the zero-based index stored under the key. It picks the entry in both Levels
    // and Startposition.
    const char* scene;
    const char* key;
    int level;
};

// LevelScene already derives from testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class MarkerLevels : public LevelScene, public ::testing::WithParamInterface<MarkerCase> {};

// The three setups share the MarkerLevelSetup base, so one test body can check them all. Any other
// scene name falls through to the off-road setup, so a new marker scene needs its own branch here.
MarkerLevelSetup& markerSetup(std::string_view scene) {
    if (scene == "G160_Parking") return *GameCheckerParking::instance;
    if (scene == "G160_BikeParking") return *GameCheckerBikeParking::instance;
    return *GameChecker_Offroad::instance;
}

TEST_P(MarkerLevels, VehicleZeroStartsOnTheLevelsMarker) {
    const MarkerCase& c = GetParam();
    world.time().timeScale = 0;  // as a won or failed level leaves it
    // Like the stopped clock above, this differs from the value expected after the load, so a
    // setup that left it alone would fail.
    world.screen().setSleepTimeout(30);
    load(c.scene, c.key, c.level);
    MarkerLevelSetup& setup = markerSetup(c.scene);

    EXPECT_TRUE(setup.Levels[static_cast<size_t>(c.level)]->activeSelf());
    EXPECT_EQ(activeCount(setup.Levels), 1);
    GameObject& vehicle = *setup.vehicles[0];
    const Transform& marker = setup.Startposition[static_cast<size_t>(c.level)]->transform();
    EXPECT_TRUE(vehicle.activeInHierarchy());
    EXPECT_TRUE(vehicle.child(0).activeSelf());
    // Compared right after the start steps with no frame run, so physics has not yet moved the
    // vehicle off the marker.
    EXPECT_LT(glm::length(vehicle.transform().position() - marker.position()), 1e-4f);
    // A quaternion and its negative are the same rotation, hence the absolute value. The limit
    // 0.9999 allows a turn of about 1.6 degrees, from 2 * acos(0.9999).
    EXPECT_GT(std::abs(glm::dot(vehicle.transform().rotation(), marker.rotation())), 0.9999f);
    EXPECT_TRUE(setup.CarCamera->activeSelf());
    EXPECT_TRUE(setup.CarController->activeSelf());
    EXPECT_FALSE(setup.camrotate->activeInHierarchy());
    EXPECT_EQ(world.time().timeScale, 1);
    EXPECT_EQ(world.screen().sleepTimeout(), Screen::neverSleep);
    EXPECT_EQ(followed(), &vehicle);  // bike parking: the scene's own target

    auto* car = vehicle.getComponent<CarController>();
    // Also holds for a vehicle without a CarController: both sides must then be null, which means
    // that no car is registered as the player's. The control check below applies only when there
    // is one.
    EXPECT_EQ(player(), car);
    if (car) {
        EXPECT_TRUE(car->canControl);
    }
}

// Parking and off-road are tried at both ends of their range: 49 and 19 are the last valid
// indexes, as 50 and 20 are reported out of range in the bad index test.
INSTANTIATE_TEST_SUITE_P(
    Modes, MarkerLevels,
    ::testing::Values(MarkerCase{"G160_Parking", "SelectedLevelIndexParking", 0},
                      MarkerCase{"G160_Parking", "SelectedLevelIndexParking", 37},
                      MarkerCase{"G160_Parking", "SelectedLevelIndexParking", 49},
                      MarkerCase{"G160_BikeParking", "SelectedLevelIndexBikeParking", 12},
                      MarkerCase{"Offroad_G160", "SelectedLevelIndex_Offroad", 0},
                      MarkerCase{"Offroad_G160", "SelectedLevelIndex_Offroad", 19}));

TEST_F(LevelScene, CarParkingShowsCountdownAndPauseAndTheCarDrives) {
    load("G160_Parking", "SelectedLevelIndexParking", 0);
    UICheckerParking& ui = *UICheckerParking::instance;
    EXPECT_TRUE(ui.Timer->activeSelf());
    EXPECT_TRUE(ui.Pause->activeSelf());
    // The car stands on the ground and answers the throttle.
    GameObject& car = *GameCheckerParking::instance->vehicles[0];
    // Taken by value, so it stays the starting point while the car moves.
    const Vec3 start = car.transform().position();
    seconds(1);
    // Only the height is bounded. A car with no ground under it would drop well past half a metre
    // in these 60 frames.
    EXPECT_LT(std::abs(car.transform().position().y - start.y), 0.5f);
    world.input().setAxis("Vertical", 1);
    seconds(2);
    EXPECT_GT(car.getComponent<CarController>()->speed(), 10);
    EXPECT_GT(glm::length(car.transform().position() - start), 3);
}

// The on-screen steering and pedals act while held, through the car package's controls.
TEST_F(LevelScene, OnScreenControlsDriveWhileHeld) {
    load("G160_Parking", "SelectedLevelIndexParking", 0);
    auto& car = *GameCheckerParking::instance->vehicles[0]->getComponent<CarController>();
    // Presses the button at the centre of its screen rectangle and leaves it down. The returned
    // reference lets the caller release it later, so several controls can be held at once.
    auto hold = [&](const char* path) -> Button& {
        GameObject* o = world.find(path);
        EXPECT_NE(o, nullptr) << path;
        auto* b = o->getComponent<Button>();
        b->press(o->getComponent<RectTransform>()->screenRect().center());
        return *b;
    };
    Button& gas = hold("/Canvas/Controls/Gas");
    seconds(1.5f);
    EXPECT_GT(car.speed(), 5);
    // The gas is still held here, so steering is checked together with the throttle. Left is the
    // negative direction.
    Button& left = hold("/Canvas/Controls/SteerLeft");
    seconds(0.5f);
    EXPECT_LT(car.steerInput(), -0.5f);
    left.release({0, 0}, false);
    gas.release({0, 0}, false);
    seconds(1);
    // Steering only has to come back near the centre within the second, so it gets a tolerance,
    // while the throttle must be exactly zero.
    EXPECT_GT(car.steerInput(), -0.2f);
    EXPECT_EQ(car.throttleInput(), 0);
    Button& brake = hold("/Canvas/Controls/Brake");
    seconds(0.2f);
    EXPECT_GT(car.brakeInput(), 0.5f);
    brake.release({0, 0}, false);
}

// ---- car transport ----

TEST_F(LevelScene, CarTransportLevelFiveWaitsThirtyFourSecondsForItsIntro) {
    load("G160_CarTransfer", "SelectedLevelIndex", 5);
    GameControl160& setup = *GameControl160::instance;
    UIcONTROL160& ui = *UIcONTROL160::instance;
    // The state during the intro, checked once right after the start and again just before it
    // ends. The countdown object is already on while pause, sound, vehicles and driving controls
    // are off.
    auto intro = [&] {
        EXPECT_FALSE(ui.Pause->activeSelf());
        EXPECT_TRUE(ui.Timer->activeSelf());
        EXPECT_FALSE(ui.AudioSounds->enabled());
        EXPECT_EQ(activeCount(setup.vehicles), 0);
        EXPECT_FALSE(setup.CarCamera->activeSelf());
        EXPECT_FALSE(setup.CarController->activeSelf());
        // Object names count levels from one, so index 5 is Level 6.
        EXPECT_TRUE(world.find("/Levels/Level 6/IntroCamera")->activeInHierarchy());
    };
    intro();
    seconds(20);
    // Game time: a frozen clock holds the intro.
    world.time().timeScale = 0;
    seconds(30);
    world.time().timeScale = 1;
    // Running time is now 20 + 13.9 = 33.9 s, as the 30 s with a stopped clock do not count. The
    // next 0.2 s lead to 34.1 s, just past the end of the intro.
    seconds(13.9f);
    intro();
    seconds(0.2f);
    GameObject& car = *setup.vehicles[8];
    EXPECT_TRUE(car.activeSelf());
    EXPECT_TRUE(setup.endPositions[8]->activeSelf());
    EXPECT_TRUE(ui.Pause->activeSelf());
    EXPECT_TRUE(ui.AudioSounds->enabled());
    EXPECT_TRUE(setup.CarCamera->activeSelf());
    EXPECT_TRUE(setup.CarController->activeSelf());
    EXPECT_EQ(player(), car.getComponent<CarController>());
    EXPECT_EQ(followed(), &car);
}

// ---- the transport modes: the level table picks the vehicle and its camera ----

// The fields both transport setups hold; the motorbike ones are null in car transport.
struct TransportSetup {
    // These point into the setup of the loaded scene and own nothing. The next load makes them
    // stale, so each case has to fetch a new set.
    std::vector<Ref<GameObject>>* vehicles = nullptr;
    std::vector<Ref<GameObject>>* levels = nullptr;
    std::vector<Ref<GameObject>>* endPositions = nullptr;
    GameObject* carCamera = nullptr;
    GameObject* carController = nullptr;
    GameObject* bikeCamera = nullptr;
    GameObject* bikeController = nullptr;
    LevelUiController* ui = nullptr;
};

TransportSetup transportSetup(std::string_view scene) {
    if (scene == "G160_CarTransfer") {
        GameControl160& s = *GameControl160::instance;
        // Filled by position, so the values must follow the order of the fields. The two nulls
        // stand in the places of bikeCamera and bikeController.
        return {&s.vehicles,           &s.Levels, &s.endPositions, s.CarCamera.get(),
                s.CarController.get(), nullptr,   nullptr,         UIcONTROL160::instance.get()};
    }
    GameControlerBike& s = *GameControlerBike::instance;
    return {&s.vehicles,
            &s.Levels,
            &s.endPositions,
            s.CarCamera.get(),
            s.CarController.get(),
            s.BikeCamera.get(),
            s.BikeController.get(),
            UiCheckerBike::instance.get()};
}

TEST_F(LevelScene, TransportLevelsStartWithTheirVehicleAndCamera) {
    struct Case {
        const char* scene;
        const char* key;
        int level;
        // Indexes vehicles and endPositions alike, and need not equal the level: level 1 of bike
        // transport takes vehicle 2 and level 15 takes vehicle 25.
        int vehicle;
        bool carCamera, carControls, bikeCamera, bikeControls;
        bool car;  // the car package drives it (a motorbike is not the package's)
    } cases[] = {
        {"G160_CarTransfer", "SelectedLevelIndex", 6, 10, true, true, false, false, true},
        {"G160_BikeTransport", "SelectedLevelIndexBike", 0, 0, false, false, true, true, false},
        {"G160_BikeTransport", "SelectedLevelIndexBike", 1, 2, true, true, false, false, true},
        // A car level of bike transport that leaves the car camera off.
        {"G160_BikeTransport", "SelectedLevelIndexBike", 15, 25, false, false, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.scene) + " level " + std::to_string(c.level));
        // Every case loads into the same world, so the later ones also show that nothing of the
        // previous level's selection stays on.
        load(c.scene, c.key, c.level);
        const TransportSetup s = transportSetup(c.scene);
        const auto vehicle = static_cast<size_t>(c.vehicle);
        GameObject& v = *(*s.vehicles)[vehicle];
        EXPECT_TRUE((*s.levels)[static_cast<size_t>(c.level)]->activeSelf());
        EXPECT_EQ(activeCount(*s.levels), 1);
        EXPECT_TRUE(v.activeSelf());
        EXPECT_TRUE(v.child(0).activeSelf());
        EXPECT_EQ(activeCount(*s.vehicles), 1);
        EXPECT_TRUE((*s.endPositions)[vehicle]->activeSelf());
        EXPECT_EQ(activeCount(*s.endPositions), 1);
        EXPECT_EQ(s.carCamera->activeSelf(), c.carCamera);
        EXPECT_EQ(s.carController->activeSelf(), c.carControls);
        if (s.bikeCamera) {
            EXPECT_EQ(s.bikeCamera->activeSelf(), c.bikeCamera);
            EXPECT_EQ(s.bikeController->activeSelf(), c.bikeControls);
        }
        EXPECT_TRUE(s.ui->Timer->activeSelf());
        EXPECT_TRUE(s.ui->Pause->activeSelf());
        if (c.car) {
            auto* car = v.getComponent<CarController>();
            // Ends the whole test, not just this case, since the lines below dereference the car.
            ASSERT_NE(car, nullptr);
            EXPECT_EQ(player(), car);
            EXPECT_TRUE(car->canControl);
            EXPECT_EQ(followed(), &v);
        } else {
            // Both motorbike cases come right after a car case, so this also shows that the
            // earlier player car is no longer registered.
            EXPECT_EQ(player(), nullptr);
        }
    }
}

// ---- driving presets: the level setup and the UI controllers together ----

struct PresetCase {
    const char* scene;
    const char* key;
    int level;
    DrivingPreset before;
    DrivingPreset after;
};

class Presets : public LevelScene, public ::testing::WithParamInterface<PresetCase> {};

TEST_P(Presets, LevelStartsWithItsModesPreset) {
    const PresetCase& c = GetParam();
    // Set before the load, so the value found afterwards is either this one, kept, or the one the
    // level chose.
    DrivingSettings::ensure(world).preset = c.before;
    load(c.scene, c.key, c.level);
    EXPECT_EQ(DrivingSettings::instance->preset, c.after);
}

constexpr auto sim = DrivingPreset::simulator;
constexpr auto fun = DrivingPreset::fun;

// Where the two presets differ, the load has to change the setting. Bike transport level 2 is
// listed with both and must keep each one. In car transport the result depends on the level: 1
// gives the simulator preset, 0 and 17 give fun.
INSTANTIATE_TEST_SUITE_P(
    Modes, Presets,
    ::testing::Values(PresetCase{"G160_CarTransfer", "SelectedLevelIndex", 1, fun, sim},
                      PresetCase{"G160_CarTransfer", "SelectedLevelIndex", 17, sim, fun},
                      PresetCase{"G160_CarTransfer", "SelectedLevelIndex", 0, sim, fun},
                      PresetCase{"G160_BikeTransport", "SelectedLevelIndexBike", 17, fun, sim},
                      PresetCase{"G160_BikeTransport", "SelectedLevelIndexBike", 2, fun, fun},
                      PresetCase{"G160_BikeTransport", "SelectedLevelIndexBike", 2, sim, sim},
                      PresetCase{"G160_Parking", "SelectedLevelIndexParking", 20, sim, fun},
                      PresetCase{"G160_BikeParking", "SelectedLevelIndexBikeParking", 20, sim, sim},
                      PresetCase{"Offroad_G160", "SelectedLevelIndex_Offroad", 3, sim, fun}));

// ---- indexes the mode does not handle ----

// The UI controller mends a stored index outside the level list; an index that still reaches
// the setup out of range (a scene's own field, a later caller) is a logged scene error, never a
// crash, and switches nothing on.
TEST_F(LevelScene, UnhandledIndexesSelectNothingAndAreLogged) {
    struct Case {
        const char* scene;
        const char* key;
        // The marker modes look the index up in Startposition and report a miss. Bike transport
        // must pass over an unknown level without a scene error.
        int32_t index;
        const char* logged;  // empty: nothing to report
    } cases[] = {
        {"G160_Parking", "SelectedLevelIndexParking", 50, "Startposition[50] out of range"},
        {"G160_Parking", "SelectedLevelIndexParking", -1, "Startposition[-1] out of range"},
        {"G160_BikeParking", "SelectedLevelIndexBikeParking", 1000, "Startposition[1000]"},
        {"Offroad_G160", "SelectedLevelIndex_Offroad", 20, "Startposition[20] out of range"},
        {"G160_BikeTransport", "SelectedLevelIndexBike", 20, ""},
        {"G160_BikeTransport", "SelectedLevelIndexBike", -5, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.scene) + " " + std::to_string(c.index));
        world.time().timeScale = 0;
        // Loaded with the valid level 0, then the index is overwritten in the controller's own
        // field, because a bad value in the store would be mended during creation.
        create(c.scene, c.key, 0);
        // After the UI controller's creation step, before the start steps.
        std::string_view scene = c.scene;
        LevelUiController* ui = nullptr;
        if (scene == "G160_Parking") {
            UICheckerParking::instance->LevelIndexParking = c.index;
            ui = UICheckerParking::instance.get();
        } else if (scene == "G160_BikeParking") {
            UICheckerBikeParking::instance->LevelIndexBikeParking = c.index;
            ui = UICheckerBikeParking::instance.get();
        } else if (scene == "Offroad_G160") {
            UiChecker_Offroad::instance->LevelIndex_Offroad = c.index;
            ui = UiChecker_Offroad::instance.get();
        } else {
            UiCheckerBike::instance->LevelIndexBike = c.index;
            ui = UiCheckerBike::instance.get();
        }
        // Opened after creation and anew for each case, so it holds only what this case's start
        // steps log.
        log::Capture capture;
        starts();
        if (*c.logged)
            EXPECT_TRUE(capture.contains(c.logged));
        else
            EXPECT_FALSE(capture.contains("scene error"));
        // Running and awake, but no vehicle, countdown or pause button.
        EXPECT_EQ(world.time().timeScale, 1);
        EXPECT_EQ(world.screen().sleepTimeout(), Screen::neverSleep);
        EXPECT_FALSE(ui->Pause->activeSelf());
        EXPECT_FALSE(ui->Timer->activeSelf());
        EXPECT_EQ(player(), nullptr);
        // Six more frames, so the scene's updates also run once with no vehicle selected.
        seconds(0.1f);
    }
}

TEST_F(LevelScene, VehicleSelectionOutsideTheArraysIsASceneError) {
    load("G160_CarTransfer", "SelectedLevelIndex", 0);
    log::Capture capture;
    // Calls the selection directly, past the level table, with an index beyond the arrays. The
    // guard turns the failure into a logged scene error, so the test can go on and check that the
    // player's car is unchanged.
    world.guard(GameControl160::instance.get(), "test",
                [&] { GameControl160::instance->VehicleSelection(31); });
    EXPECT_TRUE(capture.contains("endPositions[31] out of range"));
    // Vehicle 0 stays the player's car.
    EXPECT_EQ(player(), GameControl160::instance->vehicles[0]->getComponent<CarController>());
}

}  // namespace
}  // namespace hp::test
