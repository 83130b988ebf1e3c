#include "engine/render/sky.hpp"

#include <algorithm>
#include <cmath>

namespace hp {

SkyLook skyLookFor(const Color& clearColor, float farClip) {
    SkyLook s;
    Vec3 c = glm::clamp(Vec3(clearColor.r, clearColor.g, clearColor.b), Vec3(0), Vec3(1));
    s.zenith = c;
    // A hazy, lighter band at the horizon, as a bright day sky has.
    s.horizon = glm::mix(c, Vec3(1, 0.98f, 0.95f), 0.45f);
    s.ground = glm::mix(s.horizon, Vec3(0.5f, 0.5f, 0.5f), 0.2f);
    s.fogColor = s.horizon;
    float far = std::max(farClip, 1.f);
    s.fogStart = std::clamp(far * 0.1f, 20.f, 120.f);
    s.fogEnd = std::clamp(far * 0.45f, s.fogStart + 50.f, std::max(far, s.fogStart + 50.f));
    s.ambientSky = glm::mix(c, Vec3(1), 0.5f) * 0.5f;
    s.ambientGround = glm::mix(c, Vec3(0.55f, 0.5f, 0.45f), 0.7f) * 0.3f;
    return s;
}

Vec3 skyColor(const SkyLook& look, Vec3 d) {
    // Mirrors kSkyFragment in scene_shaders.hpp.
    // Finite slopes on both sides of the horizon, so it reads as haze, not as a seam.
    if (d.y >= 0)
        return glm::mix(look.horizon, look.zenith, 1.f - std::pow(1.f - std::min(d.y, 1.f), 3.f));
    return glm::mix(look.horizon, look.ground, std::min(-d.y * 2.5f, 1.f));
}

}  // namespace hp
