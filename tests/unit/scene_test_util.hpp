#pragma once
// Shared by tests that read scenes: where the built game scenes are, and problems as text.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/world.hpp"
#include "engine/scene/scene_document.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/store/store.hpp"

namespace hp::test {

// The generated scenes sit beside the game binary, as the game finds them.
inline std::filesystem::path builtSceneDir() {
    return std::filesystem::path(HP_HAULPARK_BIN).parent_path() / "scenes";
}

// `world` as the game sets it up for the built scenes, `store` its progress store, then `scene`
// loaded. With a level key, `level` is stored under it first, as a level button does.
inline testing::AssertionResult loadBuiltScene(World& world, PlayerStore& store,
                                               std::string_view scene,
                                               std::string_view levelKey = {}, int level = 0) {
    world.setStore(&store);
    if (!levelKey.empty()) store.setInt(std::string(levelKey), level);
    if (!SceneManager::of(world).setBuildList(builtSceneDir() / "scenes.json"))
        return testing::AssertionFailure() << "no build list in " << builtSceneDir();
    if (!SceneManager::of(world).loadSceneNow(scene))
        return testing::AssertionFailure() << "scene " << scene << " not loaded";
    return testing::AssertionSuccess();
}

// One problem a line, for assertion messages.
inline std::string problemText(const std::vector<SceneProblem>& problems) {
    std::string all;
    for (auto& p : problems) all += p.toString() + "\n";
    return all;
}

}  // namespace hp::test
