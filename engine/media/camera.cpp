/*
 * Keeps a per-world list of running cameras and picks the active or main one from it. Cameras
 * enter the list in onEnable and leave it in onDisable; active() and main() then walk it, skipping
 * cameras that are not live. Scene order is worked out only when two candidates must be told
 * apart.
 */
#include "engine/media/camera.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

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

// The cameras of a world that are enabled on active objects, in the order they started running.
struct RunningCameras final : System {
    explicit RunningCameras(World&) {}
    std::vector<Camera*> cameras;
};

// Scene order: scene, then the sibling indices from the root down.
std::vector<int> orderKey(const GameObject& o, World& world) {
    std::vector<int> key;
    for (const GameObject* g = &o; g; g = g->parent()) key.push_back(g->siblingIndex());
    int scene = 0;
    for (const auto& s : world.scenes()) {
        if (s.get() == o.scene()) break;
        ++scene;
    }
    key.push_back(scene);
    std::reverse(key.begin(), key.end());
    return key;
}

template <class F>
void forEachLiveCamera(World& world, F&& f) {
    RunningCameras* running = world.findSystem<RunningCameras>();
    if (!running) return;
    // The callback must not enable or disable cameras, as that would change the list during the
    // walk.
    for (Camera* cam : running->cameras) {
        const GameObject& o = cam->gameObject();
        if (o.isLive() && !o.pendingDestroy() && cam->isActiveAndEnabled()) f(*cam);
    }
}

}  // namespace

void Camera::onEnable() {
    auto& list = world().system<RunningCameras>().cameras;
    if (std::find(list.begin(), list.end(), this) == list.end()) list.push_back(this);
}

void Camera::onDisable() {
    // The list holds raw pointers, so a camera must leave it before it is freed.
    if (RunningCameras* running = world().findSystem<RunningCameras>())
        std::erase(running->cameras, this);
}

float Camera::verticalFieldOfView(float aspect) const {
    const float fov = std::clamp(fieldOfView, 1.f, 179.f);
    if (!(aspect > 0) || aspect >= 1) return fov;
    // At 60 degrees and aspect 0.5 the factor 2 is capped to 1.5, giving about 81.8 degrees.
    const float widen = std::min(1.f / aspect, 1.5f);
    const float t = std::tan(glm::radians(fov) * 0.5f) * widen;
    return std::min(glm::degrees(2 * std::atan(t)), 179.f);
}

Camera* Camera::active(World& world) {
    Camera* best = nullptr;
    forEachLiveCamera(world, [&](Camera& c) {
        if (!best || c.depth > best->depth ||
            (c.depth == best->depth &&
             orderKey(c.gameObject(), world) < orderKey(best->gameObject(), world)))
            best = &c;
    });
    return best;
}

Camera* Camera::main(World& world) {
    Camera* found = nullptr;
    forEachLiveCamera(world, [&](Camera& c) {
        if (!c.gameObject().compareTag("MainCamera")) return;
        if (!found || orderKey(c.gameObject(), world) < orderKey(found->gameObject(), world))
            found = &c;
    });
    return found;
}

}  // namespace hp
