// Runtime copies (engine/scene/instantiate): deep copy, references into the copied tree moved
// to the copies, references out of it kept, and the copy's lifecycle.
#include "engine/scene/instantiate.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/core/world.hpp"
#include "engine/reflect/registry.hpp"

namespace {

using hp::CallSpec;
using hp::GameObject;
using hp::Quat;
using hp::Ref;
using hp::Vec3;

// Carries a field for each kind of value the copy step must handle: plain values, references to an
// object and to a component, a list of references, and call specs, whose targets are references
// too. The counters record which lifecycle steps ran on this instance.
class SiPart : public hp::Component {
  public:
    int32_t power = 0;
    std::string label;
    Ref<GameObject> anchor;  // an object, maybe inside the copied tree
    Ref<SiPart> peer;        // a component, likewise
    std::vector<Ref<GameObject>> list;
    CallSpec onHit;
    std::vector<CallSpec> more;
    // Seen by the creation step: the fields were already copied.
    int awakes = 0, starts = 0, powerAtAwake = -1;
    void awake() override {
        ++awakes;
        // Keeps the value power had at this moment. If a copy got its fields only after awake,
        // this would read 0 instead of the template's 7.
        powerAtAwake = power;
    }
    void start() override { ++starts; }
    // Adds instead of setting, so a call that lands on the wrong part shows up in that part's
    // power.
    void Boost(int32_t n) { power += n; }
};

}  // namespace

// The three counters are left out on purpose of the registered fields: the copy's awakes then
// counts from 0 and ends at 1, although the original's already stands at 1.
HP_REGISTER(SiPart)
    .field("power", &SiPart::power)
    .field("label", &SiPart::label)
    .field("anchor", &SiPart::anchor)
    .field("peer", &SiPart::peer)
    .field("list", &SiPart::list)
    .field("onHit", &SiPart::onHit)
    .field("more", &SiPart::more)
    .op("Boost", &SiPart::Boost);

namespace {

// Has no HP_REGISTER entry, so instantiate logs its name and leaves it out of the copy.
struct Unregistered : hp::Component {};

class InstantiateTest : public ::testing::Test {
  protected:
    // Template: Car (SiPart) → Body (SiPart, tag/layer) → Wheel (inactive, SiPart); and an
    // object outside the template that the parts point at too.
    void SetUp() override {
        outside = &world.createObject("Garage");
        car = &world.createObject("Car");
        body = &car->addChild("Body");
        wheel = &body->addChild("Wheel");
        wheel->setActive(false);
        body->setTag("Player");
        body->setLayer(9);
        body->transform().setLocalPosition(Vec3(0, 1, 2));
        body->transform().setLocalScale(Vec3(2, 2, 2));
        carPart = &car->addComponent<SiPart>();
        bodyPart = &body->addComponent<SiPart>();
        wheelPart = &wheel->addComponent<SiPart>();
        car->addComponent<Unregistered>();
        // Disabled component on an active object: its copy gets awake but no start. The wheel is
        // the other case, an inactive object, whose copy does not even get awake.
        bodyPart->setEnabled(false);

        carPart->power = 7;
        carPart->label = "car";
        carPart->anchor = wheel;
        carPart->peer = bodyPart;
        // One entry of each kind: inside the tree, outside it, and empty. The copy has to keep the
        // order and the size, so the empty one still takes a slot.
        carPart->list = {Ref<GameObject>(body), Ref<GameObject>(outside), nullptr};
        carPart->onHit =
            CallSpec{Ref<hp::Object>(bodyPart), "Boost", std::make_shared<hp::Value>(int32_t(3))};
        // A call target outside the template. The copy must still point at Garage here, while the
        // onHit target above moves to the copied body part.
        carPart->more = {
            CallSpec{Ref<hp::Object>(outside), "SetActive", std::make_shared<hp::Value>(false)}};
        // bodyPart keeps power 0, so a later Boost on it or on its copy is easy to tell apart.
        bodyPart->anchor = outside;
        // Closes a cycle with carPart->peer: neither part's references can be filled in with
        // copies until both copies exist.
        bodyPart->peer = carPart;
        // Activation and one frame bring the template to life first, so the tests copy an object
        // that is already running.
        world.activateScene(world.activeScene());
        world.frame(1.f / 60);
    }

