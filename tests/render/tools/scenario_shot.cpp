// Runs a scenario script on the built scenes, then draws the world it left offscreen to a PNG:
// a way to look at panels and moments a plain --screenshot start cannot reach.
//   hp_scenario_shot SCRIPT.hps OUT.png [WIDTH HEIGHT] [FRAMES]
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include "engine/core/world.hpp"
#include "engine/platform/application.hpp"
#include "engine/render/window_app.hpp"
#include "engine/scenario/run_ghost.hpp"
#include "engine/scenario/run_recorder.hpp"
#include "engine/scenario/scenario.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/store/store.hpp"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s SCRIPT.hps OUT.png [WIDTH HEIGHT] [FRAMES]\n", argv[0]);
        return 2;
    }
    hp::World world;
    hp::PlayerStore store = hp::PlayerStore::memory();
    world.setStore(&store);
    hp::WindowOptions o;
    o.screenshotFile = argv[2];
    if (argc > 4) {
        o.width = std::atoi(argv[3]);
        o.height = std::atoi(argv[4]);
    }
    o.frames = argc > 5 ? std::atoll(argv[5]) : 2;
    // The script lays the UI out at the picture's size.
    world.screen().setSize(o.width, o.height);
    if (!hp::SceneManager::of(world).setBuildList(std::string(HP_BUILT_SCENES) + "/scenes.json"))
        return 2;
    // Runs are recorded and ghosts drawn as in the game, the bot's runs beside the scenes.
    hp::RunRecorder::of(world);
    hp::RunGhost::of(world).setHintFolder(std::filesystem::path(HP_BUILT_SCENES).parent_path() /
                                          "bot-runs");
    hp::ScenarioRunner runner(world, std::cout);
    if (!runner.runFile(argv[1]).ok()) return 1;
    return hp::runWindow(world, o);
}
