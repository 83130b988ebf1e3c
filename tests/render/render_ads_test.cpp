// Ads in the window, offscreen: a banner keeps off the driving controls, a full-screen ad covers
// the game and freezes it, and Escape, the pad's B button and the close button end it. Skips
// when no GL 3.3 context can be made.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <filesystem>
#include <memory>

#include "engine/core/world.hpp"
#include "engine/media/audio.hpp"
#include "engine/platform/application.hpp"
#include "engine/render/ad_overlay.hpp"
#include "engine/render/game_view.hpp"
#include "engine/render/window.hpp"
#include "engine/sdk/ads/ad_layout.hpp"
#include "engine/sdk/ads/ad_network.hpp"
#include "engine/sdk/ads/ad_views.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/controls.hpp"
#include "engine/ui/image.hpp"
#include "engine/vehicle/car_input.hpp"
#include "tests/render/demo_scene.hpp"
#include "tests/render/hidden_window.hpp"

namespace hp {
namespace {

// Steps a World in fixed sixtieths of a second and reads back the pixels GameView draws, to check
// that what the ad network reports agrees with what is on screen. The window and view are shared
// by the whole suite, while each test gets a fresh World and the AdNetwork that goes with it. A
// test builds its scene or ad, steps frames until the ad is up, draws, then compares pixels and
// layout rectangles. One size serves the window, the world's screen and the layout calls, so their
// coordinates can be compared directly.
constexpr int kW = 640, kH = 360;

// The house-ad pictures the build draws, beside the scenes.
std::filesystem::path builtAssets() {
    // The error_code overload reports failure without throwing, and the result is then an empty
    // path. Otherwise the path climbs three levels from the executable: /b/x/y/test gives
    // /b/assets.
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : exe.parent_path().parent_path().parent_path() / "assets";
}

// Makes a key press that the test hands straight to the overlay, without going through SDL's event
// queue.
SDL_Event key(SDL_Keycode k) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = k;
    return e;
}

class AdsOffscreen : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        window_ = test::openHiddenWindow(kW, kH);
        // No window means no view either, so a non-null window_ implies a non-null view_.
        if (window_) view_ = std::make_unique<GameView>(*window_, ViewConfig{{builtAssets()}, 0});
    }
    static void TearDownTestSuite() {
        // The view was built on *window_, so it must go first.
        view_.reset();
        window_.reset();
    }
    void SetUp() override {
        // The order matters: view_ may only be dereferenced once window_ is known to exist.
        if (!window_ || !view_->ready()) GTEST_SKIP() << "no OpenGL 3.3 context offscreen";
        world.screen().setSize(kW, kH);
        world.application().setReachabilityOverride(Reachability::viaLocalArea);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) world.frame(1 / 60.f);
    }
    Pixels draw() {
        view_->render(world);
        return view_->capture();
    }
    // A plain mean of the three channels scaled to 0..1, without weighting: 204, 204, 204 gives
    // 0.8.
    static float luminance(const Pixels& p, int x, int y) {
        const uint8_t* c = p.at(x, y);
        return (c[0] + c[1] + c[2]) / (3 * 255.f);
    }

    World world;
    // Initialised from world, so it must stay declared after it.
    ads::AdNetwork& net = ads::AdNetwork::of(world);
    static inline std::unique_ptr<Window> window_;
    static inline std::unique_ptr<GameView> view_;
};

