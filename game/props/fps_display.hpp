#pragma once
// Frame-time overlay: a smoothed frame time drawn as a label in the top-left corner.
#include <string>

#include "engine/core/component.hpp"

namespace hp::game {

class fpsDisplay1 final : public Component {
  public:
    float deltaTime = 0;  // smoothed frame time, seconds

    void update() override;
    void onGUI() override;
    // "12.3 ms (81 fps)"
    static std::string label(float frameSeconds);
};

}  // namespace hp::game
