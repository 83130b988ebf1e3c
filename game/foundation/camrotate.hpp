#pragma once
// Orbit camera: looks at its target every frame and slides sideways, so it circles the target.
#include "engine/core/component.hpp"
#include "engine/core/object.hpp"

namespace hp::game {

class camrotate : public Component {
  public:
    Ref<GameObject> Target;  // the transform circled
    float speed = 0;         // units per second along the camera's own right axis

    void update() override;
};

}  // namespace hp::game
