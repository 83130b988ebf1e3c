// One-frame edges of keys and buttons: the end of a frame clears them, and a one-frame press
// goes up at the end of its frame and is clear one frame later, however the frames between
// were spent.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "engine/platform/input.hpp"

namespace hp {
namespace {

struct Seen {
    bool held, down, up;
};

Seen key(const Input& in, const char* name) {
    return {in.getKey(name), in.getKeyDown(name), in.getKeyUp(name)};
}

TEST(Input, EdgesLastOneFrameWhateverCameBefore) {
    // Each step feeds the input (or not), checks the key "g" and ends the frame.
    enum class Feed { none, down, up, press };
    struct Step {
        Feed feed;
        Seen expect;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"held key",
         {{Feed::down, {true, true, false}},
          {Feed::none, {true, false, false}},
          {Feed::up, {false, false, true}},
          {Feed::none, {false, false, false}}}},
        {"one-frame press",
         {{Feed::press, {true, true, false}},
          {Feed::none, {false, false, true}},
          {Feed::none, {false, false, false}}}},
        {"press after quiet frames",
         {{Feed::none, {false, false, false}},
          {Feed::none, {false, false, false}},
          {Feed::press, {true, true, false}},
          {Feed::none, {false, false, true}},
          {Feed::none, {false, false, false}}}},
        {"press while held",
         {{Feed::down, {true, true, false}},
          {Feed::press, {true, false, false}},
          {Feed::none, {false, false, true}},
          {Feed::none, {false, false, false}}}},
        {"held again right after a press",
         {{Feed::press, {true, true, false}},
          {Feed::down, {true, true, true}},
          {Feed::none, {true, false, false}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Input in;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE("frame " + std::to_string(i));
            const Step& s = c.steps[i];
            if (s.feed == Feed::down) in.setKey("g", true);
            if (s.feed == Feed::up) in.setKey("g", false);
            if (s.feed == Feed::press) in.pressKey("g");
            const Seen got = key(in, "g");
            EXPECT_EQ(got.held, s.expect.held);
            EXPECT_EQ(got.down, s.expect.down);
            EXPECT_EQ(got.up, s.expect.up);
            in.endFrame();
        }
    }
}

TEST(Input, ButtonEdgesAndAxesAcrossFrames) {
    Input in;
    in.setAxis("Horizontal", 0.5f);
    in.setAxis("Horizontal", 2.f);  // clamped, same entry
    EXPECT_FLOAT_EQ(in.getAxis("Horizontal"), 1.f);
    in.setButton("Jump", true);
    EXPECT_TRUE(in.getButtonDown("Jump"));
    in.endFrame();
    EXPECT_FALSE(in.getButtonDown("Jump"));
    EXPECT_TRUE(in.getButton("Jump"));
    in.endFrame();
    in.setButton("Jump", false);
    EXPECT_TRUE(in.getButtonUp("Jump"));
    in.endFrame();
    EXPECT_FALSE(in.getButtonUp("Jump"));
    EXPECT_FLOAT_EQ(in.getAxis("Horizontal"), 1.f);
}

// A name looked up once must follow the input it stands for: made after the first read,
// cleared, fed by name or by another handle, or asked of a different Input.
TEST(Input, NamesLookedUpOnceFollowTheirInput) {
    struct Case {
        const char* name;
        void (*change)(Input& in, Input& other);
        float axis;
        bool held, down;
    };
    const Case cases[] = {
        {"made after the first read",
         [](Input& in, Input&) {
             in.setAxis("Vertical", 0.25f);
             in.setButton("Jump", true);
         },
         0.25f, true, true},
        {"cleared", [](Input& in, Input&) { in.clear(); }, 0.f, false, false},
        {"cleared and made again",
         [](Input& in, Input&) {
             in.clear();
             in.setAxis("Vertical", -0.5f);
             in.setButton("Jump", true);
         },
         -0.5f, true, true},
        {"many other inputs added",
         [](Input& in, Input&) {
             for (int i = 0; i < 50; ++i) in.setKey("k" + std::to_string(i), true);
             in.setAxis("Vertical", 0.75f);
         },
         0.75f, false, false},
        {"fed through another handle, out of range",
         [](Input& in, Input&) {
             in.setAxis(Input::Axis("Vertical"), 3.f);
             in.setButton(Input::Button("Jump"), true);
         },
         1.f, true, true},
        {"fed through another handle, not a number",
         [](Input& in, Input&) {
             in.setAxis(Input::Axis("Vertical"), std::numeric_limits<float>::quiet_NaN());
         },
         0.f, false, false},
        {"the other Input fed", [](Input&, Input& other) { other.setAxis("Vertical", 0.5f); }, 0.f,
         false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Input in, other;
        const Input::Axis vertical("Vertical");
        const Input::Button jump("Jump");
        const Input::Key g("g");
        // Read once before the change, so the handles hold what they found then.
        EXPECT_EQ(in.getAxis(vertical), 0.f);
        EXPECT_FALSE(in.getButton(jump));
        EXPECT_EQ(other.getAxis(vertical), 0.f);
        c.change(in, other);
        EXPECT_EQ(in.getAxis(vertical), c.axis);
        EXPECT_EQ(in.getAxis(vertical), in.getAxis("Vertical"));
        EXPECT_EQ(in.getButton(jump), c.held);
        EXPECT_EQ(in.getButtonDown("Jump"), c.down);
        EXPECT_FALSE(in.getKey(g));
        // Fed through the handles the entries are the named ones, edges included.
        in.setAxis(vertical, -0.25f);
        in.setButton(jump, false);
        EXPECT_EQ(in.getAxis("Vertical"), -0.25f);
        EXPECT_EQ(in.getButtonUp("Jump"), c.held);
        in.endFrame();
        EXPECT_FALSE(in.getButtonUp("Jump"));
        in.setKey("g", true);
        EXPECT_TRUE(in.getKey(g));
        EXPECT_TRUE(in.getKeyDown(g));
        EXPECT_EQ(other.getAxis(vertical), other.getAxis("Vertical"));
    }
}

}  // namespace
}  // namespace hp
