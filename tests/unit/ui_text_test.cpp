// Rich-text <size=N> parsing into runs for the renderer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/text.hpp"

namespace hp {
namespace {

// Checks how size tags cut a string into runs of text and size, first through parseRichText with a
// table of inputs, then through a Text component. Untagged text takes the base size, 20 in the
// table.
struct RichCase {
    const char* in;
    std::vector<TextRun> want;
};

TEST(UiText, RichTextSizeTagsSplitIntoRuns) {
    // Sizes nest like a stack: after b at 50, c returns to 30 and d to 20. Neighbours of equal
    // size merge, and an empty pair leaves no run.
    const std::vector<RichCase> cases = {
        {"", {}},
        {"plain", {{"plain", 20}}},
        {"Level <size=40>12</size>", {{"Level ", 20}, {"12", 40}}},
        {"<size=30>a<size=50>b</size>c</size>d", {{"a", 30}, {"b", 50}, {"c", 30}, {"d", 20}}},
        {"<size=20>same</size> size", {{"same size", 20}}},
        {"<size=30></size>x", {{"x", 20}}},
        // Malformed or unpaired tags stay as literal text.
        {"<size=30>unclosed", {{"<size=30>unclosed", 20}}},
        {"a</size>b", {{"a</size>b", 20}}},
        {"<size=x>a</size>", {{"<size=x>a</size>", 20}}},
        {"<size=0>a</size>", {{"<size=0>a</size>", 20}}},
        {"<size=99999>a</size>", {{"<size=99999>a</size>", 20}}},
        {"<size=-5>a</size>", {{"<size=-5>a</size>", 20}}},
        {"<b>bold</b>", {{"<b>bold</b>", 20}}},
        {"1 < 2 <size=30>x</size>", {{"1 < 2 ", 20}, {"x", 30}}},
        {"<<size=30>x</size>", {{"<", 20}, {"x", 30}}},
        {"tail <", {{"tail <", 20}}},
        {"<size=30>a<size=40>b</size>", {{"<size=30>a", 20}, {"b", 40}}},
    };
    for (const RichCase& c : cases) EXPECT_EQ(parseRichText(c.in, 20), c.want) << c.in;
}

TEST(UiText, RichTextOffKeepsTagsAsTyped) {
    Text t;
    t.text = "<size=40>12</size>";
    t.fontSize = 16;
    EXPECT_EQ(t.runs(), (std::vector<TextRun>{{"12", 40}}));
    // Same object, new flag: runs() must follow the change and not repeat its earlier result.
    t.richText = false;
    EXPECT_EQ(t.runs(), (std::vector<TextRun>{{"<size=40>12</size>", 16}}));
}

}  // namespace
}  // namespace hp
