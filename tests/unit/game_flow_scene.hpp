/*
 * Builds the scenes as JSON from a few object helpers, writes them to disk and steps a world
 * through them frame by frame. Objects refer to each other by id with a leading @ and to assets
 * with a leading $, so an id changed in one helper has to change in every list that names it.
 * levelScene joins the pieces for one mode, FlowScenes turns the results into files and hands the
 * build list to the scene manager, and FlowFixture owns both the world and the files. A test calls
 * play() first; the lookups by path then work on the scene it loaded.
 */
#pragma once
// Small level scenes for the level-flow tests: every mode's level scene under its real name,
// with the mode's UI controller, level setup controller, countdown timer, panels, one car (and
// a motorbike where the mode has them), written into a temporary build list next to empty
// menu scenes, so restart, home and next level really load.
#include <gtest/gtest.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/world.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/store/store.hpp"
#include "game/flow/countdown_timers.hpp"
#include "game/flow/parking_ui_controllers.hpp"
#include "game/flow/transport_ui_controllers.hpp"
#include "game/foundation/modes.hpp"
#include "game/foundation/static_variable.hpp"
#include "game/level/level_tables.hpp"

namespace hp::test {

using game::Mode;
using nlohmann::json;

// The id doubles as the name, so the object that others reference as @fail is also found under the
// path /Canvas/fail. The defaults are json::array() because a default json is null, not an empty
// list.
inline json sceneObject(const std::string& id, bool active = true, json components = json::array(),
                        json children = json::array()) {
    return {{"id", id},
            {"name", id},
            {"active", active},
            {"components", std::move(components)},
            {"children", std::move(children)}};
}

// A car: child 0 comes on with the vehicle, children 1-4 are the wheels, child 7 is the part
// pause hides.
inline json carObject(bool active) {
    json wheels = json::array();
    const char* names[] = {"FL", "FR", "RL", "RR"};
    // In the order of names: left wheels at x = -0.8, right ones at 0.8, the front pair at z = 1.3
    // and the rear pair at -1.3.
    const float at[4][3] = {
        {-0.8f, 0.7f, 1.3f}, {0.8f, 0.7f, 1.3f}, {-0.8f, 0.7f, -1.3f}, {0.8f, 0.7f, -1.3f}};
    // Children are found by position, so the order of the pushes is part of the contract: carPart0
    // at 0, wheels at 1 to 4, carPart5 to carPart7 at the index in their name. A child put in
    // between would shift all that follow.
    json children = json::array({sceneObject("carPart0", false)});
    for (int i = 0; i < 4; ++i) {
        json w = sceneObject(std::string("car") + names[i], true,
                             json::array({{{"type", "WheelCollider"}, {"radius", 0.35}}}));
        w["position"] = {at[i][0], at[i][1], at[i][2]};
        children.push_back(w);
    }
    for (const char* p : {"carPart5", "carPart6", "carPart7"}) children.push_back(sceneObject(p));
    // Kinematic, so the car keeps its place at y = 1; the level scenes have no ground to carry it.
    json car = sceneObject(
        "car", active,
        json::array({{{"type", "Rigidbody"}, {"isKinematic", true}}, {{"type", "CarController"}}}),
        children);
    car["tag"] = "Player";
    car["position"] = {0, 1, 0};
    return car;
}

// A motorbike: under its child 0, child 3 (levels 0-4) or 2 (later levels) is what pause hides.
inline json bikeObject(bool active) {
    // The frame starts inactive, like carPart0 on the car. While it is off, its four parts count
    // as inactive in the hierarchy even though their own flags are on.
    json frame = sceneObject("bikeFrame", false, json::array(),
                             json::array({sceneObject("bikePart0"), sceneObject("bikePart1"),
                                          sceneObject("bikePart2"), sceneObject("bikePart3")}));
    json bike = sceneObject("bike", active, json::array(), json::array({frame}));
    bike["tag"] = "Player";
    return bike;
}

// Makes the references for objects numbered from 0: refs("level", 3) gives @level0, @level1,
// @level2, the ids group() creates for the same prefix and count. With n = 0 the result is an
// empty list, not null.
inline json refs(const std::string& prefix, int n) {
    json list = json::array();
    for (int i = 0; i < n; ++i) list.push_back("@" + prefix + std::to_string(i));
    return list;
}

// The children start inactive under an active parent, so one that is on was switched on by the
// game. Each stands 10 units further along x, so a position tells which it was: number 3 is at x =
// 30.
inline json group(const std::string& id, const std::string& prefix, int n) {
    json kids = json::array();
    for (int i = 0; i < n; ++i) {
        json o = sceneObject(prefix + std::to_string(i), false);
        o["position"] = {i * 10.0, 0, 0};
        kids.push_back(o);
    }
    return sceneObject(id, true, json::array(), kids);
}

// The strings must match the component type names letter for letter, odd capitals included. There
// is no default case, so a compiler that warns about unhandled enumerators points here when a mode
// is added.
inline const char* uiClassOf(Mode m) {
    switch (m) {
        case Mode::carTransport:
            return "UIcONTROL160";
        case Mode::bikeTransport:
            return "UiCheckerBike";
        case Mode::carParking:
            return "UICheckerParking";
        case Mode::bikeParking:
            return "UICheckerBikeParking";
        case Mode::offroad:
            return "UiChecker_Offroad";
    }
    return "";
}

// Fills one common frame and varies the UI controller, setup, timer and cameras by mode.
// References are plain strings, so the order in which the parts are built here is free.
inline json levelScene(Mode m) {
    const game::ModeInfo& info = game::modeInfo(m);
    const int levels = info.levelCount;
    const bool transport = m == Mode::carTransport || m == Mode::bikeTransport;
    const bool bikes = m == Mode::bikeTransport || m == Mode::bikeParking;

    json ui = json::array();
    // All of these start inactive, so a test that finds one active knows the game code turned it
    // on.
    for (const char* id : {"pause", "pausePanel", "complete", "fail", "parkingImage", "effect",
                           "tutorial", "siren", "particles"})
        ui.push_back(sceneObject(id, false));
    ui.push_back(sceneObject("timer", false, json::array({{{"type", "Text"}}})));
    ui.push_back(sceneObject("levelNum", true, json::array({{{"type", "Text"}}})));
    // The text is active itself but hidden by its inactive panel, so it appears as soon as the
    // panel does.
    ui.push_back(sceneObject(
        "timeUpPanel", false, json::array(),
        json::array({sceneObject("timeUpText", true, json::array({{{"type", "Text"}}}))})));
    ui.push_back(sceneObject(
        "click", true,
        json::array({{{"type", "AudioSource"}, {"clip", "$click"}, {"playOnAwake", false}}})));
    // Has no clip of its own. In car transport the controller gets this source together with the
    // three music clips.
    ui.push_back(sceneObject("music", true,
                             json::array({{{"type", "AudioSource"}, {"playOnAwake", false}}})));

    // The fields every mode's controller gets; the switch below adds those that differ.
    json controller = {{"type", uiClassOf(m)},
                       {"Pause", "@pause"},
                       {"PausePannel", "@pausePanel"},
                       {"CompletePannel", "@complete"},
                       {"FailPannel", "@fail"},
                       {"ParkingImage", "@parkingImage"},
                       {"Timer", "@timer"},
                       {"cam", "@cam"},
                       {"audio", "@click"},
                       {"LevelNumText", "@levelNum"}};
    switch (m) {
        case Mode::carTransport:
            controller["Tutorial"] = "@tutorial";
            controller["Container"] = json::array();
            // Alternates 1, 2, 1, 2 over the levels, one entry per level.
            for (int i = 0; i < levels; ++i) controller["Container"].push_back(1 + i % 2);
            controller["FinalParticles"] = "@particles";
            controller["AudioSrc"] = {"$music0", "$music1", "$music2"};
            controller["AudioSounds"] = "@music";
            break;
        case Mode::bikeTransport:
            controller["Tutorial"] = "@tutorial";
            controller["policesiren"] = "@siren";
            controller["followcam"] = "@followcam";
            break;
        case Mode::bikeParking:
            controller["start_effect"] = "@effect";
            break;
        // Car parking and offroad. Their key is spelled starteffect, while the bike parking one
        // above is start_effect.
        default:
            controller["starteffect"] = "@effect";
            break;
    }

    json setup;
    json vehicles = json::array();
    if (m == Mode::carTransport) {
        // Every vehicle slot points at the same car, so the list has its full length with a single
        // object behind it. endPositions likewise gets one goal per vehicle, not per level.
        for (int i = 0; i < game::carTransportVehicleCount; ++i) vehicles.push_back("@car");
        setup = {{"type", "GameControl160"},        {"vehicles", vehicles},
                 {"Levels", refs("level", levels)}, {"endPositions", json::array()},
                 {"CarController", "@controls"},    {"CarCamera", "@cam"}};
        for (int i = 0; i < game::carTransportVehicleCount; ++i)
            setup["endPositions"].push_back("@goal");
    } else if (m == Mode::bikeTransport) {
        for (int i = 0; i < game::bikeTransportVehicleCount; ++i) {
            bool bike = false;
            // Looks up the vehicle's kind in the start table. If several rows name the vehicle,
            // the last one decides; a vehicle without a row counts as a car.
            for (const game::LevelStart& s : game::bikeTransportStarts)
                if (s.vehicle == i) bike = s.kind == game::VehicleKind::bike;
            vehicles.push_back(bike ? "@bike" : "@car");
        }
        // The bike camera is cam and the car camera is followcam here, whereas in the other modes
        // cam serves as the car camera.
        setup = {{"type", "GameControlerBike"},     {"vehicles", vehicles},
                 {"Levels", refs("level", levels)}, {"endPositions", json::array()},
                 {"CarController", "@controls"},    {"BikeController", "@bikeControls"},
                 {"CarCamera", "@followcam"},       {"BikeCamera", "@cam"}};
        for (int i = 0; i < game::bikeTransportVehicleCount; ++i)
            setup["endPositions"].push_back("@goal");
    } else {
        // The remaining three modes have a single vehicle and one start marker per level in place
        // of end positions.
        const char* type = m == Mode::carParking    ? "GameCheckerParking"
                           : m == Mode::bikeParking ? "GameCheckerBikeParking"
                                                    : "GameChecker_Offroad";
        setup = {{"type", type},
                 {"vehicles", {bikes ? "@bike" : "@car"}},
                 {"Levels", refs("level", levels)},
                 {"Startposition", refs("marker", levels)},
                 {"CarController", "@controls"},
                 {"CarCamera", "@cam"},
                 {"camrotate", "@orbit"}};
    }

    const char* timerType = m == Mode::carTransport    ? "TimeController"
                            : m == Mode::bikeTransport ? "TimeCheckererBike"
                            : m == Mode::carParking    ? "TimeControllerParking"
                            : m == Mode::bikeParking   ? "TimeControllerBikeParking"
                                                       : "TimeHandler_Offroad";
    // Every entry is different, so the time shown tells which one was used: entry 0 is 100, entry
    // 3 is 130.
    json timer = {{"type", timerType},
                  {"timecounterText", "@timer"},
                  {"TimeUptext", "@timeUpText"},
                  {"timeToCompleteLevels", {100, 110, 120, 130, 140, 150, 160, 170, 180, 190}}};

    json camComponents = json::array();
    // In bike transport cam goes without a FollowCamera, and the separate followcam object carries
    // one. In car transport cam also gets a camrotate that starts disabled.
    if (m != Mode::bikeTransport) camComponents.push_back({{"type", "FollowCamera"}});
    if (m == Mode::carTransport)
        camComponents.push_back({{"type", "camrotate"}, {"enabled", false}, {"speed", 2}});

    // Both vehicles are in every scene, so references to either resolve. Car parking and offroad
    // start with the car on and bike parking with the bike on; in the transport modes both start
    // off.
    json objects = json::array({
        // The setup comes first: creation order is the classes' business, not the scene's.
        sceneObject("setup", true, json::array({setup})),
        sceneObject("Canvas", true, json::array({{{"type", "Canvas"}}}), ui),
        sceneObject("uictl", true, json::array({controller})),
        sceneObject("timerctl", true, json::array({timer})),
        sceneObject("manager", true, json::array({{{"type", "VehicleManager"}}})),
        sceneObject("counter", true, json::array({{{"type", "StaticVariable"}}})),
        sceneObject("controls", false),
        sceneObject("bikeControls", false),
        sceneObject("cam", false, camComponents),
        sceneObject("followcam", false, json::array({{{"type", "FollowCamera"}}})),
        sceneObject("orbit", false, json::array({{{"type", "camrotate"}}})),
        sceneObject("goal", false),
        group("Levels", "level", levels),
        group("Markers", "marker", levels),
        carObject(!transport && !bikes),
        bikeObject(!transport && bikes),
    });
    // Bike parking has a second UI component. It is a copy of the finished controller with just
    // the type replaced, so both refer to the same panels.
    if (m == Mode::bikeParking) {
        json second = controller;
        second["type"] = "UiManagerBikeParking";
        objects.push_back(sceneObject("uimgr", true, json::array({second})));
    }
    // The music clips differ in frequency, so they can be told apart.
    json assets = {{"click", {{"type", "AudioClip"}, {"duration", 0.1}}},
                   {"music0", {{"type", "AudioClip"}, {"frequency", 220}}},
                   {"music1", {{"type", "AudioClip"}, {"frequency", 330}}},
                   {"music2", {{"type", "AudioClip"}, {"frequency", 440}}}};
    // The name comes from the mode table, the same source play() loads by.
    return {{"name", info.scene}, {"assets", assets}, {"objects", objects}};
}

// The game's build list in a temporary folder: level scenes as above, the others empty.
class FlowScenes {
  public:
    explicit FlowScenes(World& world) {
        // The process id keeps test programs running at the same time apart, and the serial keeps
        // several instances within one process apart.
        dir_ = std::filesystem::temp_directory_path() /
               ("hp_flow_" + std::to_string(::getpid()) + "_" + std::to_string(++serial()));
        std::filesystem::create_directories(dir_);
        json list = json::array();
        for (std::string_view name : game::scenes::buildList) {
            list.push_back(std::string(name));
            // Scenes that belong to no mode give null here and are written with an empty object
            // list.
            const game::ModeInfo* mode = game::modeOfScene(name);
            json scene = mode ? levelScene(mode->mode)
                              : json{{"name", std::string(name)}, {"objects", json::array()}};
            // The stream is a temporary, so the file is flushed and closed at the end of this
            // statement, before the scene manager can read it.
            std::ofstream(dir_ / (std::string(name) + ".scene.json")) << scene.dump(1);
        }
        std::ofstream(dir_ / "scenes.json") << json{{"scenes", list}}.dump();
        // Has to be an EXPECT: a fatal gtest assertion returns from the function and cannot be
        // used in a constructor.
        EXPECT_TRUE(SceneManager::of(world).setBuildList(dir_ / "scenes.json"));
    }
    // The error_code overload reports a failed removal instead of throwing, and an exception
    // leaving a destructor would end the test program.
    ~FlowScenes() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    // A build without this scene (one not made yet): the list and the file both lack it.
    void leaveOut(World& world, std::string_view name) {
        // Starts from the full build list on each call, so the list lacks just the name given
        // last.
        json list = json::array();
        for (std::string_view n : game::scenes::buildList)
            if (n != name) list.push_back(std::string(n));
        std::filesystem::remove(dir_ / (std::string(name) + ".scene.json"));
        std::ofstream(dir_ / "scenes.json") << json{{"scenes", list}}.dump();
        EXPECT_TRUE(SceneManager::of(world).setBuildList(dir_ / "scenes.json"));
    }
    // The destructor deletes the folder, so a copy going out of scope would take the files away
    // from the original.
    FlowScenes(const FlowScenes&) = delete;
    FlowScenes& operator=(const FlowScenes&) = delete;

