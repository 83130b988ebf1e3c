// Where ads go on screen: SDK positions, full-width banners, and keeping off the controls.
#include <gtest/gtest.h>

#include <vector>

#include "engine/sdk/ads/ad_layout.hpp"

namespace hp::ads {
namespace {

// Checks the rectangle placeAd returns for an ad size, a screen position, a window size and a
// scale. A table runs several sizes with or without controls to avoid, and two more calls cover
// half scale and a screen too low for the lift.
TEST(AdLayout, PositionsAndControlsKeptClear) {
    const float W = 1280, H = 720;
    // The level scenes' steering buttons (bottom left) and pedals (bottom right).
    const std::vector<AdRect> controls{{30, 530, 320, 150}, {910, 380, 340, 300}};
    // y grows downwards. An ad that would cover a control moves up until its bottom edge meets the
    // control's top: the medium rectangle starts at 720 - 250 = 470, hits the steering at 530 and
    // ends at 530 - 250 = 280.
    struct Case {
        const char* what;
        AdSize size;
        AdPosition position;
        bool withControls;
        AdRect expected;
    } cases[] = {
        {"banner top left", AdSize::banner(), AdPosition::topLeft, true, {0, 0, 320, 50}},
        {"banner top centre", AdSize::banner(), AdPosition::top, true, {480, 0, 320, 50}},
        {"smart banner top", AdSize::smartBanner(), AdPosition::top, true, {0, 0, 1280, 50}},
        {"banner bottom centre, clear",
         AdSize::banner(),
         AdPosition::bottom,
         true,
         {480, 670, 320, 50}},
        {"smart banner bottom, lifted over the pedals",
         AdSize::smartBanner(),
         AdPosition::bottom,
         true,
         {0, 330, 1280, 50}},
        {"medium rectangle bottom left, lifted over the steering",
         AdSize::mediumRectangle(),
         AdPosition::bottomLeft,
         true,
         {0, 280, 300, 250}},
        {"medium rectangle bottom left, nothing to avoid",
         AdSize::mediumRectangle(),
         AdPosition::bottomLeft,
         false,
         {0, 470, 300, 250}},
        {"medium rectangle top right",
         AdSize::mediumRectangle(),
         AdPosition::topRight,
         true,
         {980, 0, 300, 250}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AdRect r =
            placeAd(c.size, c.position, W, H, 1, c.withControls ? controls : std::vector<AdRect>{});
        EXPECT_EQ(r, c.expected);
        if (c.withControls) {
            // Touching edges must not count as overlap: the lifted smart banner ends at 330 + 50 =
            // 380, just where the pedals begin.
            for (const AdRect& k : controls) EXPECT_FALSE(r.overlaps(k));
        }
    }
    // At half scale everything halves.
    EXPECT_EQ(placeAd(AdSize::banner(), AdPosition::bottomRight, 640, 360, 0.5f),
              (AdRect{480, 335, 160, 25}));
    // No room left above the controls: it stays on the screen.
    AdRect squeezed = placeAd(AdSize::mediumRectangle(), AdPosition::bottomLeft, W, 300, 1,
                              std::vector<AdRect>{{0, 100, 400, 200}});
    // Lifting it clear would need y = 100 - 250 = -150, so y stops at 0 and the ad still covers
    // part of the control.
    EXPECT_EQ(squeezed.y, 0);
}

}  // namespace
}  // namespace hp::ads
