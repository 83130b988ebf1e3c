/*
 * Registers the light's fields under the names scene data uses; the component is plain data
 * without behaviour.
 */
#include "engine/media/light.hpp"

#include "engine/reflect/registry.hpp"

namespace hp {

HP_REGISTER(Light)
    .field("lightType", &Light::lightType)
    .field("color", &Light::color)
    .field("intensity", &Light::intensity)
    .field("range", &Light::range)
    .field("spotAngle", &Light::spotAngle)
    .field("shadows", &Light::shadows);

}  // namespace hp
