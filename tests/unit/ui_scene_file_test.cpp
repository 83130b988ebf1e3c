// The UI as scene files declare it: the documented shapes load and behave.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/log.hpp"
#include "engine/core/world.hpp"
#include "engine/scene/scene_file.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/controls.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/text.hpp"
#include "engine/ui/ui_events.hpp"
#include "tests/unit/scene_test_util.hpp"

namespace hp {
namespace {

// Loads small UI trees from JSON text and checks that the live objects match what the text
// declares. One test reads a menu, activates the scene and runs a frame, then clicks a button
// whose handlers swap two objects. It then checks the panel that the click switched on, and writes
// the scene out to read it into a second world. The other test loads names the loader must refuse
// and counts the problems. The order matters: the panel starts inactive, so the click comes before
// the slider checks.
TEST(UiSceneFile, PauseMenuFromAFileClicksThroughTheHitPath) {
    const char* text = R"({"name": "Menu",
      "assets": {"gauge": {"type": "Sprite", "file": "ui/gauge.png"}},
      "objects": [
        {"id": "ui", "name": "Canvas", "components": [{"type": "Canvas", "sortOrder": 1}],
         "children": [
           {"id": "pause", "name": "Pause",
            "components": [{"type": "RectTransform", "anchor": "top-right", "rect": [-90, 10, 80, 80]},
                           {"type": "Image", "color": [1, 1, 1, 0.5]},
                           {"type": "Button", "onClick": [{"target": "@panel", "op": "SetActive", "arg": true},
                                                          {"target": "@pause", "op": "SetActive", "arg": false}]}]},
           {"id": "panel", "name": "Panel", "active": false,
            "components": [{"type": "RectTransform", "anchor": "stretch", "rect": [0, 0, 0, 0]},
                           {"type": "Image", "sprite": "$gauge", "fillMethod": "radial360", "fillAmount": 0.4}],
            "children": [
              {"name": "Title", "components": [
                 {"type": "RectTransform", "anchor": "top", "rect": [-200, 20, 400, 60]},
                 {"type": "Text", "text": "Paused <size=40>!</size>", "fontSize": 30,
                  "alignment": "middle-center"}]},
              {"name": "Volume", "components": [
                 {"type": "RectTransform", "anchor": "center", "rect": [-100, -10, 200, 20]},
                 {"type": "Slider", "value": 0.75, "fillImage": "@fill:Image"}]},
              {"id": "fill", "name": "Fill", "components": [{"type": "Image", "fillMethod": "horizontal"}]}]}]}]})";
    World world;
    SceneLoadResult r = readSceneText(world, world.activeScene(), text, "menu.scene.json");
    ASSERT_TRUE(r.ok) << test::problemText(r.problems);
    world.activateScene(world.activeScene());
    world.frame(1 / 60.f);

    GameObject* pause = world.find("/Canvas/Pause");
    // The panel is still inactive here, so the lookup has to reach inactive objects too.
    GameObject* panel = world.find("/Canvas/Panel");
    ASSERT_TRUE(pause && panel);
    // The rect is an offset from the anchored corner: x -90 lands at 1190, which puts the right
    // edge at 1280, and y 10 counts down from the top.
    EXPECT_EQ(pause->getComponent<RectTransform>()->screenRect(), (Rect{1190, 10, 80, 80}));
    std::string error;
    // Both handlers run on this one click, and the button's second handler switches off its own
    // object.
    ASSERT_TRUE(UiEvents::of(world).clickObject(*pause, error)) << error;
    EXPECT_TRUE(panel->activeSelf());
    EXPECT_FALSE(pause->activeSelf());

    auto* image = panel->getComponent<Image>();
    EXPECT_EQ(image->fillAmount(), 0.4f);
    EXPECT_EQ(image->sprite->file, "ui/gauge.png");
    auto* title = world.find("/Canvas/Panel/Title")->getComponent<Text>();
    // The untagged part takes the component's fontSize of 30 and keeps its trailing space; only
    // the tagged mark gets 40.
    EXPECT_EQ(title->runs(), (std::vector<TextRun>{{"Paused ", 30}, {"!", 40}}));
    EXPECT_EQ(title->alignment, TextAlignment::middleCenter);
    auto* slider = world.find("/Canvas/Panel/Volume")->getComponent<Slider>();
    EXPECT_EQ(slider->value(), 0.75f);
    // Fill declares no fillAmount, so 0.75 can only come from the slider. Its reference points to
    // an object that appears later in the text, so references must resolve whatever the order.
    EXPECT_EQ(world.find("/Canvas/Panel/Fill")->getComponent<Image>()->fillAmount(), 0.75f)
        << "the fill follows the value once the slider is enabled";

    // Every registered field reads back what it writes.
    std::string written = writeScene(world.activeScene());
    World again;
    SceneLoadResult back = readSceneText(again, again.activeScene(), written, "again.scene.json");
    ASSERT_TRUE(back.ok) << test::problemText(back.problems) << written;
    // The text holds the state after the click, with the panel on and the button off. A
    // non-default field that was written but not read back would make the second text differ.
    EXPECT_EQ(writeScene(again.activeScene()), written);
}

TEST(UiSceneFile, BadEnumNamesAreSceneProblems) {
    const char* text = R"({"name": "Bad", "objects": [{"name": "Canvas", "components": [
        {"type": "RectTransform", "anchor": "middle"}, {"type": "Image", "fillMethod": "radial"}]}]})";
    World world;
    SceneLoadResult r = readSceneText(world, world.activeScene(), text, "bad.scene.json");
    EXPECT_FALSE(r.ok);
    // Each bad name is reported by itself: reading goes on after the anchor "middle" and still
    // reports the fill method "radial".
    EXPECT_EQ(r.problems.size(), 2u) << test::problemText(r.problems);
}

}  // namespace
}  // namespace hp
