#include "engine/vehicle/follow_camera.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/world.hpp"
#include "engine/platform/input.hpp"
#include "engine/reflect/registry.hpp"
#include "engine/vehicle/car_controller.hpp"

namespace hp {

Ref<FollowCamera> FollowCamera::instance;

void FollowCamera::awake() {
    instance = Ref<FollowCamera>(this);
}

void FollowCamera::SetTarget(GameObject& car) {
    setTargetRef(Ref<GameObject>(car));
}

void FollowCamera::setTargetRef(Ref<GameObject> car) {
    target = car;
    snap_ = true;
    // Placed now, wall check included: a camera switched on in this frame has no late step
    // before the frame is drawn, and its scene position may be behind a wall. Headless, the
    // first drawn frame snaps it (its ray cast would only bring the physics sync forward).
    if (gameObject().activeInHierarchy() && world().drawsPicture()) place(0, true);
}

void FollowCamera::onEnable() {
    if (!world().drawsPicture())
        snap_ = true;
    else if (target.tryGet())
        place(0, true);
}

CarController* FollowCamera::targetCar() const {
    GameObject* g = target.tryGet();
    return g ? g->getComponent<CarController>() : nullptr;
}

void FollowCamera::NextView() {
    view = (std::clamp(view, 0, kViews - 1) + 1) % kViews;
}

FollowCamera::Offsets FollowCamera::offsets() const {
    // Per view: distance and height as multiples of the chase view's.
    constexpr Offsets kScale[kViews] = {{1, 1, 1}, {1.5f, 2.f, 1}, {0.6f, 0.65f, 0.9f}};
    const Offsets& k = kScale[std::clamp(view, 0, kViews - 1)];
    return {distance * k.distance, height * k.height, lookHeight * k.lookHeight};
}

void FollowCamera::lateUpdate() {
    const Input& in = world().input();
    if (in.getKeyDown(in.boundKey("camera", "c"))) NextView();
    // Nothing reads the camera but the picture; the first frame that draws snaps it in place.
    if (!world().drawsPicture()) {
        snap_ = true;
        return;
    }
    place(world().time().deltaTime, snap_);
    snap_ = false;
}

void FollowCamera::place(float dt, bool snap) {
    GameObject* g = target.tryGet();
    if (!g) return;
    const Transform& t = g->transform();
    Vec3 f = t.forward();
    float wanted =
        std::abs(f.x) + std::abs(f.z) > 1e-4f ? glm::degrees(std::atan2(f.x, f.z)) : heading_;
    heading_ = snap ? wanted : lerpAngle(heading_, wanted, 1 - std::exp(-headingSmoothing * dt));
    Vec3 back = glm::angleAxis(glm::radians(heading_), Vec3(0, 1, 0)) * Vec3(0, 0, -1);
    const Offsets o = offsets();
    Vec3 pivot = t.position() + Vec3(0, o.lookHeight, 0);
    Vec3 desired = t.position() + back * o.distance + Vec3(0, o.height, 0);

    Transform& self = transform();
    Vec3 pos =
        snap ? desired : glm::mix(self.position(), desired, 1 - std::exp(-positionSmoothing * dt));

    // Walls between the target and the camera pull it in; the target's own colliders do not.
    Vec3 toCam = pos - pivot;
    float len = glm::length(toCam);
    if (len > 1e-4f) {
        Vec3 dir = toCam / len;
        PhysicsWorld& physics = PhysicsWorld::of(world());
        GameObject* root = g->root();
        Vec3 from = pivot;
        float travelled = 0;
        for (int tries = 0; tries < 4 && travelled < len; ++tries) {
            RaycastHit hit;
            if (!physics.raycast(from, dir, hit, len - travelled, obstacleMask,
                                 QueryTriggers::ignore))
                break;
            Collider* c = hit.other();
            if (c && c->gameObject().root() == root) {
                // Our own car: look past it.
                travelled += hit.distance + 0.01f;
                from = pivot + dir * travelled;
                continue;
            }
            float d = std::max(minDistance, travelled + hit.distance - wallMargin);
            pos = pivot + dir * std::min(d, len);
            break;
        }
    }
    self.setPosition(pos);
    self.lookAt(pivot);
}

}  // namespace hp

using hp::FollowCamera;

HP_REGISTER(FollowCamera)
    .field("target", &FollowCamera::target)
    .field("distance", &FollowCamera::distance)
    .field("height", &FollowCamera::height)
    .field("lookHeight", &FollowCamera::lookHeight)
    .field("positionSmoothing", &FollowCamera::positionSmoothing)
    .field("headingSmoothing", &FollowCamera::headingSmoothing)
    .field("wallMargin", &FollowCamera::wallMargin)
    .field("minDistance", &FollowCamera::minDistance)
    .field("obstacleMask", &FollowCamera::obstacleMask)
    .field("view", &FollowCamera::view)
    .op("NextView", &FollowCamera::NextView)
    .op("SetTarget", &FollowCamera::setTargetRef)
    .instance(&FollowCamera::instance);
