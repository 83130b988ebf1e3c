#pragma once
// Scene lights, read by the renderer. The kind is "lightType", as "type" names the class in
// scene files:
//   {"type": "Light", "lightType": "directional", "color": [1, 0.95, 0.9], "intensity": 1.1}
#include "engine/core/component.hpp"
#include "engine/core/math.hpp"
#include "engine/reflect/value.hpp"

namespace hp {

enum class LightType { directional, point, spot };

class Light final : public Component {
  public:
    LightType lightType = LightType::directional;
    Color color{1, 1, 1, 1};
    float intensity = 1;
    float range = 10;      // point and spot lights, world units
    float spotAngle = 30;  // full cone angle, degrees
    bool shadows = false;
};

}  // namespace hp

HP_ENUM(hp::LightType, "directional", "point", "spot");
