// UI text layout: wrapping, alignment and mixed sizes on one baseline (CPU only: the font
// atlas is built without GL).
#include <gtest/gtest.h>

#include <imgui.h>

#include <string>
#include <vector>

#include "engine/render/fonts.hpp"

namespace hp {
namespace {

// The ImGui context is declared before the fonts so that it already exists when they are
// constructed and loaded. GoogleTest calls TearDown even when SetUp skips, so the context is
// released in that case too.
struct TextLayoutTest : ::testing::Test {
    ImGuiContext* ctx = ImGui::CreateContext();
    UiFonts fonts;
    void SetUp() override {
        fonts.load({});
        if (!fonts.hasDejaVu()) GTEST_SKIP() << "DejaVu fonts are not installed";
    }
    void TearDown() override { ImGui::DestroyContext(ctx); }
    std::vector<PlacedText> lay(std::vector<TextRun> runs, Rect r, TextAlignment a,
                                float scale = 1) {
        return layoutText(fonts, runs, scale, r, a);
    }
};

TEST_F(TextLayoutTest, LongTextWrapsAtTheRectWidthAndNewlinesBreak) {
    const Rect r{0, 0, 200, 100};
    auto one = lay({{"Park here", 20}}, r, TextAlignment::upperLeft);
    ASSERT_EQ(one.size(), 1u);
    auto wrapped = lay({{"Deliver every car to the truck before the time runs out", 20}}, r,
                       TextAlignment::upperLeft);
    ASSERT_GE(wrapped.size(), 3u);
    for (const PlacedText& p : wrapped) {
        // A wrapped line may keep the space it was broken at, so one space is taken off its width;
        // the extra 1 allows for rounding.
        EXPECT_LE(fonts.width(p.text, p.size) - fonts.width(" ", p.size), r.width + 1) << p.text;
        EXPECT_GE(p.pos.x, r.x);
    }
    EXPECT_GT(wrapped[1].pos.y, wrapped[0].pos.y);
    auto broken = lay({{"A\nB", 20}}, r, TextAlignment::upperLeft);
    ASSERT_EQ(broken.size(), 2u);
    EXPECT_EQ(broken[0].pos.x, broken[1].pos.x);
    EXPECT_GT(broken[1].pos.y, broken[0].pos.y);
}

TEST_F(TextLayoutTest, AlignmentPlacesTheBlockInTheRect) {
    const Rect r{100, 50, 400, 200};
    struct Case {
        TextAlignment a;
        float wantX, wantY;  // where the text's box centre should be, as fractions of r
    };
    const std::vector<Case> cases = {
        {TextAlignment::upperLeft, 0, 0},      {TextAlignment::middleCenter, 0.5f, 0.5f},
        {TextAlignment::lowerRight, 1, 1},     {TextAlignment::upperCenter, 0.5f, 0},
        {TextAlignment::middleRight, 1, 0.5f},
    };
    for (const Case& c : cases) {
        auto placed = lay({{"GO", 40}}, r, c.a, 0.5f);  // 40 reference units on a half-size screen
        ASSERT_EQ(placed.size(), 1u);
        const PlacedText& p = placed[0];
        EXPECT_FLOAT_EQ(p.size, 20);
        float w = fonts.width(p.text, p.size), h = fonts.lineHeight(p.size);
        // Measures the position as a share of the free space, not of the whole rect: 0 is flush
        // left, 0.5 centred and 1 flush right. A text 40 wide in this 400 wide rect has 360 to
        // spare, so at x = 460 it gives 360 / 360 = 1.
        float x = (p.pos.x - r.x) / (r.width - w), y = (p.pos.y - r.y) / (r.height - h);
        EXPECT_NEAR(x, c.wantX, 0.01f) << static_cast<int>(c.a);
        EXPECT_NEAR(y, c.wantY, 0.01f) << static_cast<int>(c.a);
    }
}

TEST_F(TextLayoutTest, RunsOfDifferentSizesShareABaseline) {
    auto placed = lay({{"LEVEL ", 20}, {"3", 60}}, {0, 0, 400, 100}, TextAlignment::upperLeft);
    ASSERT_EQ(placed.size(), 2u);
    // A position is the top of its text, so the baseline is that plus the ascent. The smaller run
    // must therefore start lower than the larger one.
    EXPECT_FLOAT_EQ(placed[0].pos.y + fonts.ascent(20), placed[1].pos.y + fonts.ascent(60));
    // The second run begins where the first ends, trailing space included. The rect starts at x =
    // 0, so the width can be compared directly.
    EXPECT_NEAR(placed[1].pos.x, fonts.width("LEVEL ", 20), 0.01f);
}

}  // namespace
}  // namespace hp
