// Keyboard and gamepad focus: which buttons it visits, where the arrows send it, Enter and
// Escape.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/world.hpp"
#include "engine/platform/input.hpp"
#include "engine/reflect/registry.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/controls.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/ui_focus.hpp"

namespace hp {
namespace {

class FocusProbe : public Component {
  public:
    std::vector<std::string> pressed;
    void Press(std::string what) { pressed.push_back(std::move(what)); }
};

HP_REGISTER(FocusProbe).op("Press", &FocusProbe::Press);

// A 3 x 2 grid of buttons "a".."f" (a b c on top), a Back button marked cancel, and a panel
// that can cover the bottom row.
struct FocusTest : ::testing::Test {
    World world;
    UiFocus& focus = UiFocus::of(world);
    GameObject& canvas = world.createObject("Canvas");
    FocusProbe& probe = world.createObject("Probe").addComponent<FocusProbe>();

    GameObject& element(GameObject& parent, const std::string& name, std::vector<float> r) {
        GameObject& o = world.createObject(name, &parent);
        auto& rt = o.addComponent<RectTransform>();
        rt.anchor = Anchor::topLeft;
        rt.setRect(std::move(r));
        o.addComponent<Image>();
        return o;
    }
    Button& button(GameObject& parent, const std::string& name, std::vector<float> r) {
        auto& b = element(parent, name, std::move(r)).addComponent<Button>();
        b.onClick.push_back(CallSpec{Ref<Object>(&probe), "Press", std::make_shared<Value>(name)});
        return b;
    }
    void SetUp() override {
        canvas.addComponent<Canvas>();
        const char* names = "abcdef";
        for (int i = 0; i < 6; ++i)
            button(canvas, std::string(1, names[i]),
                   {100.f + (i % 3) * 300, 100.f + (i / 3) * 300, 200, 150});
        button(canvas, "back", {20, 600, 150, 80}).gameObject().addComponent<CancelButton>();
    }
    std::string focused() {
        Button* b = focus.focused();
        return b ? b->gameObject().name() : "";
    }
    void key(const char* name) {
        world.input().pressKey(name);
        world.frame(1.f / 60);
    }
};

TEST_F(FocusTest, ArrowsMoveToTheNearestButtonThatWay) {
    EXPECT_EQ(focused(), "");
    key("down");  // the first press only picks the first button
    EXPECT_EQ(focused(), "a");
    const struct {
        const char* key;
        const char* lands;
    } steps[] = {{"right", "b"}, {"right", "c"}, {"right", "c"}, {"down", "f"},
                 {"left", "e"},  {"up", "b"},    {"left", "a"},  {"down", "d"}};
    for (const auto& s : steps) {
        key(s.key);
        EXPECT_EQ(focused(), s.lands) << s.key;
    }
    key("return");
    EXPECT_EQ(probe.pressed, std::vector<std::string>{"d"});
}

TEST_F(FocusTest, CoveredLockedAndOptedOutButtonsAreSkipped) {
    world.find("/Canvas/b")->getComponent<Button>()->interactable = false;
    world.find("/Canvas/c")->addComponent<NoNavigation>();
    // A panel over the bottom row, drawn after it.
    element(canvas, "panel", {80, 380, 900, 200});
    key("down");
    key("right");
    EXPECT_EQ(focused(), "a");
    key("down");
    EXPECT_EQ(focused(), "back");
    // A focused button that gets covered loses the focus: Enter presses nothing.
    world.find("/Canvas/back")->setActive(false);
    key("return");
    EXPECT_TRUE(probe.pressed.empty());
}

TEST_F(FocusTest, EscapePressesTheTopmostShowingCancelButton) {
    key("escape");
    EXPECT_EQ(probe.pressed, std::vector<std::string>{"back"});
    // A dialog on top with its own cancel button wins; the covered one is not pressed.
    GameObject& dialog = element(canvas, "dialog", {0, 0, 1280, 720});
    button(dialog, "no", {500, 300, 200, 80}).gameObject().addComponent<CancelButton>();
    key("escape");
    EXPECT_EQ(probe.pressed, (std::vector<std::string>{"back", "no"}));
    dialog.setActive(false);
    world.find("/Canvas/back")->getComponent<Button>()->interactable = false;
    key("escape");
    EXPECT_EQ(probe.pressed.size(), 2u);
}

TEST_F(FocusTest, APageThatOpensStartsOnItsFirstFocusButton) {
    key("down");
    EXPECT_EQ(focused(), "a");
    // A dialog opens over everything: its NO, not its first button YES, takes the focus.
    GameObject& dialog = element(canvas, "dialog", {0, 0, 1280, 720});
    button(dialog, "yes", {300, 300, 200, 80});
    button(dialog, "no", {700, 300, 200, 80}).gameObject().addComponent<FirstFocus>();
    world.frame(1.f / 60);
    EXPECT_EQ(focused(), "no");
    key("return");
    EXPECT_EQ(probe.pressed, std::vector<std::string>{"no"});
    // Without a FirstFocus showing, the first button it is.
    dialog.setActive(false);
    world.find("/Canvas/a")->setActive(false);
    world.frame(1.f / 60);
    EXPECT_EQ(focused(), "b");
}

}  // namespace
}  // namespace hp
