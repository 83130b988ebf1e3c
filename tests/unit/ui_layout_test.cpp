// UI layout: anchor presets and insets against the 1280×720 reference at several screen sizes.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/log.hpp"
#include "engine/core/world.hpp"
#include "engine/platform/application.hpp"
#include "engine/ui/canvas.hpp"

namespace hp {
namespace {

// Compares within a small tolerance, as scales like 1080 / 720 go through float arithmetic. Each
// side is checked on its own, so a failure shows which one is off.
void expectRect(const Rect& got, const Rect& want, const std::string& what) {
    EXPECT_NEAR(got.x, want.x, 1e-3) << what;
    EXPECT_NEAR(got.y, want.y, 1e-3) << what;
    EXPECT_NEAR(got.width, want.width, 1e-3) << what;
    EXPECT_NEAR(got.height, want.height, 1e-3) << what;
}

struct LayoutTest : ::testing::Test {
    World world;
    GameObject& canvas = world.createObject("Canvas");
    void SetUp() override { canvas.addComponent<Canvas>(); }

    // The meaning of r depends on the anchor. For stretch it is the insets from the left, top,
    // right and bottom of the parent; for the others it is an offset from the anchor point, then
    // width and height. Offsets from a right or bottom anchor are therefore usually negative.
    RectTransform& element(GameObject& parent, const char* name, Anchor a, std::vector<float> r) {
        GameObject& o = world.createObject(name, &parent);
        auto& rt = o.addComponent<RectTransform>();
        rt.anchor = a;
        rt.setRect(std::move(r));
        return rt;
    }
    // screenRect and the draw list must agree: the renderer uses one, hit tests the other.
    Rect drawnRect(const GameObject& o) {
        for (const UiElement& e : collectUiElements(world))
            if (e.object == &o) return e.rect;
        // Records the failure without stopping the test; the empty rect returned then fails the
        // comparison as well.
        ADD_FAILURE() << o.path() << " is not in the draw list";
        return {};
    }
};

// The rect is in reference units, while the expected result is in pixels after scaling.
struct AnchorCase {
    int w, h;
    Anchor anchor;
    std::vector<float> rect;
    Rect want;  // pixels
};

TEST_F(LayoutTest, AnchorsStickToScreenEdgesAtEverySize) {
    // The scale is the smaller of width / 1280 and height / 720. For topRight at 2560×1080 that is
    // 1.5, so x is 2560 - 90 × 1.5 = 2425 and the size 80 × 1.5 = 120. For bottomLeft at 1024×768
    // it is 0.8, so y is 768 - 60 × 0.8 = 720.
    const std::vector<AnchorCase> cases = {
        {1280, 720, Anchor::topRight, {-90, 10, 80, 80}, {1190, 10, 80, 80}},
        // Wider than 16:9: scale 1.5 from the height, the canvas is 1706.67 units wide.
        {2560, 1080, Anchor::topRight, {-90, 10, 80, 80}, {2425, 15, 120, 120}},
        {1280, 720, Anchor::center, {-50, -25, 100, 50}, {590, 335, 100, 50}},
        {2560, 1080, Anchor::center, {-50, -25, 100, 50}, {1205, 502.5f, 150, 75}},
        // Taller than 16:9 (4:3): scale 0.8 from the width, the canvas is 960 units high.
        {1280, 720, Anchor::bottomLeft, {10, -60, 200, 50}, {10, 660, 200, 50}},
        {1024, 768, Anchor::bottomLeft, {10, -60, 200, 50}, {8, 720, 160, 40}},
        {1024, 768, Anchor::bottom, {-100, -60, 200, 50}, {432, 720, 160, 40}},
        {1280, 720, Anchor::stretch, {10, 20, 30, 40}, {10, 20, 1240, 660}},
        {2560, 1080, Anchor::stretch, {10, 20, 30, 40}, {15, 30, 2500, 990}},
        // Insets larger than the parent leave an empty rect, never a negative one.
        {1280, 720, Anchor::stretch, {700, 0, 700, 0}, {700, 0, 0, 720}},
    };
    for (const AnchorCase& c : cases) {
        // The size is set before the element is made, and no frame runs before the rects are read.
        world.screen().setSize(c.w, c.h);
        RectTransform& rt = element(canvas, "e", c.anchor, c.rect);
        std::string what = fmt::format("{}x{} anchor {}", c.w, c.h, static_cast<int>(c.anchor));
        expectRect(rt.screenRect(), c.want, what);
        expectRect(drawnRect(rt.gameObject()), c.want, what + " (draw list)");
        // Removes the element before the next case, so each case has a canvas with a single child.
        world.destroy(rt.gameObject());
        world.frame(0);
    }
}

TEST_F(LayoutTest, ChildrenAreLaidOutInTheirParentRect) {
    // The screen centre is 640, 360, so the panel starts at 440, 260 and ends at 840, 460. The
    // children's expected rects are measured from these edges.
    RectTransform& panel = element(canvas, "Panel", Anchor::center, {-200, -100, 400, 200});
    RectTransform& inset = element(panel.gameObject(), "Inset", Anchor::stretch, {10, 10, 10, 10});
    RectTransform& corner = element(panel.gameObject(), "Corner", Anchor::topLeft, {5, 5, 20, 20});
    // An object without a RectTransform passes its parent's rect on.
    GameObject& group = world.createObject("Group", &panel.gameObject());
    // Group adds no rect, so this anchors to the panel's bottom right corner: 840 - 30 = 810 and
    // 460 - 30 = 430.
    RectTransform& deep = element(group, "Deep", Anchor::bottomRight, {-30, -30, 30, 30});

    expectRect(panel.screenRect(), {440, 260, 400, 200}, "panel");
    expectRect(inset.screenRect(), {450, 270, 380, 180}, "inset");
    expectRect(corner.screenRect(), {445, 265, 20, 20}, "corner");
    expectRect(deep.screenRect(), {810, 430, 30, 30}, "deep");
    expectRect(drawnRect(deep.gameObject()), {810, 430, 30, 30}, "deep (draw list)");

    // The scale becomes 1.5 and applies to the whole chain: 450 × 1.5 = 675 and 380 × 1.5 = 570.
    // The new size shows without running a frame.
    world.screen().setSize(1920, 1080);
    expectRect(inset.screenRect(), {675, 405, 570, 270}, "inset at 1920x1080");
}

TEST_F(LayoutTest, RootCanvasCoversTheScreenWhateverItsOwnRect) {
    auto& own = canvas.addComponent<RectTransform>();
    own.anchor = Anchor::topLeft;
    // A small rect away from the corner, so that using it by mistake would change both results
    // below.
    own.setRect({100, 100, 10, 10});
    RectTransform& full = element(canvas, "Full", Anchor::stretch, {0, 0, 0, 0});
    expectRect(full.screenRect(), {0, 0, 1280, 720}, "stretch under the canvas");
    expectRect(drawnRect(canvas), {0, 0, 1280, 720}, "canvas");
}

TEST_F(LayoutTest, BadRectLengthIsLoggedAndIgnored) {
    RectTransform& rt = element(canvas, "Bad", Anchor::topLeft, {1, 2, 3, 4});
    log::Capture capture;
    // Two numbers instead of four: the call must keep the earlier rect whole rather than take over
    // part of it.
    rt.setRect({5, 6});
    EXPECT_TRUE(capture.contains("/Canvas/Bad")) << "the log names the object";
    EXPECT_TRUE(capture.contains("RectTransform.rect"));
    EXPECT_EQ(rt.rect(), (std::vector<float>{1, 2, 3, 4}));
}

TEST_F(LayoutTest, DrawOrderFollowsSortOrderThenHierarchy) {
    GameObject& overlay = world.createObject("Overlay");
    // Overlay is created before Later but must come last, so creation order alone cannot give the
    // expected list. Canvas and Later share the default order and stay in the order they were
    // created.
    overlay.addComponent<Canvas>().sortOrder = 5;
    GameObject& later = world.createObject("Later");
    later.addComponent<Canvas>();
    GameObject& hidden = world.createObject("Hidden");
    hidden.addComponent<Canvas>().setEnabled(false);
    element(canvas, "A", Anchor::center, {0, 0, 1, 1});
    GameObject& off = element(canvas, "Off", Anchor::center, {0, 0, 1, 1}).gameObject();
    // UnderOff is active itself; it is left out because its parent is not.
    element(off, "UnderOff", Anchor::center, {0, 0, 1, 1});
    off.setActive(false);
    element(overlay, "Top", Anchor::center, {0, 0, 1, 1});

    std::vector<std::string> order;
    for (const UiElement& e : collectUiElements(world)) order.push_back(e.object->path());
    // A canvas is in the list too, ahead of its children. The disabled canvas and the inactive
    // branch have no entry.
    EXPECT_EQ(order, (std::vector<std::string>{"/Canvas", "/Canvas/A", "/Later", "/Overlay",
                                               "/Overlay/Top"}));
}

}  // namespace
}  // namespace hp
