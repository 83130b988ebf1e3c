#pragma once
// Buttons that open a mode's level scene or the menu, for the launcher and the placeholder
// menu until the real menus arrive. The level played is the mode's stored selected level.
#include <cstdint>

#include "engine/core/component.hpp"

namespace hp::game {

class LevelLauncher : public Component {
  public:
    // Mode number as stored under "Mode_Select": 1 car transport ... 5 off-road.
    void LoadMode(int32_t mode);
    void LoadMenu();
};

}  // namespace hp::game
