// Window input: SDL events into the engine's named Input and the UI's pointer events.
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <vector>

#include "engine/core/world.hpp"
#include "engine/platform/application.hpp"
#include "engine/platform/input.hpp"
#include "engine/reflect/registry.hpp"
#include "engine/render/window_input.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/controls.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/ui_focus.hpp"
#include "tests/render/demo_scene.hpp"

namespace hp {
namespace {

// Feeds hand-built SDL events straight to the window input and checks what reaches the world: held
// state and clicks on a UI button, named keys, axes and the Jump button. The fixture gives each
// test its own world, input and single button, and the button's click calls this probe by its
// registered name, so a count means the whole route from event to operation worked. Keys and
// pointer act as soon as the event is handled, while axes are read only after updateAxes; stepping
// the world or ending the input frame separates one press from the next.
class RenderClickProbe : public Component {
  public:
    int clicks = 0;
    void Clicked() { ++clicks; }
};
// The button in SetUp refers to the operation by this string, so the two names have to stay the
// same.
HP_REGISTER(RenderClickProbe).op("Clicked", &RenderClickProbe::Clicked);

// Only the type and the key symbol are set, so these tests exercise the path that goes by symbol
// and not by scancode.
SDL_Event keyEvent(SDL_Keycode k, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.sym = k;
    return e;
}

SDL_Event mouseEvent(Uint32 type, float x, float y) {
    SDL_Event e{};
    e.type = type;
    // SDL_Event is a union, so the member written must match the type: in a motion event the
    // button byte would land in the motion's button-state field.
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = static_cast<Sint32>(x);
        e.motion.y = static_cast<Sint32>(y);
    } else {
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = static_cast<Sint32>(x);
        e.button.y = static_cast<Sint32>(y);
    }
    return e;
}

struct WindowInputTest : ::testing::Test {
    World world;
    // Declared after the world because it is bound to it: members are built in this order and
    // destroyed in reverse.
    WindowInput input{world};
    // The world owns the probe; this reference holds as long as its object is not destroyed.
    RenderClickProbe& probe = world.createObject("Probe").addComponent<RenderClickProbe>();
    Button* button = nullptr;