    hp::World world;
    GameObject *outside, *car, *body, *wheel;
    SiPart *carPart, *bodyPart, *wheelPart;
};

TEST_F(InstantiateTest, CopiesTheTreeAndMovesInnerReferencesToTheCopy) {
    // Has to exist before the call, since the message is logged during instantiate.
    hp::log::Capture log;
    GameObject& copy = hp::instantiate(*car);
    EXPECT_TRUE(log.contains("/Car: Unregistered is not a registered class; not copied"));

    EXPECT_NE(&copy, car);
    EXPECT_EQ(copy.name(), "Car");
    // With no parent given, the copy becomes a root object of the active scene.
    EXPECT_EQ(copy.parent(), nullptr);
    EXPECT_EQ(copy.scene(), &world.activeScene());
    ASSERT_EQ(copy.childCount(), 1u);
    GameObject& cBody = copy.child(0);
    ASSERT_EQ(cBody.childCount(), 1u);
    GameObject& cWheel = cBody.child(0);
    EXPECT_EQ(cBody.tag(), "Player");
    EXPECT_EQ(cBody.layer(), 9);
    EXPECT_EQ(cBody.transform().localPosition(), Vec3(0, 1, 2));
    EXPECT_EQ(cBody.transform().localScale(), Vec3(2, 2, 2));
    EXPECT_FALSE(cWheel.activeSelf());
    EXPECT_EQ(copy.components().size(), 1u) << "the unregistered component is left out";

    auto* cCar = copy.getComponent<SiPart>();
    auto* cBodyPart = cBody.getComponent<SiPart>();
    // Stops the test here if a part is missing, because the lines below dereference these
    // pointers.
    ASSERT_TRUE(cCar && cBodyPart && cWheel.getComponent<SiPart>());
    EXPECT_EQ(cCar->power, 7);
    EXPECT_EQ(cCar->label, "car");
    EXPECT_FALSE(cBodyPart->enabled());
    // Inside the tree: the copies.
    EXPECT_EQ(cCar->anchor.tryGet(), &cWheel);
    EXPECT_EQ(cCar->peer.tryGet(), cBodyPart);
    EXPECT_EQ(cBodyPart->peer.tryGet(), cCar);
    ASSERT_EQ(cCar->list.size(), 3u);
    EXPECT_EQ(cCar->list[0].tryGet(), &cBody);
    EXPECT_EQ(cCar->onHit.target.tryGet(), cBodyPart);
    // Outside it: unchanged.
    EXPECT_EQ(cCar->list[1].tryGet(), outside);
    EXPECT_TRUE(cCar->list[2].empty());
    EXPECT_EQ(cBodyPart->anchor.tryGet(), outside);
    ASSERT_EQ(cCar->more.size(), 1u);
    EXPECT_EQ(cCar->more[0].target.tryGet(), outside);

    // The copy's binding acts on the copy; the original's on the original.
    EXPECT_EQ(hp::Registry::call(cCar->onHit), "");
    // Boost(3) ran on the copied part: 0 + 3 = 3. Had the target not been moved to the copy, the
    // original would show 3 and the copy 0.
    EXPECT_EQ(cBodyPart->power, 3);
    EXPECT_EQ(bodyPart->power, 0);
    // The template's own references must not be rewritten while the copy's are.
    EXPECT_EQ(carPart->anchor.tryGet(), wheel);
    EXPECT_EQ(carPart->onHit.target.tryGet(), bodyPart);
}

TEST_F(InstantiateTest, CopyComesToLifeLikeARuntimeObject) {
    GameObject& copy = hp::instantiate(*car);
    auto* cCar = copy.getComponent<SiPart>();
    auto* cBody = copy.child(0).getComponent<SiPart>();
    auto* cWheel = copy.child(0).child(0).getComponent<SiPart>();
    // No frame has run since instantiate, so the awake steps checked here took place inside that
    // call.
    EXPECT_TRUE(copy.isLive());
    EXPECT_EQ(cCar->awakes, 1);
    EXPECT_EQ(cCar->powerAtAwake, 7) << "fields are set before the creation step";
    EXPECT_EQ(cBody->awakes, 1) << "a disabled component is still created";
    EXPECT_EQ(cWheel->awakes, 0) << "an inactive object waits for its activation";
    EXPECT_EQ(cCar->starts, 0);
    world.frame(1.f / 60);
    EXPECT_EQ(cCar->starts, 1);
    // The frame that started the car part passes over this one, because it was copied as disabled.
    EXPECT_EQ(cBody->starts, 0);
    // Activation runs the pending awake at once, without waiting for a frame.
    copy.child(0).child(0).setActive(true);
    EXPECT_EQ(cWheel->awakes, 1);
    EXPECT_EQ(carPart->awakes, 1) << "the original is not touched";
}

TEST_F(InstantiateTest, PlacesTheCopyUnderAParentOrAtAPose) {
    GameObject& holder = world.createObject("Holder");
    holder.transform().setLocalPosition(Vec3(10, 0, 0));
    // Only the parent changes: the local position stays (0, 1, 2), now measured from the holder.
    GameObject& under = hp::instantiate(*body, &holder);
    EXPECT_EQ(under.parent(), &holder);
    EXPECT_EQ(under.transform().localPosition(), Vec3(0, 1, 2)) << "local pose kept";

    const Quat turn = hp::quatFromEuler(Vec3(0, 90, 0));
    // This overload takes a world pose. The holder is moved by 10 along x, so the copy needs a
    // local x of -5 to stand at world x 5.
    GameObject& placed = hp::instantiate(*body, Vec3(5, 6, 7), turn, &holder);
    EXPECT_EQ(placed.parent(), &holder);
    Vec3 p = placed.transform().position();
    EXPECT_NEAR(p.x, 5, 1e-5f);
    EXPECT_NEAR(p.y, 6, 1e-5f);
    EXPECT_NEAR(p.z, 7, 1e-5f);
    // A quaternion and its negative describe the same turn, so the dot product may be 1 or -1; the
    // absolute value accepts both.
    EXPECT_NEAR(std::abs(glm::dot(placed.transform().rotation(), turn)), 1.f, 1e-5f);

    GameObject& inactiveHolder = world.createObject("Shelf");
    inactiveHolder.setActive(false);
    // Car itself is active, but its new parent is not, and that is enough to hold back awake until
    // the parent is activated.
    GameObject& shelved = hp::instantiate(*car, &inactiveHolder);
    EXPECT_EQ(shelved.getComponent<SiPart>()->awakes, 0);
    inactiveHolder.setActive(true);
    EXPECT_EQ(shelved.getComponent<SiPart>()->awakes, 1);
}

TEST_F(InstantiateTest, CopyIntoItselfCopiesTheTreeOnce) {
    // The parent is a node of the tree being copied. A walk that read body's children after
    // attaching the copy would find the copy among them and copy it again.
    GameObject& copy = hp::instantiate(*car, body);
    EXPECT_EQ(copy.parent(), body);
    EXPECT_EQ(body->childCount(), 2u);  // Wheel and the copy
    ASSERT_EQ(copy.childCount(), 1u);
    // The copied Body has Wheel alone; a count of 2 would mean the copy contains itself.
    EXPECT_EQ(copy.child(0).childCount(), 1u) << "the copy holds the tree as it was";
    EXPECT_EQ(copy.getComponent<SiPart>()->anchor.tryGet(), &copy.child(0).child(0));
}

TEST_F(InstantiateTest, DeadReferencesCopyAsNone) {
    // The copy is made one frame after the destroy, when the references to Garage held by the
    // template are already dead.
    world.destroy(*outside);
    world.frame(1.f / 60);
    GameObject& copy = hp::instantiate(*car);
    auto* cCar = copy.getComponent<SiPart>();
    ASSERT_EQ(cCar->list.size(), 3u);
    // The slot stays, so the list still has 3 entries, but it holds an empty reference and not one
    // to an object that is gone.
    EXPECT_TRUE(cCar->list[1].empty());
    EXPECT_TRUE(cCar->more[0].target.empty());
}

}  // namespace
