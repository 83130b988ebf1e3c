// The world reuses the memory of destroyed objects: what lands in it must be a new object in
// every way, and references to the old one must stay dead.
#include <gtest/gtest.h>

#include "engine/core/world.hpp"

namespace hp {
namespace {

class Marker : public Component {};

TEST(ObjectMemory, AnObjectInReusedMemoryIsNewAndOldReferencesStayDead) {
    World world;
    GameObject& old = world.createObject("old");
    old.setTag("Player");
    old.setLayer(5);
    old.setActive(false);
    old.transform().setLocalPosition({1, 2, 3});
    old.addComponent<Marker>();
    world.createObject("child", &old);
    const void* oldAddress = &old;
    Ref<GameObject> oldRef(old);
    Ref<Marker> oldMarker(old.getComponent<Marker>());

    world.destroy(old);
    world.frame(0.02f);
    ASSERT_FALSE(oldRef.alive());

    // The child went with its parent, so either of them may give its memory to these.
    GameObject& a = world.createObject("a");
    GameObject& b = world.createObject("b");
    EXPECT_TRUE(&a == oldAddress || &b == oldAddress) << "destroyed memory is not reused";
    for (GameObject* o : {&a, &b}) {
        SCOPED_TRACE(o->name());
        EXPECT_EQ(o->tag(), "Untagged");
        EXPECT_EQ(o->layer(), 0);
        EXPECT_TRUE(o->activeSelf());
        EXPECT_EQ(o->transform().position(), Vec3(0, 0, 0));
        EXPECT_EQ(o->childCount(), 0u);
        EXPECT_TRUE(o->components().empty());
        EXPECT_EQ(Ref<GameObject>(o).get(), o);
    }
    EXPECT_FALSE(oldRef.alive());
    EXPECT_FALSE(oldMarker.alive());
    EXPECT_THROW(oldRef.get(), SceneError);
}

TEST(ObjectMemory, SceneChangesAndWorldEndFreeEveryObjectOnce) {
    // Run under the address sanitizer this catches a double free or a use of spare memory.
    World world;
    for (int level = 0; level < 3; ++level) {
        Scene& scene = world.replaceActiveScene("level", level);
        for (int i = 0; i < 50; ++i) {
            GameObject& root = world.createObject("root", nullptr, &scene);
            world.createObject("leaf", &root).addComponent<Marker>();
        }
        world.activateScene(scene);
        world.frame(0.02f);
        ASSERT_EQ(scene.roots().size(), 50u);
        EXPECT_EQ(scene.roots()[49]->child(0).name(), "leaf");
    }
    GameObject& kept = world.createObject("kept");
    world.keepAlive(kept);
    world.replaceActiveScene("last", 3);
    EXPECT_EQ(world.find("kept"), &kept);
}

}  // namespace
}  // namespace hp
