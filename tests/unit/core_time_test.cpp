// Game clock, fixed steps, delayed calls and routines.
#include <gtest/gtest.h>

#include "engine/core/checked.hpp"
#include "engine/core/log.hpp"
#include "engine/core/world.hpp"
#include "engine/reflect/registry.hpp"

namespace hp {
namespace {

// A component that counts what the clock does to it: fixed steps, delayed calls and routine
// resumptions land in plain fields the tests read back. The routines share resumed and resumedAt,
// so a test that starts a second routine resets the counter first.
class Clocked : public Component {
  public:
    int fixedSteps = 0;
    int rings = 0;
    int resumed = 0;
    double resumedAt = -1;
    std::vector<int> levels{1, 2, 3};
    void fixedUpdate() override { ++fixedSteps; }
    void Ring() { ++rings; }
    Routine waitTwoSeconds() {
        co_await WaitSeconds{2};
        resumedAt = world().time().time;
        ++resumed;
    }
    Routine everyFrame() {
        for (;;) {
            ++resumed;
            co_await NextFrame{};
        }
    }
    Routine child() {
        co_await WaitSeconds{0.5f};
        ++resumed;
    }
    // Each child waits 0.5 s and adds one to resumed, and the second starts only when the first
    // has finished, so resumedAt lands 1 s after the start.
    Routine parent() {
        co_await child();
        co_await child();
        resumedAt = world().time().time;
    }
    // The wait comes first so that the bad read happens when a frame resumes the routine, not
    // inside startRoutine.
    Routine failing() {
        co_await NextFrame{};
        (void)HP_AT(levels, 7);
    }
    void readLevel() { (void)HP_AT(levels, 5); }
    void update() override {
        if (readInUpdate) readLevel();
    }
    bool readInUpdate = false;
};

// invoke looks the operation up by this name; an unregistered name is only logged, and nothing is
// called.
HP_REGISTER(Clocked).op("Ring", &Clocked::Ring);

struct TimeTest : ::testing::Test {
    World world;
    Clocked* c = nullptr;
    void SetUp() override { c = &world.createObject("Clock").addComponent<Clocked>(); }
    void run(int frames, float dt = 1 / 60.f) {
        for (int i = 0; i < frames; ++i) world.frame(dt);
    }
};

TEST_F(TimeTest, FixedStepsFollowScaledTime) {
    run(60);  // 1 s
    // 50 steps in 1 s means a fixed step of 0.02 s; at half scale the next 60 frames add 0.5 s of
    // game time, so 25 more.
    EXPECT_EQ(c->fixedSteps, 50);
    world.time().timeScale = 0.5f;
    run(60);
    EXPECT_EQ(c->fixedSteps, 75);
}

TEST_F(TimeTest, TimeScaleZeroFreezesDelayedCallsRoutinesAndFixedSteps) {
    c->invoke("Ring", 0.5f);
    c->startRoutine(c->waitTwoSeconds());
    // 0.1 s passes, short of the 0.5 s delay, so both waits are still pending when time freezes.
    run(6);
    int steps = c->fixedSteps;
    world.time().timeScale = 0;
    run(600);  // ten seconds of real time
    EXPECT_EQ(c->rings, 0);
    EXPECT_EQ(c->resumed, 0);
    EXPECT_EQ(c->fixedSteps, steps);
    EXPECT_EQ(world.time().deltaTime, 0);
    EXPECT_GT(world.time().unscaledDeltaTime, 0);
    world.time().timeScale = 1;
    // Another 0.5 s brings game time to 0.6 s: enough for the ring, not for the two-second
    // routine.
    run(30);
    EXPECT_EQ(c->rings, 1);
}

TEST_F(TimeTest, WaitSecondsResumesAfterTwoSecondsOfGameTime) {
    c->startRoutine(c->waitTwoSeconds());
    // 119 frames make about 1.983 s; the 120th reaches 2 s.
    run(119);
    EXPECT_EQ(c->resumed, 0);
    run(1);
    EXPECT_EQ(c->resumed, 1);
    EXPECT_NEAR(c->resumedAt, 2.0, 1e-4);
}

TEST_F(TimeTest, NextFrameAndNestedRoutines) {
    c->startRoutine(c->everyFrame());
    EXPECT_EQ(c->resumed, 1);  // runs to its first wait at once
    run(3);
    EXPECT_EQ(c->resumed, 4);
    c->stopAllRoutines();
    run(3);
    EXPECT_EQ(c->resumed, 4);

    c->resumed = 0;
    double t0 = world.time().time;
    c->startRoutine(c->parent());
    run(60);
    EXPECT_EQ(c->resumed, 2);
    EXPECT_NEAR(c->resumedAt - t0, 1.0, 1e-4);
}

TEST_F(TimeTest, RoutinesStopWhenTheObjectIsDeactivated) {
    c->startRoutine(c->everyFrame());
    c->gameObject().setActive(false);
    // Reactivation must not revive the routine, so the count stays where it was.
    c->gameObject().setActive(true);
    int before = c->resumed;
    run(5);
    EXPECT_EQ(c->resumed, before);
}

TEST_F(TimeTest, DelayedCallOfUnknownOperationIsLoggedAndNothingElseHappens) {
    log::Capture cap;
    c->invoke("NoSuchOp", 0.1f);
    c->invoke("Ring", 0.1f);
    run(10);
    EXPECT_TRUE(cap.contains(
        "/Clock Clocked.delayed call NoSuchOp: delayed call of unknown operation 'NoSuchOp'"));
    EXPECT_EQ(c->rings, 1);
}

TEST_F(TimeTest, DelayedCallKeepsRunningWhenDisabledAndDiesWithTheComponent) {
    c->invoke("Ring", 0.1f);
    c->setEnabled(false);
    run(10);
    EXPECT_EQ(c->rings, 1);
    c->invoke("Ring", 0.1f);
    // The call must still be pending here, or the destroy below would prove nothing.
    EXPECT_TRUE(c->isInvoking("Ring"));
    world.destroy(*c);
    run(10);  // must not touch the freed component
    SUCCEED();
}

TEST_F(TimeTest, OutOfRangeReadNamesFieldAndIndexAndFrameGoesOn) {
    log::Capture cap;
    c->readInUpdate = true;
    c->startRoutine(c->failing());
    run(3);
    EXPECT_TRUE(cap.contains("Clocked.update: levels[5] out of range (size 3)"));
    EXPECT_TRUE(cap.contains("Clocked.routine: levels[7] out of range (size 3)"));
    EXPECT_GE(world.time().frameCount, 3);
}

TEST_F(TimeTest, LongFramesAreClampedNotSkipped) {
    world.frame(5.f);
    EXPECT_NEAR(world.time().deltaTime, world.time().maximumDeltaTime, 1e-6);
    // Unclamped, 5 s would take 250 steps of 0.02 s; 17 steps cover at most 0.34 s.
    EXPECT_LE(c->fixedSteps, 17);
}

}  // namespace
}  // namespace hp
