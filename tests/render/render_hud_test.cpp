// The level HUD as drawn, on the generated scenes: a click through the pause panel onto the
// pause button's place does nothing, and the parking progress shows as a ring round the bay,
// not as a picture over the car. With HP_SHOT_DIR set the pictures are written there too.
// Skips without a GL 3.3 context.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/world.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/platform/application.hpp"
#include "engine/reflect/registry.hpp"
#include "engine/render/game_view.hpp"
#include "engine/render/window.hpp"
#include "engine/render/window_input.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/store/store.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/controls.hpp"
#include "engine/ui/image.hpp"
#include "game/flow/bay_ring.hpp"
#include "game/foundation/modes.hpp"
#include "tests/render/hidden_window.hpp"

namespace hp {
namespace {

class HudClickProbe : public Component {
  public:
    int clicks = 0;
    void Clicked() { ++clicks; }
};
HP_REGISTER(HudClickProbe).op("Clicked", &HudClickProbe::Clicked);

struct View {
    std::unique_ptr<Window> window;
    std::unique_ptr<GameView> view;
    int width = 0, height = 0;

    static View open(int w, int h) {
        View v;
        v.window = test::openHiddenWindow(w, h);
        if (v.window) v.view = std::make_unique<GameView>(*v.window, ViewConfig{{}, 0});
        v.width = w;
        v.height = h;
        return v;
    }
    bool ready() const { return view && view->ready(); }
    Pixels draw(World& world) {
        view->render(world);
        return view->capture();
    }
};

int farthest(const uint8_t* a, const uint8_t* b) {
    return std::max({std::abs(a[0] - b[0]), std::abs(a[1] - b[1]), std::abs(a[2] - b[2])});
}

SDL_Event mouse(Uint32 type, Vec2 at) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = static_cast<Sint32>(at.x);
    e.button.y = static_cast<Sint32>(at.y);
    return e;
}

struct Level {
    World world;
    PlayerStore store = PlayerStore::memory();

    bool load(game::Mode mode, int level, int w, int h) {
        const game::ModeInfo& info = game::modeInfo(mode);
        world.setStore(&store);
        world.screen().setSize(w, h);
        store.setInt(std::string(info.selectedLevelKey), level);
        return SceneManager::of(world).setBuildList(std::string(HP_BUILT_SCENES) +
                                                    "/scenes.json") &&
               SceneManager::of(world).loadSceneNow(std::string(info.scene));
    }
    void run(int frames) {
        for (int i = 0; i < frames; ++i) world.frame(1.f / 60);
    }
};

TEST(HudShot, AClickOnThePauseButtonsPlaceUnderThePausePanelDoesNothing) {
    View v = View::open(640, 360);
    if (!v.ready()) GTEST_SKIP() << "no OpenGL 3.3 context offscreen";
    Level l;
    ASSERT_TRUE(l.load(game::Mode::carParking, 0, v.width, v.height));
    l.run(60);
    World& world = l.world;
    GameObject* pause = world.find("/Canvas/Pause");
    GameObject* panel = world.find("/Canvas/PausePannel");
    ASSERT_TRUE(pause && panel && pause->activeInHierarchy());
    HudClickProbe& probe = world.createObject("Probe").addComponent<HudClickProbe>();
    pause->getComponent<Button>()->onClick.push_back({Ref<Object>(&probe), "Clicked", nullptr});
    const Vec2 at = pause->getComponent<RectTransform>()->screenRect().center();
    const int x = static_cast<int>(at.x), y = static_cast<int>(at.y);
    WindowInput input(world);
    auto click = [&](Vec2 p) {
        input.handle(mouse(SDL_MOUSEBUTTONDOWN, p));
        input.handle(mouse(SDL_MOUSEBUTTONUP, p));
        l.run(1);
    };

    click(at);
    ASSERT_EQ(probe.clicks, 1);
    ASSERT_TRUE(panel->activeInHierarchy());
    l.run(1);
    // Under the panel the button's place looks as if there were no button.
    const Pixels up = v.draw(world);
    if (const char* shots = std::getenv("HP_SHOT_DIR"))
        v.view->writeScreenshot(std::filesystem::path(shots) / "pause_panel_640x360.png");
    pause->setActive(false);
    const Pixels without = v.draw(world);
    pause->setActive(true);
    EXPECT_LE(farthest(up.at(x, y), without.at(x, y)), 2) << "the pause button shows through";

    click(at);
    EXPECT_EQ(probe.clicks, 1) << "the pause button took a click through the panel";
    EXPECT_TRUE(panel->activeInHierarchy());
    EXPECT_EQ(world.time().timeScale, 0.f);

    // Resumed, the button is back and takes clicks again.
    GameObject* resume = world.find("/Canvas/PausePannel/Window/Resume");
    ASSERT_NE(resume, nullptr);
    click(resume->getComponent<RectTransform>()->screenRect().center());
    EXPECT_FALSE(panel->activeInHierarchy());
    EXPECT_EQ(world.time().timeScale, 1.f);
    l.run(1);
    const Pixels back = v.draw(world);
    EXPECT_GT(farthest(back.at(x, y), without.at(x, y)), 20) << "the pause button stays hidden";
    click(at);
    EXPECT_EQ(probe.clicks, 2);
    EXPECT_TRUE(panel->activeInHierarchy());
}

// Mid-park: the vehicle drives into its bay and the goal's gauge fills. The ring lights from
// straight ahead, on the ground (not on the vehicle standing over part of it), inside the bay's
// lines, and shows on the picture; the gauge itself draws nothing.
TEST(HudShot, ParkingProgressIsARingOnTheBayNotAPictureOverTheVehicle) {
    struct Case {
        game::Mode mode;
        int level;  // one with parked cars beside the bay
        int width, height;
        const char* shot;
    };
    const Case cases[] = {
        {game::Mode::carParking, 5, 1280, 720, "car_parking_1280x720.png"},
        {game::Mode::carParking, 5, 720, 1280, "car_parking_720x1280.png"},
        {game::Mode::bikeParking, 5, 1280, 720, "bike_parking_1280x720.png"},
        {game::Mode::bikeParking, 5, 720, 1280, "bike_parking_720x1280.png"},
        {game::Mode::offroad, 6, 1280, 720, "offroad_1280x720.png"},
    };
    const char* shots = std::getenv("HP_SHOT_DIR");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shot);
        View v = View::open(c.width, c.height);
        if (!v.ready()) GTEST_SKIP() << "no OpenGL 3.3 context offscreen";
        Level l;
        ASSERT_TRUE(l.load(c.mode, c.level, c.width, c.height));
        World& world = l.world;
        l.run(200);  // the start banner is gone
        GameObject* ringObject = world.find("/Bay Ring");
        ASSERT_NE(ringObject, nullptr);
        const game::BayRing* ring = ringObject->getComponent<game::BayRing>();
        ASSERT_NE(ring, nullptr);
        GameObject* goal = ring->currentGoal();
        ASSERT_NE(goal, nullptr);
        EXPECT_EQ(goal->parent()->name(), "Level " + std::to_string(c.level + 1));
        GameObject* vehicles = world.find("/Vehicles");
        ASSERT_TRUE(vehicles && vehicles->childCount() > 0);
        GameObject& vehicle = vehicles->child(0);
        // Nose in, just short of the bay's middle, as a driver leaves it.
        const Transform& g = goal->transform();
        vehicle.transform().setPosition(g.position() - g.forward() * 0.6f + Vec3(0, 0.2f, 0));
        vehicle.transform().setRotation(g.rotation());
        if (auto* body = vehicle.getComponent<Rigidbody>()) {
            body->setVelocity(Vec3(0));
            body->setAngularVelocity(Vec3(0));
        }
        l.run(90);
        GameObject* gauge = world.find("/Canvas/ParkingImage");
        ASSERT_TRUE(gauge && gauge->activeInHierarchy()) << "the goal was not entered";
        Image* fill = gauge->getComponent<Image>();
        ASSERT_TRUE(fill->fillAmount() > 0.2f && fill->fillAmount() < 0.8f);

