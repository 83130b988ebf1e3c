#pragma once
// Shallow water across an off-road trail: driving through throws up spray. Not a failure: the
// level's fail volumes are their own objects.
#include "engine/core/component.hpp"
#include "engine/core/object.hpp"

namespace hp {
class ParticleSystem;
}

namespace hp::game {

class WaterSplash final : public Component {
  public:
    Ref<ParticleSystem> spray;

    void onTriggerEnter(Collider& other) override;
};

}  // namespace hp::game
