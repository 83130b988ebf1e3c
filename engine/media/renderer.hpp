#pragma once
// Surfaces: shared Material assets and the MeshRenderer that lists them per object.
//   "assets": {"grey": {"type": "Material", "color": [0.5, 0.5, 0.5, 1], "shader": "Standard"}}
//   {"type": "MeshRenderer", "materials": ["$grey"], "castShadows": true}
#include <string>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/math.hpp"
#include "engine/core/scene.hpp"

namespace hp {

class Material : public Asset {
  public:
    Color color{1, 1, 1, 1};
    std::string shader = "Standard";
    std::string texture;  // picture path relative to the assets folder; empty: none
    Color emission{0, 0, 0, 1};

    // Takes the other material's colours and texture; the shader stays, as materials of one
    // shader family are restyled from templates.
    void copyPropertiesFrom(const Material& other);
};

class MeshRenderer final : public Component {
  public:
    // One per submesh; a material shared by many objects changes them all.
    std::vector<Ref<Material>> materials;
    bool castShadows = true;
    bool receiveShadows = true;
    // The ground darkens round the foot of a unit primitive standing on it, out to this many
    // metres beyond its footprint (0: not). A strip darkens only beside its long sides, for
    // walls whose strips meet end to end.
    float groundContact = 0;
    bool contactStrip = false;

    // The first material, or null when there is none (or it is gone).
    Material* material() const;
};

}  // namespace hp
