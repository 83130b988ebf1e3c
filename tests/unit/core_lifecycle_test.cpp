// Lifecycle order, activation, deferred destroy and fault isolation of the object model.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/core/world.hpp"
#include "engine/reflect/registry.hpp"

namespace hp {
namespace {

std::vector<std::string> g_events;

// Records every step it gets, tagged with its object's name.
class Recorder : public Component {
  public:
    void awake() override { note("awake"); }
    void onEnable() override { note("enable"); }
    void onDisable() override { note("disable"); }
    void start() override { note("start"); }
    void update() override { note("update"); }
    void onDestroy() override { note("destroy"); }
    void note(const char* what) { g_events.push_back(gameObject().name() + "." + what); }
};

class Thrower : public Component {
  public:
    int updates = 0;
    void update() override {
        ++updates;
        throw SceneError("boom");
    }
};

class Idle : public Component {};

struct CoreTest : ::testing::Test {
    World world;
    void SetUp() override { g_events.clear(); }
    // Builds a not-yet-live tree as the scene loader does, then activates it.
    GameObject& build(const char* name, bool active = true, GameObject* parent = nullptr) {
        GameObject& o = world.createObject(name, parent, &world.activeScene(), false);
        o.setActive(active);
        o.addComponent<Recorder>();
        return o;
    }
    size_t count(const std::string& e) const {
        return static_cast<size_t>(std::count(g_events.begin(), g_events.end(), e));
    }
    int indexOf(const std::string& e) const {
        auto it = std::find(g_events.begin(), g_events.end(), e);
        return it == g_events.end() ? -1 : static_cast<int>(it - g_events.begin());
    }
};

TEST_F(CoreTest, CreationStepsOfASceneRunBeforeAnyStartStep) {
    build("a");
    build("b");
    world.activateScene(world.activeScene());
    EXPECT_EQ(g_events, (std::vector<std::string>{"a.awake", "a.enable", "b.awake", "b.enable"}));
    world.frame(1 / 60.f);
    EXPECT_LT(indexOf("b.enable"), indexOf("a.start"));
    EXPECT_LT(indexOf("b.start"), indexOf("a.update"));
    world.frame(1 / 60.f);
    EXPECT_EQ(count("a.start"), 1u);
    EXPECT_EQ(count("a.update"), 2u);
}

TEST_F(CoreTest, InactiveObjectIsCreatedOnFirstActivation) {
    GameObject& root = build("root");
    GameObject& off = build("off", false, &root);
    build("child", true, &off);
    world.activateScene(world.activeScene());
    world.frame(1 / 60.f);
    EXPECT_EQ(count("off.awake"), 0u);
    EXPECT_EQ(count("child.awake"), 0u);
    off.setActive(true);
    EXPECT_EQ(count("off.awake"), 1u);
    EXPECT_EQ(count("child.awake"), 1u);
    EXPECT_EQ(count("off.start"), 0u);  // start waits for the next frame step
    world.frame(1 / 60.f);
    EXPECT_LT(indexOf("off.start"), indexOf("off.update"));
    off.setActive(false);
    EXPECT_EQ(count("child.disable"), 1u);
    off.setActive(true);
    EXPECT_EQ(count("child.awake"), 1u);  // once only
    EXPECT_EQ(count("child.enable"), 2u);
}

TEST_F(CoreTest, DisabledComponentGetsNoFrameStepButStillItsCreationStep) {
    GameObject& o = build("o");
    o.getComponent<Recorder>()->setEnabled(false);
    world.activateScene(world.activeScene());
    world.frame(1 / 60.f);
    EXPECT_EQ(count("o.awake"), 1u);
    EXPECT_EQ(count("o.enable"), 0u);
    EXPECT_EQ(count("o.update"), 0u);
    o.getComponent<Recorder>()->setEnabled(true);
    world.frame(1 / 60.f);
    EXPECT_EQ(count("o.start"), 1u);
    EXPECT_EQ(count("o.update"), 1u);
}

TEST_F(CoreTest, DestroyIsDeferredToTheEndOfTheFrame) {
    GameObject& o = build("o");
    build("kid", true, &o);
    world.activateScene(world.activeScene());
    world.frame(1 / 60.f);
    Ref<GameObject> ref(o);
    world.destroy(o);
    EXPECT_TRUE(ref.alive());
    EXPECT_EQ(count("o.destroy"), 0u);
    world.frame(1 / 60.f);
    EXPECT_FALSE(ref.alive());
    EXPECT_LT(indexOf("o.disable"), indexOf("o.destroy"));
    EXPECT_EQ(count("kid.destroy"), 1u);
    EXPECT_THROW(ref.get(), SceneError);
    EXPECT_EQ(world.activeScene().roots().size(), 0u);
}

TEST_F(CoreTest, ThrowingStepIsLoggedWithPathAndTheFrameGoesOn) {
    GameObject& bad = world.createObject("Bad");
    GameObject& kid = bad.addChild("Kid");
    Thrower& t = kid.addComponent<Thrower>();
    GameObject& good = world.createObject("Good");
    good.addComponent<Recorder>();
    log::Capture cap;
    world.frame(1 / 60.f);
    world.frame(1 / 60.f);
    EXPECT_EQ(t.updates, 2);
    EXPECT_EQ(count("Good.update"), 2u);
    ASSERT_TRUE(cap.contains("/Bad/Kid Thrower.update: boom"));
    // Repeats are not logged again at error level.
    size_t errors = 0;
    for (auto& l : cap.lines())
        if (l.find("boom") != std::string::npos) ++errors;
    EXPECT_EQ(errors, 2u);  // both reach hooks; stderr shows only the first
}

TEST_F(CoreTest, DeadReferenceThrowsSceneError) {
    Ref<Recorder> r;
    EXPECT_THROW(r.get(), SceneError);
    {
        GameObject& o = world.createObject("o");
        r = &o.addComponent<Recorder>();
        EXPECT_TRUE(r.alive());
        world.destroy(o);
        world.frame(0.01f);
    }
    EXPECT_FALSE(r.alive());
    EXPECT_EQ(r.tryGet(), nullptr);
    // A new object reusing the slot is not mistaken for the old one.
    GameObject& n = world.createObject("n");
    n.addComponent<Recorder>();
    EXPECT_FALSE(r.alive());
}

TEST_F(CoreTest, IdleComponentsStayOutOfStepLists) {
    // Idle declares no step, so it must not be stepped (cheap frames with many components).
    GameObject& o = world.createObject("o");
    Idle& idle = o.addComponent<Idle>();
    EXPECT_EQ(idle.stepMask(), 0);
    EXPECT_EQ(o.addComponent<Recorder>().stepMask(), kStepUpdate);
}

TEST_F(CoreTest, ChildIndexIsCheckedAndNamesTheObject) {
    GameObject& o = world.createObject("Car");
    o.addChild("Wheel");
    EXPECT_EQ(o.child(0).name(), "Wheel");
    try {
        o.child(7);
        FAIL();
    } catch (const SceneError& e) {
        EXPECT_NE(std::string(e.what()).find("/Car has no child 7"), std::string::npos);
    }
}

TEST_F(CoreTest, WorldPoseFollowsParent) {
    GameObject& p = world.createObject("p");
    GameObject& c = p.addChild("c");
    p.transform().setLocalPosition({10, 0, 0});
    p.transform().setLocalEulerAngles({0, 90, 0});
    c.transform().setLocalPosition({0, 0, 1});
    Vec3 w = c.transform().position();
    EXPECT_NEAR(w.x, 11, 1e-4);
    EXPECT_NEAR(w.z, 0, 1e-4);
    c.transform().setPosition({0, 0, 0});
    EXPECT_NEAR(glm::length(c.transform().position()), 0, 1e-4);
    c.setParent(nullptr);
    EXPECT_NEAR(glm::length(c.transform().localPosition()), 0, 1e-4);
    EXPECT_EQ(world.activeScene().roots().size(), 2u);
}

// The world pose is cached: every way an ancestor's pose changes after a read must show.
TEST_F(CoreTest, CachedWorldPoseSeesEveryAncestorChange) {
    GameObject& a = world.createObject("a");
    GameObject& b = a.addChild("b");
    GameObject& c = b.addChild("c");
    GameObject& other = world.createObject("other");
    c.transform().setLocalPosition({0, 0, 1});
    auto near = [](Vec3 got, Vec3 want) { return glm::length(got - want) < 1e-4f; };
    EXPECT_TRUE(near(c.transform().position(), {0, 0, 1}));

    a.transform().setLocalPosition({5, 0, 0});  // grandparent moves after the read
    EXPECT_TRUE(near(c.transform().position(), {5, 0, 1}));
    b.transform().setLocalEulerAngles({0, 90, 0});
    EXPECT_TRUE(near(c.transform().position(), {6, 0, 0}));
    a.transform().rotate({0, -90, 0});
    EXPECT_TRUE(near(c.transform().forward(), {0, 0, 1}));

    other.transform().setLocalPosition({0, 10, 0});
    c.setParent(&other, false);  // keeps the local pose, so the world pose jumps
    EXPECT_TRUE(near(c.transform().position(), {0, 10, 1}));
    a.transform().setLocalPosition({100, 0, 0});  // the old chain no longer moves it
    EXPECT_TRUE(near(c.transform().position(), {0, 10, 1}));

    // A rotated child under a non-uniformly scaled parent is sheared, as a matrix chain
    // would place it; the cached pose must agree with the full matrix.
    other.transform().setLocalScale({2, 1, 1});
    c.transform().setLocalEulerAngles({0, 45, 0});
    Vec3 viaMatrix = Vec3(c.transform().localToWorld() * glm::vec4(1, 0, 0, 1));
    EXPECT_TRUE(near(c.transform().transformPoint({1, 0, 0}), viaMatrix));
    EXPECT_TRUE(near(c.transform().inverseTransformPoint(viaMatrix), {1, 0, 0}));
}

// activeInHierarchy is cached per object: after every kind of change it must still be what
// walking the parents' own flags says, for the object that changed and everything below it.
TEST_F(CoreTest, CachedActiveInHierarchySeesEveryChange) {
    GameObject& a = world.createObject("a");
    GameObject& b = a.addChild("b");
    GameObject& c = b.addChild("c");
    GameObject& other = world.createObject("other");
    GameObject* late = nullptr;
    auto walked = [](const GameObject& o) {
        for (const GameObject* p = &o; p; p = p->parent())
            if (!p->activeSelf()) return false;
        return true;
    };
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    const std::vector<Case> cases = {
        {"grandparent off", [&] { a.setActive(false); }},
        {"child off under an inactive chain", [&] { c.setActive(false); }},
        {"grandparent on, child stays off", [&] { a.setActive(true); }},
        {"child on", [&] { c.setActive(true); }},
        {"other off", [&] { other.setActive(false); }},
        {"moved under an inactive parent", [&] { b.setParent(&other); }},
        {"made under an inactive parent", [&] { late = &c.addChild("late"); }},
        {"inserted under an inactive parent", [&] { world.insertObject("first", c, 0, false); }},
        {"parent on again", [&] { other.setActive(true); }},
        {"moved to the scene root", [&] { b.setParent(nullptr); }},
        {"off, then moved under an active parent",
         [&] {
             b.setActive(false);
             b.setParent(&a);
         }},
        {"on under an active parent", [&] { b.setActive(true); }},
    };
    for (const Case& k : cases) {
        k.change();
        GameObject* first = c.childCount() > 0 ? &c.child(0) : nullptr;
        for (GameObject* o : {&a, &b, &c, &other, late, first})
            if (o) {
                EXPECT_EQ(o->activeInHierarchy(), walked(*o)) << k.what << ": " << o->path();
            }
    }
}

}  // namespace
}  // namespace hp

