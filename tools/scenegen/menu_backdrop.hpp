#pragma once
// The main menu's backdrop: the game's own truck and cars standing in a yard, seen from a
// camera that slowly circles them. Only their looks come along (no physics, no controls).
#include "level_scene.hpp"

namespace scenegen {

// Adds the yard, its light, the vehicles and the circling camera, and the assets they use.
void addMenuBackdrop(SceneFile& s);
// An object tree with only what draws it: meshes and their materials.
Json looksOnly(Json o);

}  // namespace scenegen
