// Animator: parameters, state machines tweening child transforms, IK slots.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/core/log.hpp"
#include "engine/core/world.hpp"
#include "engine/media/animator.hpp"
#include "engine/reflect/registry.hpp"

namespace hp {
namespace {

// A gate as a scene would declare it: "closed" by default, "open" while "slide" is true.
struct AnimatorTest : ::testing::Test {
    World world;
    // The order of these members matters, since each initializer uses the ones above it. The
    // states come last because state() appends to ctl.states, which must already exist.
    Scene& scene = world.activeScene();
    GameObject& gate = world.createObject("Gate", nullptr, &scene, false);
    GameObject& arm = world.createObject("Arm", &gate, &scene, false);
    GameObject& hinge = world.createObject("Hinge", &arm, &scene, false);
    Animator& anim = gate.addComponent<Animator>();
    AnimatorController& ctl = asset<AnimatorController>("gateCtl");
    AnimatorState& open = state("open", 2);
    AnimatorState& closed = state("closed", 2);

    // The scene takes ownership, and the returned reference is to the asset it now holds. Names
    // need not be unique: all tracks here are called "track".
    template <class T>
    T& asset(const char* name) {
        auto a = std::make_unique<T>();
        a->setName(name);
        return static_cast<T&>(scene.addAsset(std::move(a)));
    }
    // Also adds the state to the controller, so a test can bring in another one before load.
    AnimatorState& state(const char* name, float duration) {
        auto& s = asset<AnimatorState>(name);
        s.state = name;
        s.duration = duration;
        ctl.states.push_back(Ref<AnimatorState>(s));
        return s;
    }
    // The target is a path below the Animator's own object, so the hinge is "Arm/Hinge" and not
    // "Hinge". Rotations are Euler angles in degrees.
    void track(AnimatorState& s, const char* target, TrackProperty p, Vec3 v) {
        auto& t = asset<AnimatorTrack>("track");
        t.target = target;
        t.property = p;
        t.value = v;
        s.tracks.push_back(Ref<AnimatorTrack>(t));
    }
    // An empty from matches whatever state is current. The threshold matters only to conditions
    // that compare numbers.
    void transition(const char* from, const char* to, const char* param, AnimatorCondition c,
                    float threshold = 0) {
        auto& t = asset<AnimatorTransition>("transition");
        t.from = from;
        t.to = to;
        t.parameter = param;
        t.condition = c;
        t.threshold = threshold;
        ctl.transitions.push_back(Ref<AnimatorTransition>(t));
    }
    void SetUp() override {
        track(open, "Arm", TrackProperty::position, {0, 4, 0});
        track(open, "Arm/Hinge", TrackProperty::rotation, {0, 90, 0});
        track(closed, "Arm", TrackProperty::position, {0, 0, 0});
        track(closed, "Arm/Hinge", TrackProperty::rotation, {0, 0, 0});
        transition("", "open", "slide", AnimatorCondition::isTrue);
        transition("", "closed", "slide", AnimatorCondition::isFalse);
        ctl.defaultState = "closed";
        anim.controller = Ref<AnimatorController>(ctl);
        arm.transform().setLocalPosition({0, 1, 0});  // off the default pose on purpose
    }
    // Kept out of SetUp so that a test can change the controller or its states first: the default
    // state is entered during this call, before any frame.
    void load() { world.activateScene(scene); }
    // Steps of 0.05 s, so run(0.5f) is 10 frames. Rounding keeps a quotient just under a whole
    // number from losing a frame.
    void run(float seconds) {
        for (int i = 0, n = static_cast<int>(std::lround(seconds / 0.05f)); i < n; ++i)
            world.frame(0.05f);
    }
    float armY() const { return arm.transform().localPosition().y; }
    float hingeYaw() const { return hinge.transform().localEulerAngles().y; }
};

TEST_F(AnimatorTest, BoolParameterTweensTheChildOverTheDuration) {
    load();
    EXPECT_EQ(anim.currentState(), "closed");
    EXPECT_EQ(armY(), 0.f) << "the default state snaps at creation";
    run(0.5f);
    EXPECT_EQ(armY(), 0.f) << "slide false: no transition";

    anim.setBool("slide", true);
    // 20 frames of the 2 s tween from 0 to 4 give exactly 2, so the frame that takes the
    // transition must also advance the tween; starting a frame later would give 1.9.
    run(1);
    EXPECT_EQ(anim.currentState(), "open");
    EXPECT_NEAR(armY(), 2, 1e-3) << "halfway through a linear 2 s tween";
    EXPECT_NEAR(hingeYaw(), 45, 1e-2);
    run(1);
    EXPECT_NEAR(armY(), 4, 1e-4);
    EXPECT_NEAR(hingeYaw(), 90, 1e-2);
    run(1);
    EXPECT_NEAR(armY(), 4, 1e-4) << "holds at the end";

    anim.setBool("slide", false);
    // A quarter of the 2 s tween from 4 down to 0 leaves the arm at 3.
    run(0.5f);
    EXPECT_EQ(anim.currentState(), "closed");
    EXPECT_NEAR(armY(), 3, 1e-3) << "back from where it is";
}

TEST_F(AnimatorTest, TweenRunsOnScaledTimeAndOnlyWhileEnabled) {
    load();
    anim.setBool("slide", true);
    // Half a second of 2 s takes the arm to 1. Neither the stopped clock nor the disabled
    // component adds to that, and then 0.5 s at speed 2 counts as 1 s, making 1.5 s of 2 s, or 3.
    run(0.5f);
    world.time().timeScale = 0;
    run(2);
    EXPECT_NEAR(armY(), 1, 1e-3);
    world.time().timeScale = 1;
    anim.setEnabled(false);
    run(2);
    EXPECT_NEAR(armY(), 1, 1e-3);
    anim.setEnabled(true);
    anim.speed = 2;
    run(0.5f);
    EXPECT_NEAR(armY(), 3, 1e-3);
}

TEST_F(AnimatorTest, PlayAndTriggersEnterStates) {
    ctl.transitions.clear();            // the bool ones would pull any played state back
    auto& kicked = state("kicked", 0);  // zero duration: snaps
    track(kicked, "Arm", TrackProperty::scale, {2, 2, 2});
    transition("closed", "kicked", "kick", AnimatorCondition::trigger);
    kicked.next = "closed";
    load();

    // Play is reached by name through the registry here and called directly further down, which
    // covers both ways in.
    ASSERT_TRUE(Registry::call(anim, "Play", Value("open")).empty());
    run(2);
    EXPECT_EQ(anim.currentState(), "open") << "Play leaves the state machine on its own";
    EXPECT_NEAR(armY(), 4, 1e-4);

    // The kick transition starts from "closed", so the machine has to be back there before the
    // trigger is set.
    anim.Play("closed");
    run(2);
    anim.setTrigger("kick");
    EXPECT_EQ(anim.parameter("kick"), Value(true));
    // This single frame takes the transition, snaps the scale and moves on to "closed". The scale
    // stays at 2 because "closed" has no scale track to undo it.
    world.frame(0.05f);
    EXPECT_EQ(arm.transform().localScale(), Vec3(2, 2, 2));
    EXPECT_EQ(anim.currentState(), "closed") << "a finished state goes on to next";
    EXPECT_EQ(anim.parameter("kick"), Value(false)) << "the transition used the trigger up";
}

TEST_F(AnimatorTest, NumberConditionsCompareWithTheThreshold) {
    ctl.transitions.clear();
    transition("closed", "open", "speed", AnimatorCondition::greater, 5);
    load();
    // The comparison is strict: 5 against a threshold of 5 does not pass, 5.5 does.
    anim.setFloat("speed", 5);
    run(0.1f);
    EXPECT_EQ(anim.currentState(), "closed");
    anim.setFloat("speed", 5.5f);
    run(0.1f);
    EXPECT_EQ(anim.currentState(), "open");
}

// The controller may come after creation and go mid-tween: the entered state runs to its end,
// but nothing takes a transition without one.
TEST_F(AnimatorTest, ControllerGivenLateOrTakenAwayMidTween) {
    // Undoes what SetUp assigned, so the scene starts with no controller and the arm stays at its
    // off-pose height of 1.
    anim.controller = nullptr;
    load();
    run(0.1f);
    EXPECT_EQ(anim.currentState(), "");
    EXPECT_EQ(armY(), 1.f) << "no controller: the pose is left alone";

    anim.controller = Ref<AnimatorController>(ctl);
    world.frame(0.05f);
    EXPECT_EQ(anim.currentState(), "closed");
    EXPECT_EQ(armY(), 0.f) << "the default state snaps on the first frame with a controller";

    anim.setBool("slide", true);
    run(1);
    EXPECT_NEAR(armY(), 2, 1e-3);
    anim.controller = nullptr;
    // With a controller this would send the gate back to "closed". The 1.5 s run is longer than
    // the 1 s the tween has left, so it also shows that the end pose holds.
    anim.setBool("slide", false);
    run(1.5f);
    EXPECT_EQ(anim.currentState(), "open");
    EXPECT_NEAR(armY(), 4, 1e-4) << "the tween finishes without the controller";
}

TEST_F(AnimatorTest, BadStatesAndTargetsAreReportedNotFatal) {
    // Added to the two good tracks of "open", so one state holds both kinds.
    track(open, "Arm/Missing", TrackProperty::position, {1, 1, 1});
    load();
    // Starts after load, so it sees only what Play and the later tween report. An unknown state
    // name leaves the current state as it was.
    log::Capture capture;
    anim.Play("nope");
    EXPECT_TRUE(capture.contains("/Gate Animator.state: no state 'nope'")) << "names the object";
    EXPECT_EQ(anim.currentState(), "closed");

    anim.setBool("slide", true);
    run(2);
    EXPECT_TRUE(capture.contains("no child 'Arm/Missing' under /Gate"));
    EXPECT_NEAR(armY(), 4, 1e-4) << "the other tracks still run";
}

TEST_F(AnimatorTest, ParametersReadAsTheScenarioRunnerSeesThem) {
    load();
    // The transitions' use of the name is enough for it to read as false, while a name nobody
    // mentions reads as none.
    EXPECT_EQ(anim.parameter("slide"), Value(false)) << "tested by a transition, never set";
    EXPECT_TRUE(anim.parameter("unknown").isNone());
    anim.setBool("slide", true);
    anim.setFloat("rpm", 2.5f);
    anim.setInteger("gear", 3);
    EXPECT_EQ(anim.parameter("slide"), Value(true));
    EXPECT_EQ(anim.parameter("rpm"), Value(2.5f));
    EXPECT_EQ(anim.parameter("gear"), Value(int32_t(3)));
    EXPECT_EQ(anim.getInteger("gear"), 3);
    // The typed getter falls back to false for an unknown name, so only parameter() can tell unset
    // from false.
    EXPECT_FALSE(anim.getBool("unknown"));
}

// A handle keeps the slot of the Animator it was last used on and looks the name up again on
// any other one, a destroyed one's successor included; it writes what the name-based calls and
// the transitions read.
TEST_F(AnimatorTest, ParameterHandlesWriteTheAnimatorTheyAreUsedOn) {
    load();
    GameObject& other = world.createObject("Other", nullptr, &scene);
    Animator* second = &other.addComponent<Animator>();
    // Both handles are made from a name alone and belong to no Animator until they are used.
    Animator::Parameter rpm("rpm"), slide("slide");
    struct Case {
        Animator* on;
        float value;
        float first, second;  // what each then reads
    };
    // Alternating between the two Animators makes the handle look its slot up again, and both are
    // read each time to show that the other kept its value. NaN is stored as 0, while -1 is kept
    // as it is.
    for (const Case& c : {Case{&anim, 2, 2, 0}, Case{second, 5, 2, 5}, Case{&anim, 3, 3, 5},
                          Case{&anim, NAN, 0, 5}, Case{second, -1, 0, -1}}) {
        c.on->setFloat(rpm, c.value);
        EXPECT_EQ(anim.getFloat("rpm"), c.first) << "after setting " << c.value;
        EXPECT_EQ(second->getFloat("rpm"), c.second) << "after setting " << c.value;
    }
    anim.setBool("rpm", true);  // another kind by name: the handle's next set wins again
    anim.setFloat(rpm, 4);
    EXPECT_EQ(anim.parameter("rpm"), Value(4.f));

    // Once destroyed, neither other nor second may be used. The new Animator could land at the
    // same address, so a handle that went by the address alone might take it for the old one.
    world.destroy(other);
    world.frame(0.05f);
    GameObject& third = world.createObject("Third", nullptr, &scene);
    Animator& successor = third.addComponent<Animator>();
    successor.setFloat(rpm, 7);
    EXPECT_EQ(successor.getFloat("rpm"), 7.f);
    EXPECT_EQ(anim.getFloat("rpm"), 4.f);

    // The bool written through the handle has to reach the transition too, which the full 2 s move
    // to "open" proves.
    anim.setBool(slide, true);
    run(2);
    EXPECT_EQ(anim.currentState(), "open");
    EXPECT_EQ(anim.parameter("slide"), Value(true));
}

TEST_F(AnimatorTest, IKGoalsKeepTheirOwnClampedWeights) {
    anim.setIKPosition(AvatarIKGoal::leftHand, {1, 2, 3});
    // Weights are held between 0 and 1, so 2 becomes 1, and NaN becomes 0 rather than spreading
    // into the pose. A goal whose position was never set reads as the origin.
    anim.setIKPositionWeight(AvatarIKGoal::leftHand, 2);
    anim.setIKPositionWeight(AvatarIKGoal::rightFoot, NAN);
    anim.setIKRotationWeight(AvatarIKGoal::rightHand, 0.25f);
    EXPECT_EQ(anim.getIKPosition(AvatarIKGoal::leftHand), Vec3(1, 2, 3));
    EXPECT_EQ(anim.getIKPosition(AvatarIKGoal::rightHand), Vec3(0, 0, 0));
    EXPECT_EQ(anim.getIKPositionWeight(AvatarIKGoal::leftHand), 1.f);
    EXPECT_EQ(anim.getIKPositionWeight(AvatarIKGoal::rightFoot), 0.f);
    EXPECT_EQ(anim.getIKRotationWeight(AvatarIKGoal::rightHand), 0.25f);
    // A value outside the enum is refused with an exception instead of being used as an index.
    EXPECT_THROW(anim.setIKPosition(static_cast<AvatarIKGoal>(7), {}), SceneError);
}

}  // namespace
}  // namespace hp