namespace hp {
namespace {

// A class that finds another through its current instance, as level components do.
class Holder : public Component {
  public:
    static inline Ref<Holder> instance;
    int value = 7;
    void awake() override { instance = this; }
};

class Reader : public Component {
  public:
    int seen = 0;
    int updates = 0;
    void update() override {
        ++updates;
        seen = Holder::instance->value;
    }
};

TEST(CurrentInstance, ReadingADestroyedInstanceIsASceneErrorAndTheFrameGoesOn) {
    World world;
    GameObject& h = world.createObject("Holder");
    h.addComponent<Holder>();
    Reader& r = world.createObject("Reader").addComponent<Reader>();
    world.frame(1 / 60.f);
    EXPECT_EQ(r.seen, 7);
    world.destroy(h);  // the instance is never cleared: it now refers to a destroyed object
    world.frame(1 / 60.f);
    log::Capture cap;
    world.frame(1 / 60.f);
    world.frame(1 / 60.f);
    EXPECT_EQ(r.updates, 4);
    EXPECT_TRUE(cap.contains("/Reader Reader.update: missing reference (destroyed)"));
}

// A kept component is what a fresh getComponent would find, whatever happened in between.
TEST_F(CoreTest, KeptComponentLookupFollowsRemovalAndAnotherObject) {
    GameObject& one = world.createObject("one");
    GameObject& two = world.createObject("two");
    Ref<Idle> kept;
    EXPECT_EQ(one.getComponent(kept), nullptr);
    Idle& first = one.addComponent<Idle>();
    one.addComponent<Idle>();
    EXPECT_EQ(one.getComponent(kept), &first);  // found once missing is not remembered
    EXPECT_EQ(one.getComponent(kept), one.getComponent<Idle>());
    Idle& there = two.addComponent<Idle>();
    EXPECT_EQ(two.getComponent(kept), &there);  // kept for another object: looked up anew
    EXPECT_EQ(one.getComponent(kept), &first);
    world.destroy(first);
    world.frame(1 / 60.f);
    EXPECT_EQ(one.getComponent(kept), one.getComponent<Idle>());
    EXPECT_NE(one.getComponent(kept), nullptr);
}

}  // namespace
}  // namespace hp
