#pragma once
// Copies of scene objects made while the game runs (spawners, templates in a scene).
#include "engine/core/gameobject.hpp"

namespace hp {

// Deep copy of `original` and its children: names, tags, layers, own active flags, local
// transforms, and every registered component with its fields copied through the registry.
// References into the copied tree point at the copies (objects, components, inside lists and
// calls); references to anything else stay. Components of unregistered classes are left out
// with a log line. The copy goes under `parent` (keeping the original's local pose) or to the
// root of the active scene, and comes to life at once: creation steps and onEnable now, start
// steps before its first frame step. Ids from the scene file are not copied.
GameObject& instantiate(const GameObject& original, GameObject* parent = nullptr);
// The same, placed at a world position and rotation.
GameObject& instantiate(const GameObject& original, const Vec3& position, const Quat& rotation,
                        GameObject* parent = nullptr);

}  // namespace hp
