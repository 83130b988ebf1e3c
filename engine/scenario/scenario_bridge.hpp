#pragma once
// What the scenario runner needs from the scene, UI and media layers, in one place.
#include <string>

#include "engine/reflect/value.hpp"

namespace hp {

class GameObject;
class World;

namespace scenario {

// Loads by name, or by build index when `name` is "#N". False with an error when refused.
bool loadScene(World& world, const std::string& name, std::string& error);
std::string activeSceneName(World& world);
// Presses and releases at the centre of the object's rect, through the UI hit test.
bool click(World& world, GameObject& target, std::string& error);
// The text of the Text component on the object.
bool textOf(GameObject& o, std::string& out, std::string& error);
// A parameter of the Animator on the object.
bool animParam(GameObject& o, const std::string& name, Value& out, std::string& error);

}  // namespace scenario
}  // namespace hp
