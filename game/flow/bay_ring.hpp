#pragma once
// The parking progress drawn on the ground: a ring of segments around the vehicle standing in
// its goal, lit one after another as the goal-progress image fills. The image itself stays the
// goal triggers' gauge; the ring only reads it.
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/object.hpp"

namespace hp {
class Image;
}

namespace hp::game {

class BayRing final : public Component {
  public:
    Ref<Image> Fill;                        // the goal-progress image
    Ref<GameObject> Vehicle;                // the ring sits under it
    std::vector<Ref<GameObject>> Segments;  // in fill order

    void lateUpdate() override;
};

}  // namespace hp::game
