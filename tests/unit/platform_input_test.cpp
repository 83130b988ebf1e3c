// One-frame edges of keys and buttons: the end of a frame clears them, and a one-frame press
// goes up at the end of its frame and is clear one frame later, however the frames between
// were spent.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace hp
