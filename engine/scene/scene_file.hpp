#pragma once
// Scene files to objects and back. The scene manager (scene_manager.hpp) is the usual caller;
// these are for tools, tests and anything that builds a scene by hand.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/scene_document.hpp"

namespace hp {

class Scene;
class World;

struct SceneLoadResult {
    bool ok = false;
    std::vector<SceneProblem> problems;
};

// Builds a document without problems into `scene`: assets, objects (not live yet), components
// and their fields, references resolved. The caller then runs World::activateScene. Refuses a
// document with problems (builds nothing). What still fails here (a setter that throws) is
// logged and returned; the rest of the scene is built.
std::vector<SceneProblem> instantiateScene(const SceneDocument& doc, World& world, Scene& scene);
// The same, but the inside of inactive groups is built on first use (GameObject::children(),
// activation, world walks): objects outside them, and whatever a built field names, are built
// now. The objects keep the document alive until then.
std::vector<SceneProblem> instantiateScene(std::shared_ptr<const SceneDocument> doc, World& world,
                                           Scene& scene);

// Parse, validate and, only when there is no problem, instantiateScene into `scene`. Problems
// are returned, not logged.
SceneLoadResult readSceneText(World& world, Scene& scene, std::string_view text, std::string file);
SceneLoadResult readSceneFile(World& world, Scene& scene, const std::string& path);

// The scene as a scene file: 2-space indented JSON in a stable order (objects and children in
// child order, component fields in registry order, every field written). Objects without an id
// (or with one already taken) get a generated one. Reading the text back and writing again
// gives the same text. What the format cannot hold (unregistered components, references to
// objects of other scenes) is left out with a warning in the log.
std::string writeScene(const Scene& scene);

}  // namespace hp