  private:
    // A static inside a function, shared by all instances. It is raised before use, so the first
    // folder ends in 1.
    static int& serial() {
        static int n = 0;
        return n;
    }
    std::filesystem::path dir_;
};

// A world with the flow scenes, loading a mode's level with a stored level index.
struct FlowFixture : ::testing::Test {
    // Must stay above scenes, whose constructor already uses the world. Destruction runs the other
    // way round, so the folder goes before the world does.
    World world;
    FlowScenes scenes{world};

    // A static outlives the world, so without this reset one test's count would carry over into
    // the next in the same process.
    void SetUp() override { game::StaticVariable::count = 0; }

    PlayerStore& store() { return world.store(); }
    SceneManager& manager() { return SceneManager::of(world); }
    // Loads the level scene of `m` as the level buttons do: key first, then the scene, then
    // the first frame (creation and start steps).
    void play(Mode m, int32_t stored) {
        store().setInt(game::modeInfo(m).selectedLevelKey, stored);
        // A failed ASSERT leaves play() only; the calling test carries on with whatever scene is
        // active.
        ASSERT_TRUE(manager().loadSceneNow(game::modeInfo(m).scene));
        frame();
    }
    void frame(float dt = 1.f / 60) { world.frame(dt); }
    // Counts frames, rounded to the nearest: 1.6 s is 96 frames and 2.9 s is 174. The number does
    // not depend on the time scale, so waiting also ends while the game is paused.
    void seconds(float s) {
        for (int i = 0; i < static_cast<int>(s * 60 + 0.5f); ++i) frame();
    }
    // Headless, a background load lands at the end of the frame it was asked in.
    void settleLoads() {
        frame();
        ASSERT_FALSE(manager().loadPending());
    }
    // The path must exist, since a reference is returned. The check comes first so that a wrong
    // path is named in the test output.
    GameObject& object(std::string_view path) {
        GameObject* o = world.find(path);
        EXPECT_NE(o, nullptr) << path;
        return *o;
    }
    // An object whose own flag is on still counts as inactive here when a parent is off.
    bool active(std::string_view path) { return object(path).activeInHierarchy(); }
    std::string sceneName() { return world.activeScene().name(); }
    float timeScale() { return world.time().timeScale; }
};

}  // namespace hp::test
