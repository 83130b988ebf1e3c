#pragma once
// The scene's look from the active camera: its clearColor is the sky straight up; the horizon,
// fog and ambient light are derived from it, so each scene's sky colour sets the whole mood.
// The sky shader and skyColor() compute the same gradient (tests compare pixels with it).
#include "engine/core/math.hpp"

namespace hp {

struct SkyLook {
    Vec3 zenith{0.55f, 0.72f, 0.9f};
    Vec3 horizon{0.8f, 0.87f, 0.94f};
    Vec3 ground{0.55f, 0.58f, 0.6f};  // below the horizon, where no geometry is
    Vec3 fogColor{0.8f, 0.87f, 0.94f};
    float fogStart = 100, fogEnd = 450;  // metres from the camera
    Vec3 ambientSky{0.4f, 0.45f, 0.5f};
    Vec3 ambientGround{0.22f, 0.21f, 0.2f};
};

SkyLook skyLookFor(const Color& clearColor, float farClip);
// The sky's colour looking along a (normalised) world direction.
Vec3 skyColor(const SkyLook& look, Vec3 direction);

}  // namespace hp
