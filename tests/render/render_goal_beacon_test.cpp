// The goal beacon on the generated car-parking scene: in a level whose bay is hidden behind
// walls from the start, the beacon's column still shows above it on the first frame. Skips
// without a GL 3.3 context.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/core/world.hpp"
#include "engine/media/camera.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/platform/application.hpp"
#include "engine/render/game_view.hpp"
#include "engine/render/scene_renderer.hpp"
#include "engine/render/window.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/store/store.hpp"
#include "engine/vehicle/follow_camera.hpp"
#include "game/foundation/modes.hpp"
#include "tests/render/hidden_window.hpp"

namespace hp {
namespace {

// Walks through the car-parking levels, loading each into a fresh World, and looks for one where a
// ray from the camera to the bay is blocked while a point high on the beacon falls inside the
// picture. There it draws the same moment with and without the beacon and compares the pixel at
// that point. Two such levels are enough to stop the search, and finding none fails the test. The
// window and view are shared by the suite and outlive the worlds.
constexpr int kW = 640, kH = 360;

class BeaconShot : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        window_ = test::openHiddenWindow(kW, kH);
        if (window_) view_ = std::make_unique<GameView>(*window_, ViewConfig{{}, 0});
    }
    static void TearDownTestSuite() {
        // The view refers to the window, so it is released first.
        view_.reset();
        window_.reset();
    }
    void SetUp() override {
        if (!window_ || !view_->ready()) GTEST_SKIP() << "no OpenGL 3.3 context offscreen";
    }
    static std::unique_ptr<Window> window_;
    static std::unique_ptr<GameView> view_;
};
std::unique_ptr<Window> BeaconShot::window_;
std::unique_ptr<GameView> BeaconShot::view_;

TEST_F(BeaconShot, BeaconShowsAboveABayHiddenFromTheStart) {
    const game::ModeInfo& info = game::modeInfo(game::Mode::carParking);
    int checked = 0;
    for (int level = 0; level < info.levelCount && checked < 2; ++level) {
        World world;
        PlayerStore store = PlayerStore::memory();
        world.setStore(&store);
        world.screen().setSize(kW, kH);
        store.setInt(std::string(info.selectedLevelKey), level);
        ASSERT_TRUE(
            SceneManager::of(world).setBuildList(std::string(HP_BUILT_SCENES) + "/scenes.json"));
        ASSERT_TRUE(SceneManager::of(world).loadSceneNow(std::string(info.scene)));
        world.frame(1.f / 60);
        GameObject* beacon =
            world.find("/Levels/Level " + std::to_string(level + 1) + "/Goal Beacon");
        ASSERT_NE(beacon, nullptr) << "level " << level + 1;
        Camera* cam = Camera::active(world);
        ASSERT_NE(cam, nullptr);
        const Vec3 eye = cam->transform().position();
        const Vec3 bay = beacon->transform().position() + Vec3(0, 0.3f, 0);
        const Vec3 high = beacon->transform().position() + Vec3(0, 7, 0);
        // A level whose bay the walls hide, with the beacon's middle on the screen.
        RaycastHit hit;
        const Vec3 toBay = bay - eye;
        const bool hidden =
            PhysicsWorld::of(world).raycast(eye, toBay, hit, glm::length(toBay) - 0.5f,
                                            kDefaultRaycastLayers, QueryTriggers::ignore);
        // The column is what is looked at: the HUD's buttons would cover parts of it.
        if (GameObject* hud = world.find("/Canvas")) hud->setActive(false);
        view_->render(world);
        glm::vec4 c = view_->scene().viewProjection() * glm::vec4(high, 1);
        if (!hidden || c.w <= 0) continue;
        const int x = static_cast<int>((c.x / c.w * 0.5f + 0.5f) * kW);
        const int y = static_cast<int>((0.5f - c.y / c.w * 0.5f) * kH);
        if (x < 4 || x >= kW - 4 || y < 4 || y >= kH - 4) continue;
        SCOPED_TRACE(testing::Message() << "level " << level + 1 << " at pixel " << x << ", " << y);
        ++checked;
        const Pixels with = view_->capture();
        beacon->setActive(false);
        view_->render(world);
        const Pixels without = view_->capture();
        const uint8_t* a = with.at(x, y);
        const uint8_t* b = without.at(x, y);
        // The column tints what is behind it green.
        EXPECT_GT(a[1] - b[1], 8) << "green " << int(a[1]) << " against " << int(b[1]);
        EXPECT_GT(a[1] - a[0], b[1] - b[0] + 8);
    }
    EXPECT_GE(checked, 1) << "no level hides its bay from the start with the beacon in view";
}

}  // namespace
}  // namespace hp