    void SetUp() override {
        world.screen().setSize(1280, 720);
        GameObject& canvas = world.createObject("Canvas");
        canvas.addComponent<Canvas>();
        // On the 1280 × 720 screen the button covers x 100 to 300 and y 100 to 200, which the
        // pointer positions in the tests rely on.
        GameObject& b = demo::uiNode(world, canvas, "Pedal", Anchor::topLeft, {100, 100, 200, 100});
        demo::uiImage(b, {1, 1, 1, 1});
        button = &b.addComponent<Button>();
        button->onClick = {CallSpec{Ref<Object>(&probe), "Clicked", nullptr}};
    }
};

TEST_F(WindowInputTest, MousePressOnAButtonRunsItsOperationUnlessDisabled) {
    struct Case {
        const char* what;
        bool interactable;
        float x, y;
        int clicks;
    };
    // The point (200, 150) is the button's middle; (400, 150) is on the same row but 100 pixels
    // past its right edge.
    const std::vector<Case> cases = {
        {"at the centre", true, 200, 150, 1},
        {"disabled", false, 200, 150, 0},
        {"beside it", true, 400, 150, 0},
    };
    for (const Case& c : cases) {
        // One fixture serves all the cases, so without the reset the disabled case would still see
        // the first case's click.
        probe.clicks = 0;
        button->interactable = c.interactable;
        // Press and release are handled with no frame between them, so the click has to run during
        // event handling itself.
        input.handle(mouseEvent(SDL_MOUSEBUTTONDOWN, c.x, c.y));
        input.handle(mouseEvent(SDL_MOUSEBUTTONUP, c.x, c.y));
        EXPECT_EQ(probe.clicks, c.clicks) << c.what;
    }
}

TEST_F(WindowInputTest, HeldPedalStaysPressedUntilReleasedAndWindowCoordinatesAreScaled) {
    // Two GL pixels per window coordinate: the button covers pixels 200..600 × 200..400, and
    // window point (150, 110) is pixel (300, 220), inside it.
    world.screen().setSize(2560, 1440);
    // Unscaled, the press at (150, 110) would fall left of and above the button, so it only hits
    // if the ratio is applied.
    input.setPixelRatio(2);
    input.handle(mouseEvent(SDL_MOUSEBUTTONDOWN, 150, 110));
    EXPECT_TRUE(button->pressed()) << "window coordinates were not scaled to pixels";
    world.frame(0.1f);
    // Scaled, this is pixel (310, 224), still inside the button.
    input.handle(mouseEvent(SDL_MOUSEMOTION, 155, 112));
    EXPECT_TRUE(button->pressed()) << "a held pedal is let go by moving the thumb";
    input.handle(mouseEvent(SDL_MOUSEBUTTONUP, 155, 112));
    EXPECT_FALSE(button->pressed());
    EXPECT_EQ(probe.clicks, 1);
}

TEST_F(WindowInputTest, LosingFocusLetsGoOfKeysAndPedalsWithoutClicking) {
    input.handle(mouseEvent(SDL_MOUSEBUTTONDOWN, 200, 150));
    input.handle(keyEvent(SDLK_UP, true));
    input.updateAxes();
    // Both must be held first, or the checks after the release would pass without proving
    // anything.
    ASSERT_TRUE(button->pressed());
    ASSERT_EQ(world.input().getAxis("Vertical"), 1.f);
    // No mouse-up is sent: the pedal is let go here without the click that a release over the
    // button would give.
    input.releaseAll();
    input.updateAxes();
    EXPECT_FALSE(button->pressed());
    EXPECT_EQ(probe.clicks, 0);
    EXPECT_FALSE(world.input().getKey("up"));
    EXPECT_EQ(world.input().getAxis("Vertical"), 0.f);
}

TEST_F(WindowInputTest, KeysBecomeNamedKeysAxesAndButtons) {
    struct Case {
        SDL_Keycode key;
        const char* name;
        const char* axis;  // null: none
        float value;
    };
    // Arrows and letters share the two axes: left and down give -1, right and up give 1.
    const std::vector<Case> cases = {
        {SDLK_LEFT, "left", "Horizontal", -1},
        {SDLK_a, "a", "Horizontal", -1},
        {SDLK_RIGHT, "right", "Horizontal", 1},
        {SDLK_d, "d", "Horizontal", 1},
        {SDLK_UP, "up", "Vertical", 1},
        {SDLK_w, "w", "Vertical", 1},
        {SDLK_DOWN, "down", "Vertical", -1},
        {SDLK_s, "s", "Vertical", -1},
        {SDLK_LSHIFT, "left shift", nullptr, 0},
        {SDLK_RSHIFT, "right shift", nullptr, 0},
        {SDLK_PAGEUP, "page up", nullptr, 0},
        {SDLK_PAGEDOWN, "page down", nullptr, 0},
        {SDLK_g, "g", nullptr, 0},
        {SDLK_e, "e", nullptr, 0},
        {SDLK_c, "c", nullptr, 0},
        {SDLK_r, "r", nullptr, 0},
        {SDLK_ESCAPE, "escape", nullptr, 0},
    };
    Input& in = world.input();
    for (const Case& c : cases) {
        input.handle(keyEvent(c.key, true));
        input.updateAxes();
        EXPECT_TRUE(in.getKey(c.name)) << c.name;
        EXPECT_TRUE(in.getKeyDown(c.name)) << c.name;
        if (c.axis) {
            EXPECT_EQ(in.getAxis(c.axis), c.value) << c.name;
        }
        // The key checks above come before this step, while the press is still new; the release
        // then falls in a later frame.
        world.frame(0.016f);
        input.handle(keyEvent(c.key, false));
        input.updateAxes();
        EXPECT_FALSE(in.getKey(c.name)) << c.name;
        if (c.axis) {
            EXPECT_EQ(in.getAxis(c.axis), 0.f) << c.name;
        }
        world.frame(0.016f);
    }
    // Space is the "Jump" button too; opposite keys cancel out.
    input.handle(keyEvent(SDLK_SPACE, true));
    // Buttons follow the event directly, so no updateAxes is needed before this check.
    EXPECT_TRUE(in.getButtonDown("Jump"));
    EXPECT_TRUE(in.getKey("space"));
    input.handle(keyEvent(SDLK_SPACE, false));
    EXPECT_FALSE(in.getButton("Jump"));
    input.handle(keyEvent(SDLK_LEFT, true));
    input.handle(keyEvent(SDLK_d, true));
    input.updateAxes();
    // The left arrow gives -1 and D gives 1, so the sum is 0 even across the two key sets.
    EXPECT_EQ(in.getAxis("Horizontal"), 0.f);
}

// The driver bot in the window feeds the axes too: the keys take them back only by moving.
TEST_F(WindowInputTest, AnAxisSetElsewhereStandsUntilAKeyMoves) {
    Input& in = world.input();
    in.setAxis("Vertical", 0.6f);
    in.setAxis("Horizontal", -0.3f);
    // No key has moved yet, so this update must leave both outside values alone.
    input.updateAxes();
    EXPECT_EQ(in.getAxis("Vertical"), 0.6f);
    EXPECT_EQ(in.getAxis("Horizontal"), -0.3f);
    input.handle(keyEvent(SDLK_UP, true));
    input.updateAxes();
    EXPECT_EQ(in.getAxis("Vertical"), 1.f);
    input.handle(keyEvent(SDLK_UP, false));
    input.updateAxes();
    // Releasing the key leaves 0; the earlier 0.6 does not come back. Horizontal keeps -0.3, since
    // taking over is decided for each axis separately.
    EXPECT_EQ(in.getAxis("Vertical"), 0.f);
    EXPECT_EQ(in.getAxis("Horizontal"), -0.3f);
}

// Bound keys drive instead of WASD and Space; the arrows keep driving; the pad's X presses the
// camera's key.
TEST_F(WindowInputTest, BoundKeysReplaceTheDefaultDrivingKeys) {
    Input& in = world.input();
    in.setKeyBindings({{"throttle", "i"},
                       {"brake", "k"},
                       {"left", "j"},
                       {"right", "l"},
                       {"handbrake", "h"},
                       {"camera", "v"}});
    const struct {
        SDL_Keycode key;
        const char* axis;  // null: the Jump button
        float value;
    } cases[] = {
        {SDLK_i, "Vertical", 1},   {SDLK_k, "Vertical", -1},  {SDLK_j, "Horizontal", -1},
        {SDLK_l, "Horizontal", 1}, {SDLK_UP, "Vertical", 1},  {SDLK_LEFT, "Horizontal", -1},
        {SDLK_w, "Vertical", 0},   {SDLK_a, "Horizontal", 0}, {SDLK_h, nullptr, 1},
        {SDLK_SPACE, nullptr, 0},
    };
    // W, A and Space expect 0 because their actions are bound elsewhere, while the arrows still
    // expect full deflection.
    for (const auto& c : cases) {
        SCOPED_TRACE(SDL_GetKeyName(c.key));
        input.handle(keyEvent(c.key, true));
        input.updateAxes();
        if (c.axis)
            EXPECT_EQ(in.getAxis(c.axis), c.value);
        else
            EXPECT_EQ(in.getButton("Jump"), c.value != 0);
        input.handle(keyEvent(c.key, false));
        input.updateAxes();
        // Everything is checked at rest after each release, so a stuck key cannot pass for the
        // next case's result.
        EXPECT_EQ(in.getAxis("Vertical"), 0.f);
        EXPECT_EQ(in.getAxis("Horizontal"), 0.f);
        EXPECT_FALSE(in.getButton("Jump"));
        world.frame(0.016f);
    }
    SDL_Event x{};
    x.type = SDL_CONTROLLERBUTTONDOWN;
    x.cbutton.button = SDL_CONTROLLER_BUTTON_X;
    input.handle(x);
    // The pad button gives V, the bound camera key, and not C, so it follows the binding.
    EXPECT_TRUE(in.getKeyDown("v"));
    EXPECT_FALSE(in.getKey("c"));
}

}  // namespace
}  // namespace hp

