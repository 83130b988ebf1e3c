// UI pointer events: hit testing, clicks running bindings, held buttons, sliders.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/core/world.hpp"
#include "engine/reflect/registry.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/controls.hpp"
#include "engine/ui/gui_labels.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/text.hpp"
#include "engine/ui/ui_events.hpp"

namespace hp {
namespace {

// Records the operations bindings call on it.
class UiProbe : public Component {
  public:
    // Calls are kept in the order they ran. Tests compare the whole list, so a missing, repeated
    // or reordered call fails them too.
    std::vector<std::string> calls;
    void Hit() { calls.push_back("hit"); }
    void Take(int32_t n) { calls.push_back(fmt::format("take {}", n)); }
    // The text holds the shortest form of the float, so 0.25f is logged as "level 0.25" and 1.f as
    // "level 1".
    void Level(float v) { calls.push_back(fmt::format("level {}", v)); }
    void Boom() { throw SceneError("boom"); }
};
// Bindings name their operation by string, so an operation has to be registered here before a test
// can bind to it. "Nope" must stay unregistered, because the failing-binding test relies on it.
HP_REGISTER(UiProbe)
    .op("Hit", &UiProbe::Hit)
    .op("Take", &UiProbe::Take)
    .op("Level", &UiProbe::Level)
    .op("Boom", &UiProbe::Boom);

// Builds one entry for onClick, onDown, onUp or onValueChanged. A null arg means the binding
// brings no argument of its own: fine for Hit, an error for SetActive, and for a slider the place
// where its current value goes.
CallSpec binding(Object& target, std::string op, std::shared_ptr<Value> arg = nullptr) {
    return CallSpec{Ref<Object>(&target), std::move(op), std::move(arg)};
}

// World comes first because the members below it are initialised from it, in declaration order.
// Each test gets a new world, so sibling indices and recorded calls start from zero.
struct UiEventsTest : ::testing::Test {
    World world;
    UiEvents& ui = UiEvents::of(world);
    GameObject& canvas = world.createObject("Canvas");
    UiProbe& probe = world.createObject("Probe").addComponent<UiProbe>();

    void SetUp() override { canvas.addComponent<Canvas>(); }

