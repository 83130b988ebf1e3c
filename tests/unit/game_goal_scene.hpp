/*
 * Builds level scenes as JSON, writes them to a temporary directory and plays them in a World.
 * goalLevelScene edits a mode's flow scene; EditedScenes calls such a maker for each level scene
 * in the build list, writes the files and registers the list with the SceneManager. EditedFixture
 * ties this to a test: build() has to come before play(), which loads a scene from that list by
 * name, and the test then steps frames by hand.
 */
#pragma once
// The level-flow scenes (game_flow_scene.hpp) with a goal volume, its goal trigger and probe
// bodies that enter it when activated: "probe" tagged "Player", "stranger" tagged "Untagged".
#include <functional>

#include "engine/store/store.hpp"
#include "game_flow_scene.hpp"

namespace hp::test {

inline const char* goalClassOf(Mode m) {
    return m == Mode::carParking    ? "ParkingPointColliderParking"
           : m == Mode::bikeParking ? "ParkingPointColliderBikeParking"
                                    : "ParkingPoint_Offroad";
}

// A free body with a box, inactive until a test drives it into the goal.
inline json probe(const std::string& id, const char* tag, float x) {
    // With gravity off the body stays at height 50, level with the goal, instead of falling out of
    // it while a test waits.
    json p = sceneObject(id, false,
                         json::array({{{"type", "Rigidbody"}, {"useGravity", false}},
                                      {{"type", "BoxCollider"}, {"size", {1, 1, 1}}}}));
    p["tag"] = tag;
    p["position"] = {x, 50, 0};
    return p;
}

inline json goalLevelScene(Mode m) {
    json scene = levelScene(m);
    json& objects = scene["objects"];
    json goal = sceneObject(
        "goalVolume", true,
        json::array({{{"type", "BoxCollider"}, {"isTrigger", true}, {"size", {6, 4, 6}}},
                     {{"type", goalClassOf(m)}}}));
    // The 6 by 4 by 6 box sits round x 0, so the probes at x 0 and x 1 already lie inside it and
    // activating one is enough to enter. The transport modes get the probes but no goal.
    goal["position"] = {0, 50, 0};
    if (m == Mode::carParking || m == Mode::bikeParking || m == Mode::offroad)
        objects.push_back(goal);
    objects.push_back(probe("probe", "Player", 0));
    objects.push_back(probe("stranger", "Untagged", 1));
    // The goal freezes the vehicle's body; the flow scenes' motorbike has none.
    for (json& o : objects)
        if (o["id"] == "bike") o["components"].push_back({{"type", "Rigidbody"}});
    for (json& o : objects)
        if (o["id"] == "orbit") o["components"][0]["Target"] = "@car";
    // Replaces the image's whole component list, so its fill starts at 0. Only direct children of
    // the Canvas are searched.
    for (json& o : objects)
        if (o["id"] == "Canvas")
            for (json& c : o["children"])
                if (c["id"] == "parkingImage")
                    c["components"] = json::array({{{"type", "Image"}, {"fillAmount", 0}}});
    return scene;
}

// FlowScenes, with every level scene passed through `edit` first.
class EditedScenes {
  public:
    EditedScenes(World& world, const std::function<json(Mode)>& make) {
        // The process id keeps parallel test runs apart, the serial number several instances
        // within one process.
        dir_ = std::filesystem::temp_directory_path() /
               ("hp_goal_" + std::to_string(::getpid()) + "_" + std::to_string(++serial()));
        std::filesystem::create_directories(dir_);
        json list = json::array();
        for (std::string_view name : game::scenes::buildList) {
            list.push_back(std::string(name));
            const game::ModeInfo* mode = game::modeOfScene(name);
            json scene = mode ? make(mode->mode)
                              : json{{"name", std::string(name)}, {"objects", json::array()}};
            // The temporary stream closes at the end of the statement, so the file is complete on
            // disk before setBuildList is called.
            std::ofstream(dir_ / (std::string(name) + ".scene.json")) << scene.dump(1);
        }
        std::ofstream(dir_ / "scenes.json") << json{{"scenes", list}}.dump();
        EXPECT_TRUE(SceneManager::of(world).setBuildList(dir_ / "scenes.json"));
    }
    ~EditedScenes() {
        // The error code overload reports a failed removal without throwing, which a destructor
        // must not do.
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    EditedScenes(const EditedScenes&) = delete;
    EditedScenes& operator=(const EditedScenes&) = delete;

  private:
    static int& serial() {
        static int n = 0;
        return n;
    }
    std::filesystem::path dir_;
};

struct EditedFixture : ::testing::Test {
    World world;
    std::unique_ptr<EditedScenes> scenes;

    // A static outlives the World, so a count left by an earlier test in the process would carry
    // over.
    void SetUp() override { game::StaticVariable::count = 0; }
    void build(const std::function<json(Mode)>& make) {
        scenes = std::make_unique<EditedScenes>(world, make);
    }
    PlayerStore& store() { return world.store(); }
    // The level number is stored before the load so that the scene can read it as it starts. A
    // failed load ends only this helper, not the calling test.
    void play(Mode m, int32_t stored) {
        store().setInt(game::modeInfo(m).selectedLevelKey, stored);
        ASSERT_TRUE(SceneManager::of(world).loadSceneNow(game::modeInfo(m).scene));
        frame();
    }
    void frame(float dt = 1.f / 60) { world.frame(dt); }
    void frames(int n, float dt = 1.f / 60) {
        for (int i = 0; i < n; ++i) frame(dt);
    }
    // Adding a half rounds to the nearest frame: 4.9 s at 60 fps gives 294 frames even if the
    // float product falls just short.
    void seconds(float s, float fps = 60) { frames(static_cast<int>(s * fps + 0.5f), 1 / fps); }
    GameObject& object(std::string_view path) {
        GameObject* o = world.find(path);
        EXPECT_NE(o, nullptr) << path;
        if (!o) throw std::runtime_error(std::string(path));
        return *o;
    }
    bool active(std::string_view path) { return object(path).activeInHierarchy(); }
    float timeScale() { return world.time().timeScale; }
};

}  // namespace hp::test