        std::vector<GameObject*> lit;
        for (const Ref<GameObject>& s : ring->Segments)
            if (s->activeInHierarchy()) lit.push_back(&*s);
        EXPECT_EQ(static_cast<long>(lit.size()),
                  std::lround(fill->fillAmount() * static_cast<float>(ring->Segments.size())));
        ASSERT_FALSE(lit.empty());
        const float bayHalf = 0.5f * (goal->getComponent<BoxCollider>()->size().x + 0.5f);
        for (GameObject* s : lit) {
            const Vec3 local = g.inverseTransformPoint(s->transform().position());
            EXPECT_NEAR(local.y, 0, 0.15f) << s->path() << " is off the ground";
            EXPECT_LT(std::abs(local.x), bayHalf + 0.2f) << s->path() << " crosses the bay line";
        }
        const Vec3 first = g.inverseTransformPoint(lit.front()->transform().position());
        EXPECT_GT(first.z, 0) << "the ring starts behind the bay's middle";
        EXPECT_GE(first.x, 0) << "the ring starts left of straight ahead";

        const Pixels shown = v.draw(world);
        if (shots) v.view->writeScreenshot(std::filesystem::path(shots) / c.shot);
        // Where the vehicle and the cars beside the bay leave it in view, the ring lights the
        // ground yellow.
        for (GameObject* s : lit) s->setActive(false);
        const Pixels bare = v.draw(world);
        for (GameObject* s : lit) s->setActive(true);
        int lighter = 0;
        for (int y = 0; y < v.height; ++y)
            for (int x = 0; x < v.width; ++x) {
                const uint8_t* a = shown.at(x, y);
                const uint8_t* b = bare.at(x, y);
                if (a[0] + a[1] > b[0] + b[1] + 80 && a[0] > a[2] + 60) ++lighter;
            }
        EXPECT_GT(lighter, v.width * v.height / 2000) << "the ring hardly shows";
        // The gauge draws nothing where it sits on the HUD.
        const Vec2 at = gauge->getComponent<RectTransform>()->screenRect().center();
        fill->setEnabled(false);
        const Pixels noGauge = v.draw(world);
        fill->setEnabled(true);
        EXPECT_LE(farthest(shown.at(static_cast<int>(at.x), static_cast<int>(at.y)),
                           noGauge.at(static_cast<int>(at.x), static_cast<int>(at.y))),
                  2)
            << "the progress picture is drawn on the HUD";
    }
}

}  // namespace
}  // namespace hp
