// Renders a scene offscreen to a PNG, for looking at what the window shows without a display:
//   hp_render_shot SCENE_FILE|demo|lot OUT.png [FRAMES] [WIDTH HEIGHT]
// "demo" is a small parking lot with the driving HUD, "lot" the benchmark's level-sized one.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/core/log.hpp"
#include "engine/core/world.hpp"
#include "engine/render/window_app.hpp"
#include "engine/scene/scene_manager.hpp"
#include "tests/render/demo_scene.hpp"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s SCENE_FILE OUT.png [FRAMES] [WIDTH HEIGHT]\n", argv[0]);
        return 2;
    }
    std::filesystem::path scene = argv[1];
    hp::World world;
    if (scene == "demo" || scene == "lot") {
        world.replaceActiveScene(scene.string(), -1);
        if (scene == "demo")
            hp::demo::parkingLot(world, 4, 2);
        else
            hp::demo::parkingLot(world, 10, 12);
    } else {
        auto& scenes = hp::SceneManager::of(world);
        scenes.addSearchDir(scene.parent_path());
        std::string name = scene.filename().string();
        name = name.substr(0, name.find(".scene.json"));
        if (!scenes.loadSceneNow(name)) return 2;
    }
    hp::WindowOptions o;
    o.screenshotFile = argv[2];
    o.frames = argc > 3 ? std::atoll(argv[3]) : 3;
    if (argc > 5) {
        o.width = std::atoi(argv[4]);
        o.height = std::atoi(argv[5]);
    }
    o.overlay = std::getenv("HP_SHOT_OVERLAY") != nullptr;  // F1's overlay in the picture
    return hp::runWindow(world, o);
}
