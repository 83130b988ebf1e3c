// Game foundation: the mode table against the scene catalogue and the keys, the orbit camera,
// the delivered-vehicle counter.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>

#include "engine/core/world.hpp"
#include "engine/physics/collider.hpp"
#include "engine/reflect/registry.hpp"
#include "game/foundation/camrotate.hpp"
#include "game/foundation/mode_binding.hpp"
#include "game/foundation/modes.hpp"
#include "game/foundation/progress_keys.hpp"
#include "game/foundation/scene_names.hpp"
#include "game/foundation/static_variable.hpp"

namespace hp::game {
namespace {

TEST(ModeTable, EveryModeHasItsOwnSceneAndKeysFromTheCatalogue) {
    // A set drops duplicates, so its size equals the number of distinct keys; two constants with
    // the same text would make it smaller.
    std::set<std::string_view> keys(std::begin(keys::all), std::end(keys::all));
    EXPECT_EQ(keys.size(), 15u) << "fifteen distinct keys";
    // Shared by all modes and by scenes and keys alike: insert() reports false for a text already
    // present, so one mode reusing another's key fails here.
    std::set<std::string_view> seen;
    for (const ModeInfo& m : modeTable) {
        SCOPED_TRACE(m.scene);
        EXPECT_EQ(modeByNumber(m.number()), &m);
        EXPECT_EQ(modeOfScene(m.scene), &m);
        EXPECT_NE(std::find(scenes::buildList.begin(), scenes::buildList.end(), m.scene),
                  scenes::buildList.end());
        EXPECT_TRUE(keys.count(m.selectedLevelKey) && keys.count(m.unlockedKey));
        EXPECT_TRUE(seen.insert(m.scene).second && seen.insert(m.selectedLevelKey).second &&
                    seen.insert(m.unlockedKey).second);
    }
    // 0 and 6 lie just outside the valid numbers. A number read from a damaged store must give
    // null instead of an index past the table.
    for (int32_t tampered : {0, 6, -1, 1 << 30}) EXPECT_EQ(modeByNumber(tampered), nullptr);
    // The selection scene belongs to no mode, so callers have to expect null for scenes that are
    // not levels.
    EXPECT_EQ(modeOfScene(scenes::G160_Selection), nullptr);
    EXPECT_EQ(scenes::buildList[1], "M160_Menu");
}

// Scenes bind to these names: each must be a registered class with a current instance, and
// every setup controller keeps the operations scenes and delayed calls use.
TEST(ModeBinding, EveryModeNamesRegisteredClassesWithTheirOperations) {
    const Registry& reg = Registry::global();
    for (const ModeInfo& m : modeTable) {
        const ModeClassNames& names = classNamesOf(m.mode);
        SCOPED_TRACE(names.setup);
        EXPECT_EQ(names.mode, m.mode);
        // Fatal on purpose, since the lines below dereference what find() returns for these names.
        for (std::string_view cls : {names.ui, names.setup, names.timer})
            ASSERT_NE(reg.find(cls), nullptr) << cls;
        EXPECT_TRUE(reg.find(names.ui)->hasInstance());
        EXPECT_TRUE(reg.find(names.setup)->hasInstance());
        const ClassInfo& setup = *reg.find(names.setup);
        for (std::string_view op : {"VehicleSelection", "LevelCheckForRotation"})
            EXPECT_NE(setup.op(op), nullptr) << op;
        for (std::string_view field : {"vehicles", "Levels", "CarController", "CarCamera"})
            EXPECT_NE(setup.field(field), nullptr) << field;
        EXPECT_NE(reg.find(names.ui)->field("PausePannel"), nullptr);
        EXPECT_NE(reg.find(names.timer)->field("timeToCompleteLevels"), nullptr);
    }
}

TEST(OrbitCamera, LooksAtItsTargetAndCirclesIt) {
    World world;
    GameObject& target = world.createObject("Car");
    target.transform().setLocalPosition(Vec3(3, 0, 4));
    GameObject& cam = world.createObject("Cam");
    cam.transform().setLocalPosition(Vec3(3, 2, -6));
    auto& orbit = cam.addComponent<camrotate>();
    orbit.Target = Ref<GameObject>(target);
    orbit.speed = 3;
    // The starting offset is 2 up and 10 back, so its length is √104, about 10.2. The orbit must
    // keep both this distance and the height.
    const float radius = glm::length(Vec3(0, 2, -10));
    for (int i = 0; i < 60; ++i) world.frame(1.f / 60);

    const Vec3 toTarget =
        glm::normalize(target.transform().position() - cam.transform().position());
    // The last frame moved the camera after turning it, so it looks a step behind.
    EXPECT_GT(glm::dot(cam.transform().forward(), toTarget), 0.999f);
    const Vec3 offset = cam.transform().position() - target.transform().position();
    EXPECT_NEAR(glm::length(offset), radius, 0.05f);
    EXPECT_NEAR(offset.y, 2, 1e-3) << "circles in the horizontal plane";
    // 3 units along the circle in one second.
    const float swept =
        std::acos(glm::dot(glm::normalize(offset), glm::normalize(Vec3(0, 2, -10))));
    // Sixty frames make one second, so speed 3 gives an arc of 3 units. The angle between the
    // first and last offsets, about 0.294, times the radius 10.2 gives that length back.
    EXPECT_NEAR(swept * radius, 3, 0.05f);

    world.time().timeScale = 0;
    const Vec3 frozen = cam.transform().position();
    world.frame(1.f / 60);
    EXPECT_EQ(cam.transform().position(), frozen);
}

// Headless, the orbit moves its camera only while a collider sits on it or below it; that is
// looked up again whenever the camera's objects or components change.
TEST(OrbitCamera, HeadlessMovesOnlyWithAColliderBelowWhateverChanges) {
    World world;
    // Without a picture only physics could notice the camera move, so the orbit does its work just
    // when a collider would be carried along.
    world.setDrawsPicture(false);
    GameObject& target = world.createObject("Car");
    GameObject& cam = world.createObject("Cam");
    cam.transform().setLocalPosition(Vec3(0, 2, -6));
    auto& orbit = cam.addComponent<camrotate>();
    orbit.Target = Ref<GameObject>(target);
    orbit.speed = 3;
    // Puts a level between the camera and the collider moved in later, so the search has to reach
    // deeper than direct children.
    GameObject& arm = world.createObject("Arm", &cam);
    GameObject& elsewhere = world.createObject("Elsewhere");
    GameObject& bumper = world.createObject("Bumper", &elsewhere);
    bumper.addComponent<BoxCollider>();

    struct Step {
        const char* change;
        std::function<void()> apply;
        bool moves;
    };
    Collider* own = nullptr;
    // The steps build on each other and must stay in this order: each one changes the objects left
    // by the last, and own is null until the fourth step adds the collider.
    const Step steps[] = {
        {"nothing below collides", [] {}, false},
        {"a collider moved in below", [&] { bumper.setParent(&arm); }, true},
        {"it is moved out again", [&] { bumper.setParent(&elsewhere); }, false},
        {"a collider added on the camera", [&] { own = &cam.addComponent<SphereCollider>(); },
         true},
        {"a disabled one still counts", [&] { own->setEnabled(false); }, true},
        {"it is destroyed", [&] { world.destroy(*own); }, false},
        {"an inactive child with one",
         [&] {
             GameObject& off = world.createObject("Off", &arm);
             off.setActive(false);
             off.addComponent<BoxCollider>();
         },
         true},
        {"that child destroyed", [&] { world.destroy(*arm.find("Off")); }, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.change);
        s.apply();
        world.frame(1.f / 60);  // destroys land at the end of this frame
        const Vec3 before = cam.transform().position();
        // Only this second frame is measured. The one before lets a destroyed collider really go,
        // and its movement is left out of the comparison.
        world.frame(1.f / 60);
        EXPECT_EQ(cam.transform().position() != before, s.moves);
        EXPECT_EQ(orbit.collides(), s.moves);
    }
}

TEST(DeliveredVehicleCounter, IsOneValueForTheWholeProcess) {
    // The counter is static and may hold a value from an earlier test in the same process, so it
    // is cleared at the start and again at the end.
    StaticVariable::count = 0;
    World world;
    GameObject& holder = world.createObject("Counter");
    auto& c = holder.addComponent<StaticVariable>();
    const FieldInfo* field = Registry::global().find("StaticVariable")->field("count");
    ASSERT_NE(field, nullptr);
    // The write goes through one component's reflected field but lands in the static counter. That
    // is why the value is still 2 after the component's object has been destroyed.
    EXPECT_EQ(field->set(c, Value(int32_t{2})), "");
    EXPECT_EQ(StaticVariable::count, 2);
    world.destroy(holder);
    world.frame(1.f / 60);
    EXPECT_EQ(StaticVariable::count, 2) << "it outlives every scene";
    StaticVariable::count = 0;
}

}  // namespace
}  // namespace hp::game
