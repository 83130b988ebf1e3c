// The first drawn frame of every level of every mode: the camera is never inside a collider and
// never behind one as seen from the vehicle it follows (a wall or door between them shows as a
// solid frame). Every row of the mode table is checked: cars follow with the chase camera,
// motorbikes with the bike camera.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

#include "engine/core/world.hpp"
#include "engine/media/camera.hpp"
#include "engine/media/mesh.hpp"
#include "engine/media/renderer.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/store/store.hpp"
#include "engine/vehicle/follow_camera.hpp"
#include "game/bike/bike_camera.hpp"
#include "game/foundation/modes.hpp"
#include "tests/unit/scene_test_util.hpp"

namespace hp::game {
// Test names and failures show the mode by its scene.
void PrintTo(const ModeInfo& m, std::ostream* os) {
    *os << m.scene;
}
}  // namespace hp::game

namespace hp::test {
namespace {

// Whether a world point lies inside a solid collider's shape (within `slack` metres).
bool inside(const Collider& c, Vec3 p, float slack) {
    const Transform& t = c.gameObject().transform();
    const Vec3 scale = glm::abs(t.lossyScale());
    const Vec3 local =
        glm::inverse(t.rotation()) * (p - t.position()) / glm::max(scale, Vec3(1e-4f));
    const Vec3 q = (local - c.center()) * scale;  // unscaled metres about the shape's centre
    if (auto* box = dynamic_cast<const BoxCollider*>(&c)) {
        const Vec3 half = box->size() * scale * 0.5f;
        return glm::all(glm::lessThan(glm::abs(q), half + slack));
    }
    if (auto* sphere = dynamic_cast<const SphereCollider*>(&c))
        return glm::length(q) < sphere->radius() * std::max({scale.x, scale.y, scale.z}) + slack;
    if (auto* axial = dynamic_cast<const AxialCollider*>(&c)) {
        const int a = std::clamp(axial->direction(), 0, 2);
        const float along = std::abs(q[a]);
        Vec3 across = q;
        across[a] = 0;
        return along < axial->height() * scale[a] * 0.5f + slack &&
               glm::length(across) < axial->radius() * scale[(a + 1) % 3] + slack;
    }
    return false;  // heightfields and meshes: the line of sight below catches them
}

// Whether the segment a..b crosses a drawn, opaque box (doors and panels carry no collider).
bool crossesDrawnBox(const GameObject& o, Vec3 a, Vec3 b) {
    auto* filter = o.getComponent<MeshFilter>();
    auto* renderer = o.getComponent<MeshRenderer>();
    if (!filter || !renderer || !renderer->enabled() || filter->shape() != PrimitiveType::box)
        return false;
    if (const Material* m = renderer->material(); m && m->color.a < 0.999f) return false;
    const Transform& t = o.transform();
    const Vec3 scale = glm::max(glm::abs(t.lossyScale()), Vec3(1e-4f));
    const Vec3 p = glm::inverse(t.rotation()) * (a - t.position()) / scale;
    const Vec3 d = glm::inverse(t.rotation()) * (b - a) / scale;
    float lo = 0, hi = 1;
    for (int k = 0; k < 3; ++k) {
        if (std::abs(d[k]) < 1e-7f) {
            if (std::abs(p[k]) > 0.5f) return false;
            continue;
        }
        float t0 = (-0.5f - p[k]) / d[k], t1 = (0.5f - p[k]) / d[k];
        if (t0 > t1) std::swap(t0, t1);
        lo = std::max(lo, t0);
        hi = std::min(hi, t1);
        if (lo > hi) return false;
    }
    return true;
}

std::string pathOf(const GameObject& start) {
    std::string path;
    for (const GameObject* o = &start; o; o = o->parent()) path = "/" + o->name() + path;
    return path;
}
std::string describe(const Collider& c) {
    return pathOf(c.gameObject());
}

// What the active camera follows and the point it keeps its line of sight from.
struct Followed {
    GameObject* vehicle = nullptr;
    Vec3 pivot{0};
};
Followed followedBy(Camera& cam) {
    if (auto* follow = cam.getComponent<FollowCamera>()) {
        if (GameObject* car = follow->target.tryGet())
            return {car, car->transform().position() + Vec3(0, follow->lookHeight, 0)};
    }
    if (auto* bike = cam.getComponent<game::BikeCamera>()) {
        if (GameObject* b = bike->target.tryGet())
            return {b, b->transform().position() + Vec3(0, bike->height, 0)};
    }
    return {};
}

// The active camera's view: clear of every solid collider and, when it follows a vehicle, with
// nothing drawn or solid between that vehicle and the eye.
void checkView(World& world, Camera& cam) {
    const Vec3 eye = cam.transform().position();
    const Followed followed = followedBy(cam);
    GameObject* car = followed.vehicle;
    const Vec3 pivot = followed.pivot;
    world.forEachObject([&](GameObject& o) {
        if (!o.activeInHierarchy()) return;
        if (car && o.root() != car->root() && crossesDrawnBox(o, pivot, eye))
            ADD_FAILURE() << "drawn between the vehicle and the camera at (" << eye.x << ", "
                          << eye.y << ", " << eye.z << "): " << pathOf(o);
        for (auto& comp : o.components()) {
            auto* c = dynamic_cast<Collider*>(comp.get());
            if (c && c->enabled() && !c->isTrigger() && inside(*c, eye, 0.05f))
                ADD_FAILURE() << "camera at (" << eye.x << ", " << eye.y << ", " << eye.z
                              << ") is inside " << describe(*c);
        }
    });
    if (!car) return;
    const Vec3 toEye = eye - pivot;
    const float len = glm::length(toEye);
    if (len < 1e-3f) return;
    PhysicsWorld& physics = PhysicsWorld::of(world);
    Vec3 from = pivot;
    float travelled = 0;
    for (int tries = 0; tries < 6 && travelled < len; ++tries) {
        RaycastHit hit;
        if (!physics.raycast(from, toEye / len, hit, len - travelled, kDefaultRaycastLayers,
                             QueryTriggers::ignore))
            break;
        Collider* c = hit.other();
        if (c && c->gameObject().root() == car->root()) {
            travelled += hit.distance + 0.01f;
            from = pivot + toEye / len * travelled;
            continue;
        }
        ADD_FAILURE() << "between the vehicle and the camera: " << (c ? describe(*c) : "?");
        break;
    }
}

// One level's first frame and, where the level opens with a wait before the player gets a
// vehicle (car transport's staged level), the first frame the camera follows one; a failed
// assertion ends only this level's check.
void checkStart(const game::ModeInfo& info, int level) {
    World world;
    PlayerStore store = PlayerStore::memory();
    ASSERT_TRUE(loadBuiltScene(world, store, info.scene, info.selectedLevelKey, level));
    const float dt = 1.f / 60;
    world.frame(dt);  // the first frame the player sees

    Camera* cam = Camera::active(world);
    ASSERT_NE(cam, nullptr);
    checkView(world, *cam);
    if (followedBy(*cam).vehicle) return;
    for (int frame = 0; frame < 60 * 60 && !(cam && followedBy(*cam).vehicle); ++frame) {
        world.frame(dt);
        cam = Camera::active(world);
    }
    ASSERT_TRUE(cam && followedBy(*cam).vehicle) << "no camera follows a vehicle within a minute";
    SCOPED_TRACE(testing::Message() << "when the camera takes the vehicle, after "
                                    << world.time().timeSinceLevelLoad << " s");
    checkView(world, *cam);
}

// One test per mode, so the modes' 160 starts run side by side.
class CameraAtLevelStart : public testing::TestWithParam<game::ModeInfo> {};

TEST_P(CameraAtLevelStart, FirstFrameIsClearOfEveryColliderInEveryLevel) {
    const game::ModeInfo& info = GetParam();
    for (int level = 0; level < info.levelCount; ++level) {
        SCOPED_TRACE(testing::Message() << info.scene << " level " << level + 1);
        checkStart(info, level);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryMode, CameraAtLevelStart, testing::ValuesIn(game::modeTable),
                         [](const testing::TestParamInfo<game::ModeInfo>& p) {
                             return std::string(p.param.scene);
                         });

}  // namespace
}  // namespace hp::test
