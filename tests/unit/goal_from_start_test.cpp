// A player finds the goal from the start of every level of every mode, in landscape and
// portrait: on the first frames its beacon's column is on screen, or the scene has an edge
// arrow that points to it, and the start banner never covers the goal itself.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/world.hpp"
#include "engine/media/camera.hpp"
#include "engine/platform/application.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/store/store.hpp"
#include "engine/ui/canvas.hpp"
#include "game/foundation/modes.hpp"
#include "game/level/level_tables.hpp"
#include "game/props/goal_guidance.hpp"
#include "tests/unit/scene_test_util.hpp"

namespace hp::test {
namespace {

// The running level's goal beacon: the parking and off-road "Goal Beacon", or the pillar over
// the running vehicle's park point on its transport truck.
GameObject* activeBeacon(World& world) {
    GameObject* found = nullptr;
    world.forEachObject([&](GameObject& o) {
        if (!found && o.activeInHierarchy() && (o.name() == "Goal Beacon" || o.name() == "Beacon"))
            found = &o;
    });
    return found;
}

// Whether the scene's edge arrow guides to this beacon (it lists a beacon or its goal marker).
bool arrowPointsTo(World& world, const GameObject& beacon) {
    bool listed = false;
    world.forEachObject([&](GameObject& o) {
        auto* arrow = o.getComponent<game::GoalArrow>();
        if (arrow && o.activeInHierarchy()) {
            const GameObject* goal = arrow->activeBeacon();
            listed = listed || (goal && (goal == &beacon || goal == beacon.parent()));
        }
    });
    return listed;
}

TEST(GoalFromTheStart, EveryLevelShowsItsGoalOrPointsToIt) {
    constexpr game::Mode kModes[] = {game::Mode::carTransport, game::Mode::bikeTransport,
                                     game::Mode::carParking, game::Mode::bikeParking,
                                     game::Mode::offroad};
    constexpr struct { int w, h; } kScreens[] = {{1280, 720}, {720, 1280}};
    for (game::Mode mode : kModes) {
        const game::ModeInfo& info = game::modeInfo(mode);
        for (int level = 0; level < info.levelCount; ++level) {
            SCOPED_TRACE(testing::Message() << info.scene << " level " << level + 1);
            World world;
            PlayerStore store = PlayerStore::memory();
            ASSERT_TRUE(loadBuiltScene(world, store, info.scene, info.selectedLevelKey, level));
            for (const auto& screen : kScreens) {
                SCOPED_TRACE(testing::Message() << screen.w << "x" << screen.h);
                world.screen().setSize(screen.w, screen.h);
                // The first frame the player drives in: the transport intro level's fly-over
                // hands over to the car when it ends.
                GameObject* beacon = nullptr;
                for (float t = 0; t < game::introSeconds + 2 && !beacon; t += 1.f / 20) {
                    world.frame(1.f / 20);
                    beacon = activeBeacon(world);
                }
                if (!beacon) {
                    ADD_FAILURE() << "no goal beacon in the running level";
                    break;
                }
                Camera* cam = Camera::active(world);
                ASSERT_NE(cam, nullptr);
                const Vec2 size(static_cast<float>(screen.w), static_cast<float>(screen.h));
                const float fov = cam->verticalFieldOfView(size.x / size.y);
                const Vec3 ground = beacon->transform().position();
                bool seen = false;
                for (float up : {1.5f, 4.f, 8.f})
                    seen = seen || game::projectToScreen(cam->transform(), fov, size,
                                                         ground + Vec3(0, up, 0))
                                       .onScreen;
                EXPECT_TRUE(seen || arrowPointsTo(world, *beacon))
                    << "the goal at (" << ground.x << ", " << ground.z
                    << ") is neither on screen nor pointed to";
                // The goal itself stays clear of the start banner while it shows.
                GameObject* banner = world.find("/Canvas/StartEffect");
                const game::ScreenPoint goal =
                    game::projectToScreen(cam->transform(), fov, size, ground + Vec3(0, 0.3f, 0));
                if (banner && banner->activeInHierarchy() && goal.onScreen) {
                    const Rect r = banner->getComponent<RectTransform>()->screenRect();
                    EXPECT_FALSE(r.contains(goal.pixel))
                        << "the start banner covers the goal at pixel " << goal.pixel.x << ", "
                        << goal.pixel.y;
                }
            }
        }
    }
}

}  // namespace
}  // namespace hp::test
