// Goal triggers of car parking, bike parking and off-road: the entry sequence, the counter
// rule, the delayed success, the image fill and a countdown running out during the wait.
#include <cstdint>
#include <optional>

#include "engine/physics/collider.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/store/store.hpp"
#include "engine/ui/image.hpp"
#include "game/foundation/progress_keys.hpp"
#include "game_goal_scene.hpp"

namespace hp::test {
namespace {

struct GoalTest : EditedFixture {
    void SetUp() override {
        EditedFixture::SetUp();
        build(goalLevelScene);
    }
    // Drives a probe into the goal volume: it is reported on the next physics step.
    void enter(const char* who = "/probe") {
        object(who).setActive(true);
        frame();
    }
    void leave(const char* who = "/probe") {
        object(who).setActive(false);
        frame();
    }
    float fill() { return object("/Canvas/parkingImage").getComponent<Image>()->fillAmount(); }
    bool frozen(const char* vehicle) {
        return object(vehicle).getComponent<Rigidbody>()->isKinematic();
    }
};

struct CounterCase {
    Mode mode;
    std::optional<int32_t> stored;
    int32_t level;
    std::optional<int32_t> expected;  // none: the key stays absent
};

TEST_F(GoalTest, EntryRaisesTheModesCounterByTheRule) {
    const CounterCase cases[] = {
        {Mode::carParking, std::nullopt, 0, 1},
        {Mode::carParking, std::nullopt, 12, 13},
        {Mode::carParking, 7, 2, 8},
        {Mode::carParking, 10, 3, 11},
        {Mode::bikeParking, 49, 49, 50},
        {Mode::bikeParking, std::nullopt, 5, 6},
        {Mode::offroad, std::nullopt, 3, std::nullopt},
        // A counter at the largest stored value stays there instead of wrapping negative.
        {Mode::carParking, INT32_MAX - 1, 4, INT32_MAX},
        {Mode::carParking, INT32_MAX, 4, INT32_MAX},
        {Mode::bikeParking, INT32_MAX, 0, INT32_MAX},
        {Mode::bikeParking, INT32_MIN, 0, INT32_MIN + 1},
    };
    for (const CounterCase& c : cases) {
        SCOPED_TRACE(testing::Message() << game::modeInfo(c.mode).scene << " level " << c.level);
        const std::string_view key = game::modeInfo(c.mode).unlockedKey;
        store().clear();
        if (c.stored) store().setInt(key, *c.stored);
        play(c.mode, c.level);
        enter();
        if (c.expected)
            EXPECT_EQ(store().getInt(key, -1), *c.expected);
        else
            EXPECT_FALSE(store().hasKey(key));
    }
}

TEST_F(GoalTest, EntryFreezesTheCarAndTheSuccessPanelComesFiveSecondsLater) {
    for (Mode m : {Mode::carParking, Mode::offroad}) {
        SCOPED_TRACE(game::modeInfo(m).scene);
        play(m, 0);
        EXPECT_TRUE(active("/cam"));
        enter();
        EXPECT_FALSE(active("/car/carPart7"));
        EXPECT_TRUE(active("/Canvas/parkingImage"));
        EXPECT_TRUE(active("/orbit"));
        EXPECT_FALSE(active("/cam"));
        EXPECT_FALSE(active("/controls"));
        EXPECT_TRUE(frozen("/car"));
        seconds(4.9f);
        EXPECT_FALSE(active("/Canvas/complete"));
        EXPECT_FLOAT_EQ(timeScale(), 1);
        seconds(0.2f);
        EXPECT_TRUE(active("/Canvas/complete"));
        EXPECT_FLOAT_EQ(timeScale(), 0);
        EXPECT_FALSE(active("/Canvas/parkingImage"));
        EXPECT_FALSE(active("/Levels/level0"));
    }
}

TEST_F(GoalTest, BikeParkingHidesThePartUnderTheFrame) {
    play(Mode::bikeParking, 4);
    enter();
    EXPECT_FALSE(object("/bike/bikeFrame/bikePart2").activeSelf());
    EXPECT_TRUE(frozen("/bike"));
    EXPECT_FALSE(object("/probe").getComponent<BoxCollider>()->enabled());
    seconds(5.1f);
    EXPECT_TRUE(active("/Canvas/complete"));
}

TEST_F(GoalTest, PausingHoldsTheDelayedSuccess) {
    play(Mode::carParking, 0);
    enter();
    game::UICheckerParking::instance->PauseButton();
    seconds(10);
    EXPECT_FALSE(active("/Canvas/complete"));
    game::UICheckerParking::instance->ResumeButton();
    seconds(5.1f);
    EXPECT_TRUE(active("/Canvas/complete"));
}

TEST_F(GoalTest, OnlyPlayerBodiesCount) {
    for (Mode m : {Mode::carParking, Mode::bikeParking, Mode::offroad}) {
        SCOPED_TRACE(game::modeInfo(m).scene);
        store().clear();
        play(m, 2);
        enter("/stranger");
        seconds(6);
        EXPECT_FALSE(active("/Canvas/parkingImage"));
        EXPECT_FALSE(active("/Canvas/complete"));
        EXPECT_TRUE(active("/cam"));
        EXPECT_FALSE(store().hasKey(game::modeInfo(m).unlockedKey));
    }
}

// Car parking repeats the whole sequence; bike parking took the entrant's box away.
TEST_F(GoalTest, SecondEntryPerMode) {
    const struct {
        Mode mode;
        int32_t counterAfterTwo;
    } cases[] = {{Mode::carParking, 2}, {Mode::bikeParking, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(game::modeInfo(c.mode).scene);
        store().clear();
        play(c.mode, 0);
        enter();
        leave();
        enter();
        EXPECT_EQ(store().getInt(game::modeInfo(c.mode).unlockedKey, -1), c.counterAfterTwo);
    }
}

TEST_F(GoalTest, ImageFillsByFramesNotSeconds) {
    // 60 fps: full after 200 frames; 30 fps: about 0.75 when the success hides it.
    play(Mode::carParking, 0);
    enter();
    EXPECT_NEAR(fill(), 0.005f, 1e-4);
    frames(198);
    EXPECT_NEAR(fill(), 0.995f, 1e-3);
    frame();
    EXPECT_NEAR(fill(), 1, 1e-4);

    play(Mode::carParking, 0);
    object("/Canvas/parkingImage").getComponent<Image>()->setFillAmount(0);
    enter();
    const float dt = 1.f / 30;
    frames(145, dt);  // 146 frames in: 4.87 s after the entry
    EXPECT_NEAR(fill(), 0.73f, 0.011f);
    frames(5, dt);
    EXPECT_FALSE(active("/Canvas/parkingImage"));
    EXPECT_NEAR(fill(), 0.75f, 0.011f);
}

// The fill goes to the first image on the progress object, whichever that is by now.
TEST_F(GoalTest, ImageFillFollowsAReplacedImage) {
    play(Mode::carParking, 0);
    enter();
    frames(9);
    GameObject& bar = object("/Canvas/parkingImage");
    Image* old = bar.getComponent<Image>();
    ASSERT_NE(old, nullptr);
    EXPECT_NEAR(old->fillAmount(), 0.05f, 1e-4);
    world.destroy(*old);
    frame();  // it still fills this frame and is gone at its end
    Image& fresh = bar.addComponent<Image>();
    fresh.setFillAmount(0);
    frames(2);
    EXPECT_EQ(bar.getComponent<Image>(), &fresh);
    EXPECT_NEAR(fresh.fillAmount(), 0.01f, 1e-4);
}

// A level won at entry stays won when the countdown runs out during the wait.
TEST_F(GoalTest, EntryWithThreeSecondsLeftIsStillAWin) {
    const struct {
        Mode mode;
        const char* timer;
    } cases[] = {{Mode::carParking, "TimeControllerParking"},
                 {Mode::bikeParking, "TimeControllerBikeParking"},
                 {Mode::offroad, "TimeHandler_Offroad"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.timer);
        store().clear();
        play(c.mode, 0);
        auto* timer =
            dynamic_cast<game::CountdownTimer*>(object("/timerctl").getComponent(c.timer));
        ASSERT_NE(timer, nullptr);
        timer->timeToCompleteLevel = 3;
        enter();
        seconds(3.5f);
        EXPECT_FALSE(active("/Canvas/fail"));
        EXPECT_FALSE(active("/Canvas/timeUpPanel"));
        seconds(1.6f);
        EXPECT_TRUE(active("/Canvas/complete"));
        EXPECT_FALSE(active("/Canvas/fail"));
        EXPECT_FLOAT_EQ(timeScale(), 0);
        if (c.mode != Mode::offroad) {
            EXPECT_EQ(store().getInt(game::modeInfo(c.mode).unlockedKey, -1), 1);
        }
    }
}

}  // namespace
}  // namespace hp::test
