#pragma once
// Shared by tests that read scenes: where the built game scenes are, and problems as text.
#include <filesystem>
#include <string>
#include <vector>

#include "engine/scene/scene_document.hpp"

namespace hp::test {

// The generated scenes sit beside the game binary, as the game finds them.
inline std::filesystem::path builtSceneDir() {
    return std::filesystem::path(HP_HAULPARK_BIN).parent_path() / "scenes";
}

// One problem a line, for assertion messages.
inline std::string problemText(const std::vector<SceneProblem>& problems) {
    std::string all;
    for (auto& p : problems) all += p.toString() + "\n";
    return all;
}

}  // namespace hp::test
