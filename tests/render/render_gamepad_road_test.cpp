// A gamepad alone plays the game through SDL's own device and event queue: a virtual pad
// attached while the game runs is opened by the window input, its d-pad, A and B work the menu
// focus from the consent page to a car-parking level and back to the main menu, and its stick
// steers.
#include <gtest/gtest.h>

#include <SDL.h>

#include <filesystem>
#include <string>

#include "engine/core/world.hpp"
#include "engine/platform/application.hpp"
#include "engine/platform/input.hpp"
#include "engine/render/window_input.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/store/store.hpp"
#include "engine/ui/ui_focus.hpp"

namespace hp {
namespace {

struct VirtualPadRoad : ::testing::Test {
    PlayerStore store = PlayerStore::memory();
    World world;
    WindowInput input{world};
    SDL_Joystick* joy = nullptr;
    int device = -1;

    void SetUp() override {
        world.setStore(&store);
        world.setWaitsForBackgroundWork(true);
        world.screen().setSize(1280, 720);
        world.application().setStreamingAssetsPath(HP_TEST_ASSET_DIR "/streaming");
        ASSERT_TRUE(SceneManager::of(world).setBuildList(std::filesystem::path(HP_BUILT_SCENES) /
                                                         "scenes.json"));
        UiFocus::of(world);
        SDL_VirtualJoystickDesc desc;
        SDL_zero(desc);
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = "virtual pad";
        device = SDL_JoystickAttachVirtualEx(&desc);
        if (device < 0) GTEST_SKIP() << "no virtual joystick: " << SDL_GetError();
        joy = SDL_JoystickOpen(device);
        ASSERT_NE(joy, nullptr) << SDL_GetError();
    }
    void TearDown() override {
        if (joy) SDL_JoystickClose(joy);
        if (device >= 0) SDL_JoystickDetachVirtual(device);
    }

    // Frames as the window runs them: SDL's events into the input, then the world's step.
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            SDL_Event e;
            while (SDL_PollEvent(&e)) input.handle(e);
            input.updateAxes();
            world.frame(1.f / 60);
        }
    }
    void seconds(float s) { frames(static_cast<int>(s * 60)); }
    // Frames until the named scene is running, at most `s` seconds: a full-screen ad that
    // opens on the way holds the game clock for as long as it is up.
    void until(const std::string& name, float s) {
        for (int i = 0; i < static_cast<int>(s * 60) && scene() != name; ++i) frames(1);
    }
    void press(SDL_GameControllerButton b) {
        SDL_JoystickSetVirtualButton(joy, b, 1);
        frames(1);
        SDL_JoystickSetVirtualButton(joy, b, 0);
        frames(1);
    }
    std::string scene() { return world.activeScene().name(); }
};

TEST_F(VirtualPadRoad, FromConsentToALevelAndBack) {
    ASSERT_TRUE(SceneManager::of(world).loadSceneNow(0));
    frames(3);
    // Consent: down to the box, A ticks it, down to NO THANKS, right to OK, A confirms.
    press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    press(SDL_CONTROLLER_BUTTON_A);
    press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    press(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    press(SDL_CONTROLLER_BUTTON_A);
    EXPECT_EQ(store.getInt("ConsentAd", 0), 1) << "the pad did not reach the consent page";
    until("M160_Menu", 10.f);
    ASSERT_EQ(scene(), "M160_Menu");
    press(SDL_CONTROLLER_BUTTON_A);  // PLAY
    seconds(10.3f);
    ASSERT_EQ(scene(), "G160_Selection");
    press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);  // car parking
    press(SDL_CONTROLLER_BUTTON_A);
    press(SDL_CONTROLLER_BUTTON_A);  // level 1
    EXPECT_EQ(store.getInt("SelectedLevelIndexParking", -1), 0);
    seconds(10.2f);
    ASSERT_EQ(scene(), "G160_Parking");
    // The stick steers; B pauses, and home from the pause panel is two down.
    SDL_JoystickSetVirtualAxis(joy, SDL_CONTROLLER_AXIS_LEFTX, 32767);
    frames(2);
    EXPECT_FLOAT_EQ(world.input().getAxis("Horizontal"), 1.f);
    SDL_JoystickSetVirtualAxis(joy, SDL_CONTROLLER_AXIS_LEFTX, 0);
    frames(2);
    press(SDL_CONTROLLER_BUTTON_B);
    EXPECT_EQ(world.time().timeScale, 0.f);
    press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    press(SDL_CONTROLLER_BUTTON_A);
    frames(2);
    ASSERT_EQ(scene(), "G160_Selection");
    press(SDL_CONTROLLER_BUTTON_B);
    frames(2);
    EXPECT_EQ(scene(), "M160_Menu");
}

}  // namespace
}  // namespace hp
