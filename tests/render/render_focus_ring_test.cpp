// The keyboard focus ring as drawn on the built scenes: it reads on the consent page's white
// card as well as on the main menu's dark exit dialog. Skips without a GL 3.3 context.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "engine/core/world.hpp"
#include "engine/platform/application.hpp"
#include "engine/render/game_view.hpp"
#include "engine/render/window.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/store/store.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/controls.hpp"
#include "engine/ui/ui_focus.hpp"
#include "tests/render/hidden_window.hpp"

namespace hp {
namespace {

constexpr int kW = 1280, kH = 720;

struct RingSeen {
    int darkest = 255;  // the lowest brightness across the ring's band
    bool amber = false;
};

// The band left of the focused button, on the row through its middle, where the ring lies.
RingSeen ringLeftOf(const Pixels& p, const Rect& r) {
    RingSeen s;
    const int y = static_cast<int>(r.center().y);
    for (int x = static_cast<int>(r.x) - 12; x < static_cast<int>(r.x); ++x) {
        const uint8_t* c = p.at(x, y);
        s.darkest = std::min(s.darkest, (c[0] + c[1] + c[2]) / 3);
        s.amber = s.amber || (c[0] > 200 && c[1] > 120 && c[1] < 220 && c[2] < 90);
    }
    return s;
}

TEST(FocusRingShot, TheRingReadsOnALightCardAndOnADarkDialog) {
    auto window = test::openHiddenWindow(kW, kH);
    if (!window) GTEST_SKIP() << "no window offscreen";
    GameView view(*window, ViewConfig{{}, 0});
    if (!view.ready()) GTEST_SKIP() << "no OpenGL 3.3 context offscreen";
    const struct {
        const char* scene;
        const char* open;     // a page to open first, or null
        const char* focused;  // the button the focus lands on
    } cases[] = {{"Splash", nullptr, "/Canvas/ConsentUntick/TickBox"},
                 {"M160_Menu", "/Canvas/ExitPanel", "/Canvas/ExitPanel/Window/No"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scene);
        World world;
        PlayerStore store = PlayerStore::memory();
        world.setStore(&store);
        world.screen().setSize(kW, kH);
        world.application().setStreamingAssetsPath(HP_TEST_ASSET_DIR "/streaming");
        ASSERT_TRUE(
            SceneManager::of(world).setBuildList(std::string(HP_BUILT_SCENES) + "/scenes.json"));
        ASSERT_TRUE(SceneManager::of(world).loadSceneNow(std::string(c.scene)));
        for (int i = 0; i < 3; ++i) world.frame(1.f / 60);
        if (c.open) world.find(c.open)->setActive(true);
        world.frame(1.f / 60);
        UiFocus::of(world).move({0, 0});
        Button* b = UiFocus::of(world).focused();
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->gameObject().path(), c.focused);
        view.render(world);
        const RingSeen seen =
            ringLeftOf(view.capture(), b->getComponent<RectTransform>()->screenRect());
        EXPECT_LT(seen.darkest, 60) << "no dark edge round the ring";
        EXPECT_TRUE(seen.amber) << "no amber in the ring";
    }
}

}  // namespace
}  // namespace hp
