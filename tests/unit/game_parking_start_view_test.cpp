// Car parking's first frame, landscape and portrait: the chase view shows the car in the lower
// part of the screen, not filling it, and the bay ahead as a bay; the start banner covers
// neither.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/world.hpp"
#include "engine/media/camera.hpp"
#include "engine/physics/collider.hpp"
#include "engine/platform/application.hpp"
#include "engine/store/store.hpp"
#include "engine/ui/canvas.hpp"
#include "game/props/goal_guidance.hpp"
#include "tests/unit/scene_test_util.hpp"

namespace hp::test {
namespace {

struct Span {
    float top = 1e9f, bottom = -1e9f, left = 1e9f, right = -1e9f;
    void add(Vec2 p) {
        top = std::min(top, p.y), bottom = std::max(bottom, p.y);
        left = std::min(left, p.x), right = std::max(right, p.x);
    }
    bool contains(Vec2 p) const {
        return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom;
    }
};

// The screen box of an object's collider box, in reference units.
Span boxOnScreen(World& world, const GameObject& o, Vec3 size, Vec3 centre) {
    Camera* cam = Camera::active(world);
    const Vec2 ref = Canvas::referenceSize(world.screen());
    const float fov = cam->verticalFieldOfView(ref.x / ref.y);
    Span s;
    for (int i = 0; i < 8; ++i) {
        const Vec3 corner =
            centre + 0.5f * size * Vec3(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1);
        const game::ScreenPoint p =
            game::projectToScreen(cam->transform(), fov, ref, o.transform().transformPoint(corner));
        EXPECT_TRUE(p.onScreen) << o.path() << " corner " << i;
        s.add(p.pixel);
    }
    return s;
}

TEST(ParkingStartView, TheFirstFrameShowsTheCarAndItsBay) {
    for (const Vec2 screen : {Vec2(1280, 720), Vec2(720, 1280)}) {
        SCOPED_TRACE(testing::Message() << screen.x << "x" << screen.y);
        World world;
        PlayerStore store = PlayerStore::memory();
        world.screen().setSize(static_cast<int>(screen.x), static_cast<int>(screen.y));
        ASSERT_TRUE(loadBuiltScene(world, store, "G160_Parking", "SelectedLevelIndexParking", 0));
        world.frame(1.f / 60);
        GameObject* car = world.find("/Vehicles/Car");
        GameObject* goal = world.find("/Levels/Level 1/Goal");
        ASSERT_TRUE(car && goal && Camera::active(world));
        const BoxCollider* bay = goal->getComponent<BoxCollider>();
        ASSERT_NE(bay, nullptr);
        const Vec2 ref = Canvas::referenceSize(world.screen());
        const Span carBox = boxOnScreen(world, *car, Vec3(1.8f, 1.4f, 4.2f), Vec3(0, 0.8f, 0));
        const Span bayBox = boxOnScreen(world, *goal, bay->size() * Vec3(1, 0, 1), bay->center());
        // The car: below the middle and under half the screen's height.
        EXPECT_LT(carBox.bottom - carBox.top, 0.45f * ref.y);
        EXPECT_GT(carBox.top, 0.4f * ref.y);
        // The bay: above the car, deep and wide enough to aim for.
        EXPECT_LT(bayBox.bottom, carBox.top);
        EXPECT_GT(bayBox.bottom - bayBox.top, 0.02f * ref.y);
        EXPECT_GT(bayBox.right - bayBox.left, 0.06f * ref.x);
        // The start banner lies over neither.
        const Rect banner =
            world.find("/Canvas/StartEffect")->getComponent<RectTransform>()->screenRect();
        const float k = Canvas::scaleFactor(world.screen());
        const Vec2 carMiddle((carBox.left + carBox.right) / 2, (carBox.top + carBox.bottom) / 2);
        const Vec2 bayMiddle((bayBox.left + bayBox.right) / 2, (bayBox.top + bayBox.bottom) / 2);
        for (const Vec2 p : {carMiddle, bayMiddle})
            EXPECT_FALSE(banner.x <= p.x * k && p.x * k <= banner.right() && banner.y <= p.y * k &&
                         p.y * k <= banner.bottom())
                << "the banner covers " << p.x << ", " << p.y;
    }
}

}  // namespace
}  // namespace hp::test
