// Level countdown timers: the display, the level's time, one time-up per arming, pause, re-arm.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "engine/core/log.hpp"
#include "engine/ui/text.hpp"
#include "game_flow_scene.hpp"

namespace hp::test {
namespace {

using game::CountdownTimer;

// The text is a fixed 0, the minutes, a colon and two-digit seconds, so ten minutes become 010:00
// rather than 10:00. Fractions are cut off, not rounded: 59.99 stays 00:59. Negative and NaN input
// reads 00:00, and 3e38 stops at the largest 32-bit second count, 2147483647 = 35791394 × 60 + 7.
TEST(CountdownDisplay, MinutesWithALeadingZeroAndTwoDigitSeconds) {
    struct Case {
        float seconds;
        const char* shown;
    };
    const Case cases[] = {
        {125.7f, "02:05"},
        {59.99f, "00:59"},
        {600, "010:00"},
        {9.5f, "00:09"},
        {10, "00:10"},
        {3599.9f, "059:59"},
        {0.01f, "00:00"},
        {0, "00:00"},
        {-0.01f, "00:00"},
        {-75, "00:00"},
        {std::numeric_limits<float>::quiet_NaN(), "00:00"},
        {3e38f, "035791394:07"},
    };
    for (const Case& c : cases) EXPECT_EQ(CountdownTimer::display(c.seconds), c.shown) << c.seconds;
}

struct TimerTest : FlowFixture {
    // Looked up afresh on each call, because every play() loads a scene with its own timer; a
    // reference kept across a load would point at the old one.
    CountdownTimer& timer() { return *object("/timerctl").getComponent<CountdownTimer>(); }
    std::string shown() { return object("/Canvas/timer").getComponent<Text>()->text; }
    bool failShown() { return object("/Canvas/fail").activeSelf(); }
};

TEST_F(TimerTest, EachModeTakesTheEntryOfItsLevelModuloTen) {
    struct Case {
        Mode mode;
        int32_t level;
        float seconds;  // the test scenes allow 100 + 10 × entry
    };
    const Case cases[] = {{Mode::carParking, 13, 130},  {Mode::carParking, 0, 100},
                          {Mode::carParking, 10, 100},  {Mode::bikeParking, 49, 190},
                          {Mode::carTransport, 7, 170}, {Mode::bikeTransport, 15, 150},
                          {Mode::offroad, 19, 190}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << uiClassOf(c.mode) << " level " << c.level);
        play(c.mode, c.level);
        EXPECT_EQ(timer().remainder, c.level % 10);
        // The level's first frame has already been counted when play() returns, hence the 1/60
        // taken off. Level 13 reads entry 3, so 100 + 30 = 130 seconds less one step.
        EXPECT_NEAR(timer().timeToCompleteLevel, c.seconds - 1.f / 60, 1e-3);
        EXPECT_FALSE(timer().timeOver());
    }
}

TEST_F(TimerTest, TimeUpHappensOnceAndShowsTheMessage) {
    play(Mode::carParking, 0);
    timer().timeToCompleteLevel = 1.01f;
    frame();  // 1.01 → 0.993: still counting, showing the time before the step
    EXPECT_EQ(shown(), "00:01");
    // Less than one step of 1/60, so the next frame takes the clock below 0, while the text still
    // shows the 0.01 from before the step.
    timer().timeToCompleteLevel = 0.01f;
    frame();
    EXPECT_EQ(shown(), "00:00");
    EXPECT_TRUE(timer().timeOver());
    EXPECT_TRUE(object("/Canvas/timeUpPanel").activeSelf());
    EXPECT_EQ(object("/Canvas/timeUpPanel/timeUpText").getComponent<Text>()->text,
              "Time's Up You Are Late ");
    EXPECT_TRUE(failShown());
    EXPECT_EQ(timeScale(), 0);
    EXPECT_FALSE(active("/controls"));

    // Nothing calls it again: hide the panel and let time run.
    object("/Canvas/fail").setActive(false);
    // Time-up left the scale at 0. Without setting it back the clock would stand still for that
    // reason alone, and the second below would prove nothing.
    world.time().timeScale = 1;
    const float stuck = timer().timeToCompleteLevel;
    seconds(1);
    EXPECT_FALSE(failShown());
    EXPECT_EQ(timer().timeToCompleteLevel, stuck) << "below 0 it no longer counts";
    EXPECT_EQ(shown(), "00:00");
}

TEST_F(TimerTest, PausedClockStandsStill) {
    play(Mode::offroad, 4);
    seconds(1);
    game::UiChecker_Offroad::instance->PauseButton();
    // The text lags the clock by one step, so one paused frame lets it catch up before it is
    // recorded.
    frame();
    const float left = timer().timeToCompleteLevel;
    const std::string text = shown();
    seconds(3);
    EXPECT_EQ(timer().timeToCompleteLevel, left);
    EXPECT_EQ(shown(), text);
    game::UiChecker_Offroad::instance->ResumeButton();
    seconds(1);
    EXPECT_NEAR(timer().timeToCompleteLevel, left - 1, 0.02);
}

TEST_F(TimerTest, RearmedTimerCountsTenSecondsAndExpiresAgain) {
    play(Mode::bikeParking, 2);
    timer().timeToCompleteLevel = 0.005f;
    frame();
    ASSERT_TRUE(failShown());
    // Re-arming clears the latch and sets ten seconds, nothing more. The scale is still 0 in the
    // next frame, so the text shows the full 00:10; the caller has to hide the panel and restart
    // time.
    timer().starton_failtime();
    EXPECT_FALSE(timer().timeOver());
    EXPECT_EQ(timeScale(), 0) << "re-arming touches neither panels nor time";
    EXPECT_TRUE(failShown());
    frame();
    EXPECT_EQ(shown(), "00:10");
    object("/Canvas/fail").setActive(false);
    world.time().timeScale = 1;
    // The two waits sit on either side of the ten seconds: 9.9 is too early, 9.9 + 0.2 = 10.1 is
    // past the end.
    seconds(9.9f);
    EXPECT_FALSE(failShown());
    seconds(0.2f);
    EXPECT_TRUE(failShown()) << "the second expiry calls the controller again";
    EXPECT_EQ(timeScale(), 0);
}

TEST_F(TimerTest, ALatchLeftSetByOneSceneDoesNotCarryOver) {
    play(Mode::carParking, 1);
    timer().timeToCompleteLevel = 0.005f;
    frame();
    // The latch is static, so it outlives the scene that set it. If the new scene did not clear
    // it, the second expiry below would never reach the controller.
    ASSERT_TRUE(game::TimeControllerParking::isTimeOver);
    play(Mode::carParking, 1);  // a restart
    EXPECT_FALSE(game::TimeControllerParking::isTimeOver);
    timer().timeToCompleteLevel = 0.005f;
    frame();
    EXPECT_TRUE(failShown());
}

TEST_F(TimerTest, LevelWithoutATimeEntryPlaysWithoutALimit) {
    play(Mode::carParking, 3);
    CountdownTimer& t = timer();
    // Level 3 needs index 3 but only 0 and 1 exist, so start() fails. guard() then returns false
    // and the error is logged, while the level keeps running with the limit left at 0.
    t.timeToCompleteLevels = {60, 60};  // too short for entry 3
    t.timeToCompleteLevel = 0;
    log::Capture log;
    EXPECT_FALSE(world.guard(&t, "start", [&] { t.start(); }));
    EXPECT_TRUE(log.contains("timeToCompleteLevels[3] out of range"));
    seconds(2);
    EXPECT_FALSE(failShown());
    EXPECT_EQ(timeScale(), 1);
    EXPECT_EQ(shown(), "00:00");
}

TEST_F(TimerTest, DelayFailsTheLevelAfterItsGameTime) {
    play(Mode::bikeTransport, 3);
    // Only game time counts towards the two seconds: 1 before the pause and 0.9 after it make 1.9,
    // still waiting; another 0.2 makes 2.1. The level's own limit of 130 seconds is far off, so
    // the failure can only come from the delay.
    timer().Delay(2);
    seconds(1);
    game::UiCheckerBike::instance->PauseButton();
    seconds(5);
    EXPECT_FALSE(failShown()) << "a pause holds the wait";
    game::UiCheckerBike::instance->ResumeButton();
    seconds(0.9f);
    EXPECT_FALSE(failShown());
    seconds(0.2f);
    EXPECT_TRUE(failShown());
    EXPECT_EQ(timeScale(), 0);
}

TEST_F(TimerTest, WonLevelsClockStops) {
    play(Mode::carTransport, 0);
    timer().timeToCompleteLevel = 2;
    game::UIcONTROL160::instance->SuccessPannel();
    // Four seconds would use up the two left on the clock twice over, so an unchanged value shows
    // that winning stopped it. With the 1.1 below, 5.1 seconds have passed and the completion
    // panel is up.
    seconds(4);  // the finishing seconds run at full speed
    EXPECT_NEAR(timer().timeToCompleteLevel, 2, 1e-4);
    EXPECT_FALSE(timer().timeOver());
    EXPECT_FALSE(object("/Canvas/timeUpPanel").activeSelf());
    seconds(1.1f);
    EXPECT_TRUE(active("/Canvas/complete"));
    EXPECT_FALSE(failShown());
}

}  // namespace
}  // namespace hp::test
