#pragma once
// Cameras. The renderer draws through the active one: the enabled camera on an active object
// with the highest depth (ties: the first in scene order).
//   {"type": "Camera", "fieldOfView": 60, "depth": 0, "clearColor": [0.5, 0.7, 0.9, 1]}
#include "engine/core/component.hpp"
#include "engine/core/math.hpp"

namespace hp {

class World;

class Camera final : public Component {
  public:
    float fieldOfView = 60;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;
    float depth = 0;  // priority: the highest enabled one is active
    Color clearColor{0.19f, 0.3f, 0.47f, 1};

    // The vertical field of view drawn on a screen of this aspect (width / height): on a
    // portrait screen it widens (up to 1.5 times the tangent) so the view across stays usable.
    float verticalFieldOfView(float aspect) const;

    // Both look only at the cameras running now (kept by the world as they are enabled and
    // disabled), not at every object: the HUD asks for the active camera every frame.
    static Camera* active(World& world);
    // The first enabled camera on an active object tagged "MainCamera", or null.
    static Camera* main(World& world);

    void onEnable() override;
    void onDisable() override;
};

}  // namespace hp
