#include "engine/media/camera.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/world.hpp"
#include "engine/reflect/registry.hpp"

namespace hp {

HP_REGISTER(Camera)
    .field("fieldOfView", &Camera::fieldOfView)
    .field("nearClipPlane", &Camera::nearClipPlane)
    .field("farClipPlane", &Camera::farClipPlane)
    .field("depth", &Camera::depth)
    .field("clearColor", &Camera::clearColor);

namespace {

template <class F>
void forEachLiveCamera(World& world, F&& f) {
    world.forEachObject([&](GameObject& o) {
        if (!o.isLive() || o.pendingDestroy() || o.components().empty()) return;
        for (auto& c : o.components())
            if (auto* cam = dynamic_cast<Camera*>(c.get()); cam && cam->isActiveAndEnabled())
                f(*cam);
    });
}

}  // namespace

float Camera::verticalFieldOfView(float aspect) const {
    const float fov = std::clamp(fieldOfView, 1.f, 179.f);
    if (!(aspect > 0) || aspect >= 1) return fov;
    const float widen = std::min(1.f / aspect, 1.5f);
    const float t = std::tan(glm::radians(fov) * 0.5f) * widen;
    return std::min(glm::degrees(2 * std::atan(t)), 179.f);
}

Camera* Camera::active(World& world) {
    Camera* best = nullptr;
    forEachLiveCamera(world, [&](Camera& c) {
        if (!best || c.depth > best->depth) best = &c;
    });
    return best;
}

Camera* Camera::main(World& world) {
    Camera* found = nullptr;
    forEachLiveCamera(world, [&](Camera& c) {
        if (!found && c.gameObject().compareTag("MainCamera")) found = &c;
    });
    return found;
}

}  // namespace hp
