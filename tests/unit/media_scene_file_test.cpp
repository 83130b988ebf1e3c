// Media components as scene files declare them: the documented shapes load and behave.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/world.hpp"
#include "engine/media/animator.hpp"
#include "engine/media/audio.hpp"
#include "engine/media/mesh.hpp"
#include "engine/scene/scene_file.hpp"
#include "tests/unit/scene_test_util.hpp"

namespace hp {
namespace {

// Loads a scene from JSON text, plays it and writes it out again, checking that assets named by
// "$name" references drive live objects. The text is read into the active scene, then
// activateScene starts the components: the animator takes its default state and the audio source
// plays. Setting the "slide" bool makes the controller change state, and the states' tracks turn
// the child called Arm. The last part loads the written text into a second World and expects the
// same text back.
TEST(MediaSceneFile, BarrierFromAFileOpensOnItsParameter) {
    const char* text = R"({"name": "Yard",
      "assets": {
        "armUp": {"type": "AnimatorTrack", "target": "Arm", "property": "rotation", "value": [0, 0, 85]},
        "armDown": {"type": "AnimatorTrack", "target": "Arm", "property": "rotation", "value": [0, 0, 0]},
        "open": {"type": "AnimatorState", "state": "open", "duration": 1, "tracks": ["$armUp"]},
        "closed": {"type": "AnimatorState", "state": "closed", "duration": 1, "tracks": ["$armDown"]},
        "toOpen": {"type": "AnimatorTransition", "to": "open", "parameter": "slide", "condition": "true"},
        "toShut": {"type": "AnimatorTransition", "to": "closed", "parameter": "slide", "condition": "false"},
        "barrier": {"type": "AnimatorController", "defaultState": "closed",
                    "states": ["$closed", "$open"], "transitions": ["$toOpen", "$toShut"]},
        "beep": {"type": "AudioClip", "kind": "chime", "frequency": 880, "duration": 0.5},
        "ribbon": {"type": "Mesh", "positions": [[0, 0, 0], [1, 0, 0], [0, 0, 1]], "indices": [0, 1, 2],
                   "colors": [[1, 1, 1, 0.5], [1, 1, 1, 0.5], [1, 1, 1, 0]]}},
      "objects": [
        {"name": "Barrier", "components": [{"type": "Animator", "controller": "$barrier"},
                                           {"type": "AudioSource", "clip": "$beep", "volume": 0.5}],
         "children": [{"name": "Arm", "rotation": [0, 0, 30]}]}]})";
    World world;
    SceneLoadResult r = readSceneText(world, world.activeScene(), text, "yard.scene.json");
    ASSERT_TRUE(r.ok) << test::problemText(r.problems);
    world.activateScene(world.activeScene());

    GameObject* barrier = world.find("/Barrier");
    ASSERT_NE(barrier, nullptr);
    Transform& arm = barrier->child(0).transform();
    auto* anim = barrier->getComponent<Animator>();
    EXPECT_EQ(anim->currentState(), "closed");
    // The file gives the arm z 30, but the default state's track has already set it to 0 before
    // the first frame.
    EXPECT_NEAR(arm.localEulerAngles().z, 0, 1e-3);
    auto* beep = barrier->getComponent<AudioSource>();
    EXPECT_TRUE(beep->isPlaying()) << "play on awake";
    EXPECT_EQ(beep->volume(), 0.5f);

    anim->setBool("slide", true);
    for (int i = 0; i < 30; ++i) world.frame(1 / 60.f);
    // 30 frames of 1/60 s are half of the 1 s move from 0 to 85, hence 42.5.
    EXPECT_NEAR(arm.localEulerAngles().z, 42.5f, 0.1f);
    EXPECT_FALSE(beep->isPlaying()) << "the 0.5 s clip is over";
    for (int i = 0; i < 40; ++i) world.frame(1 / 60.f);
    // 70 frames in all, about 1.17 s: the move is over and the arm holds its end value.
    EXPECT_NEAR(arm.localEulerAngles().z, 85, 1e-2);

    auto* ribbon = dynamic_cast<Mesh*>(world.activeScene().asset("ribbon"));
    ASSERT_NE(ribbon, nullptr);
    EXPECT_EQ(ribbon->indices().size(), 3u);
    EXPECT_EQ(ribbon->colors()[2].a, 0.f);

    // Every registered field reads back what it writes.
    std::string written = writeScene(world.activeScene());
    World again;
    SceneLoadResult back = readSceneText(again, again.activeScene(), written, "again.scene.json");
    ASSERT_TRUE(back.ok) << test::problemText(back.problems) << written;
    // Comparing two written texts avoids any dependence on the layout of the hand-written one.
    EXPECT_EQ(writeScene(again.activeScene()), written);
}

}  // namespace
}  // namespace hp
