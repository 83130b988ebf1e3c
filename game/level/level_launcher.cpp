/*
 * Turns a button press into a scene change: a mode number is looked up as a ModeInfo row whose
 * scene is loaded, while the menu is loaded by its build index.
 */
#include "game/level/level_launcher.hpp"

#include "engine/core/log.hpp"
#include "engine/core/world.hpp"
#include "engine/reflect/registry.hpp"
#include "engine/scene/scene_manager.hpp"
#include "game/foundation/modes.hpp"

namespace hp::game {

void LevelLauncher::LoadMode(int32_t mode) {
    const ModeInfo* info = modeByNumber(mode);
    // An unknown number is logged and the current scene stays.
    if (!info) {
        log::warn("{}: no mode {}", gameObject().path(), mode);
        return;
    }
    SceneManager::of(world()).loadScene(info->scene);
}

void LevelLauncher::LoadMenu() {
    SceneManager::of(world()).loadScene(scenes::menuBuildIndex);
}

}  // namespace hp::game

using hp::game::LevelLauncher;

HP_REGISTER(LevelLauncher)
    .op("LoadMode", &LevelLauncher::LoadMode)
    .op("LoadMenu", &LevelLauncher::LoadMenu);
