#pragma once
// The off-road scene's environment: snow, forest or desert ground, track, rocks and sky, as
// chosen on the selection scene's environment buttons ("modeselect").
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/object.hpp"

namespace hp {
class Material;
}

namespace hp::game {

class Material_Inv : public Component {
  public:
    Ref<Material> material;  // the level's ground
    Ref<Material> Rock;      // the level's rocks
    Ref<Material> Snow, Forest, Desert;
    Ref<Material> SnowR, ForestR, DesertR;
    std::vector<Ref<Material>> skybox;  // snow, forest, desert
    Ref<Material> mat;                  // its shader goes to the ground
    Ref<Material> track;                // the levels' track; none: the scene has no track
    std::vector<Ref<Material>> Tracks;  // snow, forest, desert

    void awake() override;
};

}  // namespace hp::game