    // With the default topLeft anchor, r is x, y, width, height from the parent's top left corner.
    // The tests here keep the 1280×720 screen, so these units are also pixels. Elements created
    // later under the same parent are drawn over earlier ones.
    GameObject& element(GameObject& parent, const char* name, std::vector<float> r,
                        Anchor a = Anchor::topLeft) {
        GameObject& o = world.createObject(name, &parent);
        auto& rt = o.addComponent<RectTransform>();
        rt.anchor = a;
        rt.setRect(std::move(r));
        return o;
    }
    Image& image(GameObject& parent, const char* name, std::vector<float> r) {
        return element(parent, name, std::move(r)).addComponent<Image>();
    }
    // The Image gives the hit test something to find; the Button makes it a control. The click
    // binding carries the button's sibling index, so the log tells which button ran: the first
    // child of the canvas logs "take 0", the second "take 1".
    Button& button(GameObject& parent, const char* name, std::vector<float> r) {
        GameObject& o = element(parent, name, std::move(r));
        o.addComponent<Image>();
        auto& b = o.addComponent<Button>();
        // The index is read once, at creation. Adding an element before a button in a test
        // therefore changes the number expected from it.
        b.onClick.push_back(
            binding(probe, "Take", std::make_shared<Value>(int32_t(o.siblingIndex()))));
        return b;
    }
    // A miss becomes the word "nothing", so hits and misses can be compared the same way and a
    // failure prints a readable path.
    std::string hitPath(float x, float y) {
        GameObject* o = ui.hitTest(x, y);
        return o ? o->path() : "nothing";
    }
};

TEST_F(UiEventsTest, TopmostRaycastTargetWins) {
    image(canvas, "Back", {0, 0, 1280, 720});
    image(canvas, "Left", {0, 0, 400, 400});
    image(canvas, "Over", {200, 200, 400, 400});
    // From here on each element lies over the earlier ones but must not catch the pointer, each
    // for a different reason: text only, raycastTarget off, component disabled, object inactive,
    // parent inactive.
    element(canvas, "Label", {0, 0, 1280, 720}).addComponent<Text>().text = "no hits";
    image(canvas, "Ghost", {0, 0, 1280, 720}).raycastTarget = false;
    image(canvas, "Off", {0, 0, 1280, 720}).setEnabled(false);
    image(canvas, "Gone", {0, 0, 1280, 720}).gameObject().setActive(false);
    GameObject& panel = element(canvas, "Panel", {0, 0, 1280, 720});
    image(panel, "Inner", {1000, 0, 100, 100});
    panel.setActive(false);

    // This point is inside Back and Left, but Over only starts at 200. At 300, 300 all three
    // overlap and the last one wins.
    EXPECT_EQ(hitPath(100, 100), "/Canvas/Left");
    EXPECT_EQ(hitPath(300, 300), "/Canvas/Over") << "later sibling is drawn on top";
    // Inner spans 1000 to 1100 across and 0 to 100 down, so it would be hit here if only its own
    // active flag counted.
    EXPECT_EQ(hitPath(1050, 50), "/Canvas/Back") << "inactive parent hides its children";
    EXPECT_EQ(hitPath(1279, 719), "/Canvas/Back");
    EXPECT_EQ(hitPath(1280, 100), "nothing") << "right edge is outside";
    EXPECT_EQ(hitPath(-1, 100), "nothing");
}

TEST_F(UiEventsTest, CanvasSortOrderBeatsHierarchyOrder) {
    image(canvas, "Base", {0, 0, 100, 100});
    GameObject& popup = world.createObject("Popup");
    // Popup is created after Canvas, so by hierarchy alone it would be on top. The negative order
    // has to push it below.
    popup.addComponent<Canvas>().sortOrder = -1;
    image(popup, "Under", {0, 0, 100, 100});
    GameObject& overlay = world.createObject("Overlay");
    overlay.addComponent<Canvas>().sortOrder = 2;
    image(overlay, "Top", {0, 0, 50, 50});
    // All three images contain 10, 10. At 70, 70 the 50 unit wide Top is out of the way, which
    // leaves Base against Under.
    EXPECT_EQ(hitPath(10, 10), "/Overlay/Top");
    EXPECT_EQ(hitPath(70, 70), "/Canvas/Base") << "sort order -1 is below 0";
    overlay.getComponent<Canvas>()->setEnabled(false);
    EXPECT_EQ(hitPath(10, 10), "/Canvas/Base") << "a disabled canvas is not hit";
}

TEST_F(UiEventsTest, ClickGoesToTheButtonUnderThePointer) {
    image(canvas, "Back", {0, 0, 1280, 720});
    Button& a = button(canvas, "A", {100, 100, 100, 50});
    // Child rects are relative to the parent, so the icon covers 110 to 130 on both axes. It has
    // no Button of its own: the click at 115, 115 lands on it and has to find the control further
    // up the hierarchy.
    image(a.gameObject(), "Icon", {10, 10, 20, 20});
    button(canvas, "B", {300, 100, 100, 50});

    EXPECT_TRUE(ui.click(150, 125));
    EXPECT_TRUE(ui.click(115, 115)) << "an icon inside the button presses the button";
    EXPECT_TRUE(ui.click(350, 125));
    EXPECT_FALSE(ui.click(600, 600)) << "background image: no control";
    // Back takes sibling index 0, so A logs 1 and B logs 2. The click on the background adds
    // nothing.
    EXPECT_EQ(probe.calls, (std::vector<std::string>{"take 1", "take 1", "take 2"}));
}

TEST_F(UiEventsTest, NonInteractableButtonBlocksWhatIsBehindIt) {
    button(canvas, "Under", {100, 100, 200, 200});
    // Lid covers only the top left quarter of Under, which leaves 250, 250 free for the later
    // click.
    Button& lid = button(canvas, "Lid", {100, 100, 100, 100});
    lid.interactable = false;
    EXPECT_FALSE(ui.click(150, 150));
    EXPECT_EQ(hitPath(150, 150), "/Canvas/Lid");
    EXPECT_TRUE(probe.calls.empty());
    EXPECT_FALSE(lid.pressed());

    // Only the covered part is blocked; a disabled Button component does not block at all.
    EXPECT_TRUE(ui.click(250, 250));
    // The Image goes off along with the Button, so the hit test finds nothing of Lid at 150, 150
    // and reaches Under.
    lid.setEnabled(false);
    lid.gameObject().getComponent<Image>()->setEnabled(false);
    EXPECT_TRUE(ui.click(150, 150));
    // Both entries come from Under, whose index is 0. Lid would have logged "take 1".
    EXPECT_EQ(probe.calls, (std::vector<std::string>{"take 0", "take 0"}));
}

TEST_F(UiEventsTest, ClickRunsBindingsInOrderThroughTheRegistry) {
    // Panel starts active and Menu inactive, the reverse of what the bindings set, so neither
    // final check can pass unless its binding ran.
    GameObject& panel = element(canvas, "Panel", {0, 0, 10, 10});
    GameObject& menu = element(canvas, "Menu", {0, 0, 10, 10});
    menu.setActive(false);
    Button& b = button(canvas, "Go", {500, 500, 100, 100});
    // Assigning the list replaces the Take binding that button() added.
    b.onClick = {binding(probe, "Hit"), binding(panel, "SetActive", std::make_shared<Value>(false)),
                 binding(menu, "SetActive", std::make_shared<Value>(true)),
                 // A GameObject target finds the first component with the operation.
                 binding(probe.gameObject(), "Take", std::make_shared<Value>(int32_t(7)))};
    EXPECT_TRUE(ui.click(550, 550));
    EXPECT_EQ(probe.calls, (std::vector<std::string>{"hit", "take 7"}));
    EXPECT_FALSE(panel.activeSelf());
    EXPECT_TRUE(menu.activeSelf());
}

TEST_F(UiEventsTest, FailingBindingIsReportedAndTheNextOneStillRuns) {
    GameObject& doomed = world.createObject("Doomed");
    UiProbe& gone = doomed.addComponent<UiProbe>();
    struct Case {
        const char* what;
        CallSpec binding;
        const char* logged;
    };
    // The bindings are built while Doomed is still alive, so the "dead target" case holds a
    // reference that was valid when made and loses its object afterwards.
    const std::vector<Case> cases = {
        {"missing op", binding(probe, "Nope"), "no operation 'Nope'"},
        {"missing op on an object", binding(probe.gameObject(), "Nope"), "operation 'Nope'"},
        {"dead target", binding(gone, "Hit"), "binding target is missing"},
        {"wrong argument", binding(probe, "Take", std::make_shared<Value>("x")), "wrong argument"},
        {"SetActive without a bool", binding(probe.gameObject(), "SetActive"), "SetActive needs"},
        {"op throws", binding(probe, "Boom"), "boom"},
    };
    // The zero-length frame follows the destroy so that the object is gone before the first click,
    // without any game time passing.
    world.destroy(doomed);
    world.frame(0);
    Button& b = button(canvas, "Go", {0, 0, 100, 100});
    for (const Case& c : cases) {
        probe.calls.clear();
        // The failing binding comes first. Hit can only be logged if the click carries on after
        // the failure, which includes the exception thrown by Boom.
        b.onClick = {c.binding, binding(probe, "Hit")};
        // The count runs on over all cases, so each one is checked as a difference of exactly one.
        size_t errorsBefore = world.errorCount();
        // A new capture for each case keeps a message logged by an earlier one from satisfying
        // this check.
        log::Capture capture;
        ui.click(50, 50);
        EXPECT_EQ(world.errorCount(), errorsBefore + 1) << c.what;
        EXPECT_TRUE(capture.contains("/Canvas/Go")) << c.what << ": the report names the button";
        EXPECT_TRUE(capture.contains(c.logged)) << c.what;
        EXPECT_EQ(probe.calls, std::vector<std::string>{"hit"}) << c.what;
    }
}

TEST_F(UiEventsTest, HeldButtonStaysPressedUntilReleasedAnywhere) {
    Button& pedal = button(canvas, "Pedal", {0, 0, 100, 100});
    pedal.onClick = {binding(probe, "Hit")};
    pedal.onDown = {binding(probe, "Take", std::make_shared<Value>(int32_t(1)))};
    pedal.onUp = {binding(probe, "Take", std::make_shared<Value>(int32_t(0)))};
    Button& steer = button(canvas, "Steer", {200, 0, 100, 100});

    // The last argument is the pointer id. Each pointer holds its own control, which is what lets
    // two fingers keep two buttons down.
    EXPECT_EQ(ui.pointerDown(50, 50, 1), &pedal);
    EXPECT_TRUE(pedal.pressed());
    world.frame(1 / 60.f);
    ui.pointerMove(600, 600, 1);
    EXPECT_TRUE(pedal.pressed()) << "dragging off keeps it held";
    ui.pointerDown(250, 50, 2);  // a second finger on another button
    EXPECT_TRUE(steer.pressed());
    // Release runs onUp wherever the pointer is; onClick also needs the release to be over the
    // button. So the log gains "take 0" but no "hit".
    EXPECT_FALSE(ui.pointerUp(600, 600, 1)) << "released elsewhere: no click";
    EXPECT_FALSE(pedal.pressed());
    EXPECT_TRUE(steer.pressed());
    EXPECT_EQ(probe.calls, (std::vector<std::string>{"take 1", "take 0"}));

    probe.calls.clear();
    ui.pointerDown(50, 50, 1);
    EXPECT_TRUE(ui.pointerUp(60, 60, 1));
    // A release over the button runs onUp before onClick.
    EXPECT_EQ(probe.calls, (std::vector<std::string>{"take 1", "take 0", "hit"}));

    // Hiding a held button drops the press; the later release does nothing.
    probe.calls.clear();
    ui.pointerDown(50, 50, 1);
    pedal.gameObject().setActive(false);
    EXPECT_FALSE(pedal.pressed());
    // The button is showing again before the release, so the release lands on a visible button and
    // still must not click, because the press ended when it was hidden.
    pedal.gameObject().setActive(true);
    EXPECT_FALSE(ui.pointerUp(50, 50, 1));
    EXPECT_FALSE(pedal.pressed());
    // Hiding clears the pressed state without running onUp, so "take 0" is absent.
    EXPECT_EQ(probe.calls, std::vector<std::string>{"take 1"});
}

TEST_F(UiEventsTest, ClickObjectUsesTheSameHitPath) {
    Button& b = button(canvas, "Pause", {1100, 20, 80, 80});
    std::string error;
    // 1100 + 80 / 2 = 1140 and 20 + 80 / 2 = 60.
    EXPECT_EQ(UiEvents::centerOf(*b.getComponent<RectTransform>()), Vec2(1140, 60));
    EXPECT_TRUE(ui.clickObject(b.gameObject(), error)) << error;
    EXPECT_EQ(probe.calls, std::vector<std::string>{"take 0"});

    // Covered by a panel: the panel takes the click, as it would from a mouse.
    image(canvas, "Cover", {1000, 0, 280, 200});
    log::Capture capture;
    // The result is true although Pause was not reached: the click was delivered at its centre,
    // and the log says what took it. False is kept for objects that cannot be clicked at all, with
    // the reason in error.
    EXPECT_TRUE(ui.clickObject(b.gameObject(), error)) << error;
    EXPECT_TRUE(capture.contains("lands on /Canvas/Cover"));
    EXPECT_EQ(probe.calls.size(), 1u);

    b.gameObject().setActive(false);
    EXPECT_FALSE(ui.clickObject(b.gameObject(), error));
    EXPECT_NE(error.find("/Canvas/Pause is not active"), std::string::npos) << error;
    EXPECT_FALSE(ui.clickObject(probe.gameObject(), error));
    EXPECT_NE(error.find("no RectTransform"), std::string::npos) << error;
}

struct ClampCase {
    float in, want;
};

TEST_F(UiEventsTest, FillAmountAndSliderValuesAreClamped) {
    const float inf = std::numeric_limits<float>::infinity();
    // Infinities clamp to the nearer end and NaN becomes 0, so no setter leaves a value outside 0
    // to 1.
    const std::vector<ClampCase> cases = {{0.25f, 0.25f}, {0, 0},   {1, 1},    {-0.2f, 0},
                                          {1.7f, 1},      {inf, 1}, {-inf, 0}, {NAN, 0}};
    Image& fill = image(canvas, "Fill", {0, 0, 10, 10});
    GameObject& so = element(canvas, "Slider", {100, 100, 200, 20});
    Slider& slider = so.addComponent<Slider>();
    slider.fillImage = Ref<Image>(fill);
    Scrollbar& bar = element(canvas, "Bar", {0, 0, 10, 10}).addComponent<Scrollbar>();
    for (const ClampCase& c : cases) {
        fill.setFillAmount(c.in);
        EXPECT_EQ(fill.fillAmount(), c.want) << "fillAmount " << c.in;
        slider.setValue(c.in);
        EXPECT_EQ(slider.value(), c.want) << "slider " << c.in;
        EXPECT_EQ(fill.fillAmount(), c.want) << "slider fill follows " << c.in;
        bar.setValue(c.in);
        bar.setSize(c.in);
        EXPECT_EQ(bar.value(), c.want) << "scrollbar " << c.in;
        EXPECT_EQ(bar.size(), c.want) << "scrollbar size " << c.in;
    }
    // Through the registry as scene data sets it; NaN is refused there.
    const FieldInfo* f = Registry::global().find("Image")->field("fillAmount");
    // An empty result means the value was accepted. 3 is accepted and clamped to 1, while NaN
    // gives an error text here, unlike the direct setter, which turns it into 0.
    EXPECT_TRUE(f->set(fill, Value(3.f)).empty());
    EXPECT_EQ(fill.fillAmount(), 1.f);
    EXPECT_FALSE(f->set(fill, Value(NAN)).empty());
}

TEST_F(UiEventsTest, SliderFollowsThePointerAndPassesItsValue) {
    GameObject& so = element(canvas, "Volume", {100, 100, 200, 20});
    Slider& slider = so.addComponent<Slider>();
    // The binding has no argument, so Level receives the slider's new value.
    slider.onValueChanged = {binding(probe, "Level")};
    ui.pointerDown(150, 110);
    // The slider spans 100 to 300 across, so 150 gives (150 - 100) / 200 = 0.25.
    EXPECT_FLOAT_EQ(slider.value(), 0.25f);
    // This point is outside the slider on both axes, but the held pointer still drives it: (400 -
    // 100) / 200 = 1.5, clamped to 1.
    ui.pointerMove(400, 300);
    EXPECT_FLOAT_EQ(slider.value(), 1.f) << "dragging past the end clamps";
    ui.pointerUp(400, 300);
    // Moves the value off 1 without a call, so the next line sets a value that is already there.
    // The release above adds no call either.
    slider.setValueWithoutNotify(0.5f);
    slider.setValue(0.5f);  // unchanged: no call
    EXPECT_EQ(probe.calls, (std::vector<std::string>{"level 0.25", "level 1"}));
}

// Draws one label per frame while enabled.
class LabelMaker : public Component {
  public:
    // The label has to be issued again each frame to stay on screen; it is not an object in the
    // scene.
    void onGUI() override { GuiLabels::label(world(), {10, 20, 200, 30}, "Speed 42", 18); }
};

TEST_F(UiEventsTest, LabelsAreKeptForTheLatestFrameOnly) {
    auto& maker = world.createObject("Hud").addComponent<LabelMaker>();
    world.frame(1 / 60.f);
    world.frame(1 / 60.f);
    auto labels = GuiLabels::of(world).labels();
    ASSERT_EQ(labels.size(), 1u) << "the previous frame's label is replaced";
    EXPECT_EQ(labels[0].text, "Speed 42");
    EXPECT_EQ(labels[0].fontSize, 18);
    maker.setEnabled(false);
    // No label is issued in this frame, and the old one must still go.
    world.frame(1 / 60.f);
    EXPECT_TRUE(GuiLabels::of(world).labels().empty());
}

}  // namespace
}  // namespace hp
