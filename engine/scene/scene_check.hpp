#pragma once
// Validation of a folder of built scenes, as `haulpark check-scenes` runs it: the build list,
// every scene file, and the contracts the game adds about its own scenes.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/scene/scene_document.hpp"

namespace hp {

// A rule about scene contents that the file format cannot state (array lengths a mode needs,
// children the game indexes, tags the triggers test). Runs on every scene that read without
// problems; adds what it finds.
using SceneContract = std::function<void(const SceneDocument&, std::vector<SceneProblem>&)>;

// Process-wide, like the class registry: added once at start-up, before any check runs.
void addSceneContract(SceneContract contract);

// The game looks a component up by type on an object it reaches through a field: the object in
// `field` of every `owner` component (or of a subclass of it), or every entry of it when it is
// a list, must carry a `component`. A field left unset is the reference checks' business, not
// this rule's. Reported also while no class of that name is registered: then no scene can carry
// it, and the game fails on it in play.
struct CarriedComponent {
    std::string owner;
    std::string field;
    std::string component;
};

// Process-wide, like addSceneContract.
void requireCarriedComponent(CarriedComponent rule);

// Checks `dir`: scenes.json (when present: valid, and every listed scene has its file) and
// every *.scene.json there (reads without problems, its "name" matches the file name, and the
// contracts hold). Main thread. Empty when all is well.
std::vector<SceneProblem> checkSceneDir(const std::filesystem::path& dir);
// One scene file: the same checks but the build list.
std::vector<SceneProblem> checkSceneFile(const std::filesystem::path& file);

}  // namespace hp