namespace hp {
namespace {

// No pad is opened or attached; the event alone carries the button.
SDL_Event padEvent(Uint8 button, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
    e.cbutton.button = button;
    return e;
}

// A gamepad alone works the menus: the d-pad gives the arrow keys, A Enter and B Escape, and
// the focus presses the button it is on.
TEST_F(WindowInputTest, GamepadGivesTheMenuKeysAndPressesTheFocusedButton) {
    const struct {
        Uint8 button;
        const char* key;
    } cases[] = {
        {SDL_CONTROLLER_BUTTON_DPAD_UP, "up"},     {SDL_CONTROLLER_BUTTON_DPAD_DOWN, "down"},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, "left"}, {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, "right"},
        {SDL_CONTROLLER_BUTTON_A, "return"},       {SDL_CONTROLLER_BUTTON_B, "escape"}};
    Input& in = world.input();
    for (const auto& c : cases) {
        input.handle(padEvent(c.button, true));
        EXPECT_TRUE(in.getKeyDown(c.key)) << c.key;
        input.handle(padEvent(c.button, false));
        EXPECT_FALSE(in.getKey(c.key)) << c.key;
        // Ends the input's frame without stepping the world, so these presses do not work the menu
        // and the click count stays at 0 for the part below.
        in.endFrame();
    }
    UiFocus::of(world);
    // Down puts the focus on the only button, then A presses it. The world steps while each key is
    // held and again after its release, since the focus acts in the world's frame.
    for (Uint8 b : {Uint8(SDL_CONTROLLER_BUTTON_DPAD_DOWN), Uint8(SDL_CONTROLLER_BUTTON_A)}) {
        input.handle(padEvent(b, true));
        world.frame(0.016f);
        input.handle(padEvent(b, false));
        world.frame(0.016f);
    }
    // Exactly one: moving the focus does not click, and A counts once over its press and release.
    EXPECT_EQ(probe.clicks, 1);
}

}  // namespace
}  // namespace hp
