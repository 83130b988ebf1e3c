// The goal arrow on a tiny scene: a camera at the origin looking along +z and one beacon placed
// round it. On screen the arrow hides; off screen it sits at the edge the goal lies towards and
// names its distance; only the running level's (active) beacon counts.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/world.hpp"
#include "engine/media/camera.hpp"
#include "engine/platform/application.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/text.hpp"
#include "game/props/goal_guidance.hpp"

namespace hp::test {
namespace {

struct GoalArrowScene : ::testing::Test {
    World world;
    GameObject& cam = world.createObject("Camera");
    GameObject& other = world.createObject("Other Level Beacon");
    GameObject& beacon = world.createObject("Beacon");
    GameObject& canvas = world.createObject("Canvas");
    GameObject& arrowObj = world.createObject("GoalArrow", &canvas);
    GameObject& label = world.createObject("Text", &arrowObj);
    game::GoalArrow* arrow = nullptr;

    void SetUp() override {
        world.screen().setSize(1280, 720);
        cam.addComponent<Camera>().fieldOfView = 60;
        canvas.addComponent<Canvas>();
        auto& rt = arrowObj.addComponent<RectTransform>();
        rt.setRect({-60, -45, 120, 90});
        arrow = &arrowObj.addComponent<game::GoalArrow>();
        other.setActive(false);
        arrow->beacons = {Ref<GameObject>(other), Ref<GameObject>(beacon)};
        arrow->label = Ref<Text>(label.addComponent<Text>());
        label.setActive(false);
        world.frame(1.f / 60);
    }
    Rect placeAt(Vec3 p) {
        beacon.transform().setPosition(p);
        world.frame(1.f / 60);
        return arrowObj.getComponent<RectTransform>()->referenceRect();
    }
};

TEST_F(GoalArrowScene, HidesOnScreenAndPointsFromTheEdgeOffScreen) {
    struct Case {
        Vec3 goal;
        bool pointing;
        const char* glyph;  // the arrow drawn
        int edge;           // 0 none, 1 left, 2 right, 3 bottom
    };
    const Case cases[] = {{{0, 0, 30}, false, "", 0},
                          {{60, 0, 20}, true, "\u25B6", 2},
                          {{-60, 0, 20}, true, "\u25C0", 1},
                          {{0, 0, -30}, true, "\u25BC", 3},
                          {{5, 0, -40}, true, "\u25BC", 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "goal at " << c.goal.x << ", " << c.goal.z);
        const Rect r = placeAt(c.goal);
        EXPECT_EQ(arrow->pointing(), c.pointing);
        EXPECT_EQ(label.activeSelf(), c.pointing);
        if (!c.pointing) continue;
        const std::string& text = label.getComponent<Text>()->text;
        EXPECT_EQ(text.rfind(c.glyph, 0), 0u) << text;
        EXPECT_NE(text.find(" m"), std::string::npos) << text;
        // Inside the screen, against the edge it points to, clear of the HUD rows.
        EXPECT_GE(r.x, 0);
        EXPECT_LE(r.right(), 1280);
        EXPECT_GE(r.y, 0);
        EXPECT_LE(r.bottom(), 720);
        if (c.edge == 1) {
            EXPECT_LT(r.x, 40);
        } else if (c.edge == 2) {
            EXPECT_GT(r.right(), 1240);
        } else {
            EXPECT_GT(r.bottom(), 680);
        }
        if (c.edge == 1 || c.edge == 2) {
            EXPECT_GE(r.y, arrow->sideTop);
            EXPECT_LE(r.bottom(), 720 - arrow->sideBottom);
        }
    }
    // The beacon of a level that is not running is not the goal.
    beacon.setActive(false);
    world.frame(1.f / 60);
    EXPECT_FALSE(arrow->pointing());
}

}  // namespace
}  // namespace hp::test
