#pragma once
// The scenes the generator writes.
#include "level_scene.hpp"

namespace scenegen {

SceneFile parkingScene(bool bike);
SceneFile offroadScene();
SceneFile transportScene(bool bike);
SceneFile menuScene();
SceneFile selectionScene();
SceneFile splashScene();
// The vehicles posed for the mode buttons' pictures (drawn by hp_modepics at build time).
SceneFile modeStudioScene();

}  // namespace scenegen
