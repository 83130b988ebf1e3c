#pragma once
// Orbit camera: looks at its target every frame and slides sideways, so it circles the target.
#include <cstdint>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/object.hpp"

namespace hp::game {

class camrotate : public Component {
  public:
    Ref<GameObject> Target;  // the transform circled
    float speed = 0;         // units per second along the camera's own right axis

    void update() override;

    // Whether a collider sits on this object or below it.
    bool collides();

  private:
    // The answer, with the objects and components it was found among (their handles and
    // counts, depth first): looked for again only when any of them changes.
    bool collides_ = false;
    std::vector<uint64_t> shape_, seen_;
};

}  // namespace hp::game