TEST_F(AdsOffscreen, BottomBannerMovesAboveTheDrivingControls) {
    GameObject& canvas = world.createObject("Canvas");
    canvas.addComponent<Canvas>();
    GameObject& controls = demo::uiNode(world, canvas, "Controls", Anchor::stretch, {0, 0, 0, 0});
    controls.addComponent<CarInputButtons>();
    // In canvas units from the bottom edge, the pedal's top is 160 up and, being 140 high, its
    // lower edge is 20 up.
    GameObject& pedal =
        demo::uiNode(world, controls, "Brake", Anchor::bottom, {-200, -160, 400, 140});
    pedal.addComponent<Image>().color = {1, 0, 0, 1};
    pedal.addComponent<Button>();
    auto banner = ads::BannerView::create(world, "house-test/banner", ads::AdSize::smartBanner(),
                                          ads::AdPosition::bottom);
    banner->loadAd({});
    frames(60);
    ASSERT_TRUE(banner->isVisible());
    Pixels p = draw();
    // The pedal is still red where it is; the banner sits just above it.
    const uint8_t* mid = p.at(kW / 2, kH - 35);
    // The sample at y = 325 lies on the pedal for any canvas scale from about 0.22 to 1.75. Strong
    // red with little green rules out a banner drawn over it.
    EXPECT_GT(mid[0], 200);
    EXPECT_LT(mid[1], 60);
    const float scale = Canvas::scaleFactor(world.screen());
    const float pedalTop = kH - 160 * scale;
    // Five pixels above the pedal, where a banner resting on it must have drawn something. The
    // background near the top is the reference, and the channel differences are summed.
    const uint8_t* above = p.at(kW / 2, static_cast<int>(pedalTop - 5));
    const uint8_t* empty = p.at(kW / 2, 5);  // nothing drawn at the top
    EXPECT_GT(std::abs(above[0] - empty[0]) + std::abs(above[1] - empty[1]) +
                  std::abs(above[2] - empty[2]),
              30)
        << "the banner should be drawn just above the pedal";
    // Repeats the placement with the pedal's band given as an obstacle across the full width. The
    // banner's lower edge must then meet the pedal's top exactly, with no gap or overlap.
    const ads::AdRect placed =
        ads::placeAd(banner->size(), banner->position(), kW, kH, scale,
                     std::vector<ads::AdRect>{{0, pedalTop, float(kW), 140 * scale}});
    EXPECT_FLOAT_EQ(placed.bottom(), pedalTop);
}

TEST_F(AdsOffscreen, FullScreenAdCoversAndFreezesUntilClosedByEscapePadOrTheCloseButton) {
    auto ad = ads::InterstitialAd::create(world, "house-test/interstitial");
    world.setWaitsForBackgroundWork(false);  // as in the window: no closing by itself
    struct Way {
        const char* name;
        SDL_Event event;
        bool closes;
    };
    SDL_Event padB{}, click{}, miss{};
    padB.type = SDL_CONTROLLERBUTTONDOWN;
    padB.cbutton.button = SDL_CONTROLLER_BUTTON_B;
    const ads::AdRect close = ads::closeButtonRect(kW, kH, Canvas::scaleFactor(world.screen()));
    click.type = SDL_MOUSEBUTTONDOWN;
    click.button.x = static_cast<Sint32>(close.x + close.width / 2);
    click.button.y = static_cast<Sint32>(close.y + close.height / 2);
    // Copying keeps the event type; only the position moves, to the middle of the screen at 320,
    // 180.
    miss = click;
    miss.button.x = kW / 2;
    miss.button.y = kH / 2;
    const Way ways[] = {{"click beside", miss, false},
                        {"escape", key(SDLK_ESCAPE), true},
                        {"pad B", padB, true},
                        {"close button", click, true}};
    for (const Way& w : ways) {
        SCOPED_TRACE(w.name);
        ad->loadAd({});
        // Loading runs in the background here, so real time has to pass as well as frames: up to
        // 200 waits of 5 ms, about a second, before the assertion below gives up.
        for (int i = 0; i < 200 && !ad->isLoaded(); ++i) {
            SDL_Delay(5);
            frames(1);
        }
        ASSERT_TRUE(ad->isLoaded());
        ad->show();
        ASSERT_TRUE(net.fullScreenShowing());
        EXPECT_EQ(world.time().scale(), 0);
        EXPECT_TRUE(AudioListener::pause(world));
        Pixels p = draw();
        // Sampled at the middle of the button's width but only 15 percent down from its top edge.
        EXPECT_GT(luminance(p, static_cast<int>(close.x + close.width / 2),
                            static_cast<int>(close.y + close.height * 0.15f)),
                  0.8f);  // the close button
        // The click beside the button must count as handled too, even though it closes nothing;
        // otherwise it would reach the game under the ad.
        EXPECT_TRUE(view_->ads().handleEvent(w.event, world, 1));
        EXPECT_EQ(net.fullScreenShowing(), !w.closes);
        // The missed click leaves the ad up, so it is closed directly. Every round then ends with
        // time and sound running again, ready for the next load.
        if (!w.closes) net.closeFullScreen();
        EXPECT_EQ(world.time().scale(), 1);
        EXPECT_FALSE(AudioListener::pause(world));
    }
    // With nothing on screen the overlay lets every event through to the game.
    EXPECT_FALSE(view_->ads().handleEvent(key(SDLK_ESCAPE), world, 1));
}

}  // namespace
}  // namespace hp
