#pragma once
// Scenery that reacts once or sets itself up at scene start: checkpoints that chime, the ramp's
// cheering figures, the parking level's colour, an environment spawner and the transport
// scenes' plank holder.
#include <cstdint>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/object.hpp"
#include "engine/media/renderer.hpp"

namespace hp {
class AudioSource;
}

namespace hp::game {

class checkpoint final : public Component {
  public:
    Ref<AudioSource> CheckPointSound;

    void onTriggerEnter(Collider& other) override;
};

class rampjump final : public Component {
  public:
    static constexpr float figureSeconds = 2;

    std::vector<Ref<GameObject>> Girl;  // the figures, one shown per entry
    int32_t checkgirl = 0;              // the one shown last

    void onTriggerEnter(Collider& other) override;
    void imgfalse();
};

// Colours the shared material by the car-parking level, five levels a colour.
class changematerial final : public Component {
  public:
    Ref<Material> orignalmaterial;
    Ref<Material> grey_material;
    Ref<Material> green_material;
    Ref<Material> black_material;
    Ref<Material> orange_material;
    Ref<Material> pink_material;
    Ref<Material> yellow_material;
    Ref<Material> purple_material;
    Ref<Material> red_material;
    Ref<Material> blue_material;

    void start() override;
    // The colour field for level L; null when the level has none.
    Ref<Material> changematerial::*colourFor(int32_t level) const;
};

class instenciat final : public Component {
  public:
    Ref<GameObject> env;  // template copied at this object's pose

    void start() override;
};

class levelobjects final : public Component {
  public:
    static Ref<levelobjects> instance;
    Ref<GameObject> plank1;
    Ref<GameObject> plank2;

    void awake() override;
};

}  // namespace hp::game
