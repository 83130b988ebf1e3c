// Every button of every built scene (the settings page with its widest captions), on a portrait
// phone, a 16:9 and a 21:9 screen: inside the screen, big enough for a fingertip (at 1280×720), and
// its caption clear of its edges, measured with the font the game draws with. A layout check, not a
// picture comparison.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#pragma GCC diagnostic ignored "-Wpedantic"
#pragma GCC diagnostic ignored "-Wshadow=local"
#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb/stb_truetype.h>
#pragma GCC diagnostic pop

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/world.hpp"
#include "engine/media/camera.hpp"
#include "engine/platform/application.hpp"
#include "engine/platform/input.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/store/store.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/controls.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/text.hpp"
#include "engine/ui/ui_events.hpp"
#include "game/menu/settings_page.hpp"
#include "game/props/goal_guidance.hpp"
#include "tests/unit/scene_test_util.hpp"

namespace hp::test {
namespace {

namespace fs = std::filesystem;

// The UI's bold face, measured as the renderer lays it out.
class Face {
  public:
    bool open() {
        for (const char* p : {"assets/fonts/DejaVuSans-Bold.ttf",
                              "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"}) {
            std::ifstream in(p, std::ios::binary);
            if (!in) continue;
            data_.assign(std::istreambuf_iterator<char>(in), {});
            if (stbtt_InitFont(&font_, data_.data(), 0)) return true;
        }
        return false;
    }
    // Width in pixels of the widest line of `s` at `pixels` high.
    float width(const std::string& s, float pixels) const {
        const float k = stbtt_ScaleForMappingEmToPixels(&font_, pixels);
        float widest = 0, line = 0;
        for (unsigned char c : s) {
            if (c == '\n') {
                widest = std::max(widest, line);
                line = 0;
                continue;
            }
            int advance = 0, bearing = 0;
            stbtt_GetCodepointHMetrics(&font_, c, &advance, &bearing);
            line += static_cast<float>(advance) * k;
        }
        return std::max(widest, line);
    }

  private:
    std::vector<unsigned char> data_;
    stbtt_fontinfo font_{};
};

std::string pathOf(const GameObject& start) {
    std::string path;
    for (const GameObject* o = &start; o; o = o->parent()) path = "/" + o->name() + path;
    return path;
}

struct ScreenCase {
    int width, height;
    const char* name;
};
constexpr ScreenCase kScreens[] = {
    {1280, 720, "16:9"}, {720, 1280, "portrait"}, {2520, 1080, "21:9"}};

constexpr float kFingertip = 72;  // pixels at 1280×720: about 9 mm on a phone held sideways
constexpr float kCaptionPad = 6;  // reference units kept clear at each side of a caption

TEST(UiPanelLayout, EveryButtonOfEverySceneFitsTheScreenAndItsCaption) {
    Face face;
    if (!face.open()) GTEST_SKIP() << "DejaVuSans-Bold.ttf not found";
    std::vector<std::string> names;
    std::vector<SceneProblem> unused;
    ASSERT_TRUE(readBuildList(builtSceneDir() / "scenes.json", names, unused));
    for (const std::string& scene : names) {
        World world;
        PlayerStore store = PlayerStore::memory();
        ASSERT_TRUE(loadBuiltScene(world, store, scene));
        // The settings page with its widest captions: vibration off, long key names.
        world.forEachObject([&](GameObject& o) {
            auto* page = o.getComponent<game::SettingsPage>();
            if (!page) return;
            page->Open();
            page->ToggleVibration();
            const char* longKeys[] = {"right shift", "left shift", "right ctrl",
                                      "left ctrl",   "backspace",  "page down"};
            for (int i = 0; i < 6; ++i) {
                page->RebindKey(i);
                world.input().pressKey(longKeys[i]);
                page->update();
                world.input().endFrame();
            }
        });
        for (const ScreenCase& screen : kScreens) {
            SCOPED_TRACE(testing::Message() << scene << " at " << screen.width << "x"
                                            << screen.height << " (" << screen.name << ")");
            world.screen().setSize(screen.width, screen.height);
            const float scale = Canvas::scaleFactor(world.screen());
            world.forEachObject([&](GameObject& o) {
                if (!o.getComponent<Button>()) return;
                auto* rt = o.getComponent<RectTransform>();
                if (!rt) return;
                const Rect r = rt->screenRect();
                const std::string where = pathOf(o);
                EXPECT_TRUE(r.x >= -0.5f && r.y >= -0.5f && r.right() <= screen.width + 0.5f &&
                            r.bottom() <= screen.height + 0.5f)
                    << where << " lies off the screen: " << r.x << ", " << r.y << " size "
                    << r.width << " x " << r.height;
                if (screen.width == 1280 && screen.height == 720) {
                    EXPECT_GE(std::min(r.width, r.height), kFingertip)
                        << where << " is smaller than a fingertip: " << r.width << " x "
                        << r.height;
                }
                // Captions: the button's own text and its children's.
                std::vector<GameObject*> holders{&o};
                for (auto& ch : o.children()) holders.push_back(ch.get());
                for (GameObject* h : holders) {
                    const Text* t = h->getComponent<Text>();
                    if (!t) continue;
                    auto* trt = h->getComponent<RectTransform>();
                    const Rect box = trt ? trt->screenRect() : r;
                    float widest = 0, tallest = 0;
                    for (const TextRun& run : t->runs()) {
                        const float px = static_cast<float>(run.fontSize) * scale;
                        widest = std::max(widest, face.width(run.text, px));
                        tallest = std::max(tallest, px * 1.17f);
                    }
                    if (widest == 0) continue;
                    const float room = std::min(box.width, r.width) - 2 * kCaptionPad * scale;
                    EXPECT_LE(widest, room) << pathOf(*h) << " \"" << t->text << "\" is " << widest
                                            << " px wide in a " << r.width << " px button";
                    EXPECT_LE(tallest, std::min(box.height, r.height))
                        << pathOf(*h) << " \"" << t->text << "\" is taller than its button";
                }
            });
        }
    }
}

// A second into every built scene (levels started, no panel open), each button on screen is what
// a click at its centre reaches: no dial, badge or label of the scene lies over it.
TEST(UiPanelLayout, NothingCoversAShowingButton) {
    std::vector<std::string> names;
    std::vector<SceneProblem> unused;
    ASSERT_TRUE(readBuildList(builtSceneDir() / "scenes.json", names, unused));
    for (const std::string& scene : names) {
        World world;
        PlayerStore store = PlayerStore::memory();
        world.screen().setSize(1280, 720);
        ASSERT_TRUE(loadBuiltScene(world, store, scene));
        for (int i = 0; i < 60; ++i) world.frame(1.f / 60);
        for (const UiElement& e : collectUiElements(world)) {
            Button* b = e.object->getComponent<Button>();
            if (!b || !b->isInteractable()) continue;
            const Vec2 c = e.rect.center();
            Selectable* hit = UiEvents::of(world).controlAt(c.x, c.y);
            EXPECT_EQ(hit, b) << scene << ": " << pathOf(*e.object) << " is covered at its centre"
                              << (hit ? " by " + pathOf(hit->gameObject()) : std::string());
        }
    }
}

bool meet(const Rect& a, const Rect& b) {
    return a.x < b.right() && b.x < a.right() && a.y < b.bottom() && b.y < a.bottom();
}

bool draws(const GameObject& o) {
    const auto* i = o.getComponent<Image>();
    const auto* t = o.getComponent<Text>();
    return (i && i->enabled() && i->color.a > 0) || (t && t->enabled() && !t->text.empty());
}

bool under(const GameObject& o, const GameObject& root) {
    for (const GameObject* p = &o; p; p = p->parent())
        if (p == &root) return true;
    return false;
}

// Each end and pause panel with every part it can show at once (the time-up band and SHOW ME
// after two time-outs), on each screen of every level scene: nothing the panel draws lies over
// one of its buttons, other than the window behind it and the button's own caption.
TEST(UiPanelLayout, NothingInAPanelCoversItsButtons) {
    struct PanelCase {
        const char* panel;
        std::vector<const char*> alsoShown;
    };
    const PanelCase panels[] = {
        {"/Canvas/FailPannel",
         {"/Canvas/FailPannel/TimeUpPanel", "/Canvas/FailPannel/Window/ShowMe"}},
        {"/Canvas/CompletePannel", {}},
        {"/Canvas/PausePannel", {}}};
    std::vector<std::string> names;
    std::vector<SceneProblem> unused;
    ASSERT_TRUE(readBuildList(builtSceneDir() / "scenes.json", names, unused));
    int checked = 0;
    for (const std::string& scene : names) {
        for (const PanelCase& pc : panels) {
            for (const ScreenCase& screen : kScreens) {
                World world;
                PlayerStore store = PlayerStore::memory();
                world.screen().setSize(screen.width, screen.height);
                ASSERT_TRUE(loadBuiltScene(world, store, scene));
                GameObject* panel = nullptr;
                std::vector<GameObject*> parts;
                world.forEachObject([&](GameObject& o) {
                    const std::string path = pathOf(o);
                    if (path == pc.panel) panel = &o;
                    for (const char* p : pc.alsoShown)
                        if (path == p) parts.push_back(&o);
                });
                if (!panel) continue;
                SCOPED_TRACE(testing::Message()
                             << scene << " " << pc.panel << " at " << screen.name);
                ASSERT_EQ(parts.size(), pc.alsoShown.size()) << "a part of the panel is missing";
                // The panel's own rules pick its parts when it opens; then all are shown.
                panel->setActive(true);
                world.frame(1.f / 60);
                for (GameObject* part : parts) part->setActive(true);
                const std::vector<UiElement> shown = collectUiElements(world);
                for (const UiElement& b : shown) {
                    if (!b.object->getComponent<Button>() || !under(*b.object, *panel)) continue;
                    ++checked;
                    for (const UiElement& e : shown) {
                        if (!under(*e.object, *panel) || !draws(*e.object)) continue;
                        if (under(*b.object, *e.object) || under(*e.object, *b.object)) continue;
                        // What holds the whole button is a background behind it.
                        if (e.rect.x <= b.rect.x && e.rect.y <= b.rect.y &&
                            e.rect.right() >= b.rect.right() && e.rect.bottom() >= b.rect.bottom())
                            continue;
                        EXPECT_FALSE(meet(b.rect, e.rect))
                            << pathOf(*e.object) << " lies over " << pathOf(*b.object);
                    }
                }
            }
        }
    }
    EXPECT_GT(checked, 0) << "no panel button was checked";
}

// The HUD's moving piece, the goal arrow, in every direction the goal can lie, on each screen
// of every level scene that has one: it never lands on a readout, a button or a pedal.
TEST(UiPanelLayout, TheGoalArrowKeepsClearOfTheHud) {
    std::vector<std::string> names;
    std::vector<SceneProblem> unused;
    ASSERT_TRUE(readBuildList(builtSceneDir() / "scenes.json", names, unused));
    int checked = 0;
    for (const std::string& scene : names) {
        for (const ScreenCase& screen : kScreens) {
            World world;
            PlayerStore store = PlayerStore::memory();
            world.screen().setSize(screen.width, screen.height);
            ASSERT_TRUE(loadBuiltScene(world, store, scene));
            game::GoalArrow* arrow = nullptr;
            world.forEachObject([&](GameObject& o) {
                if (auto* a = o.getComponent<game::GoalArrow>()) arrow = a;
            });
            if (!arrow) break;
            SCOPED_TRACE(testing::Message() << scene << " at " << screen.name);
            // Past the start banner, with the speed readout showing.
            for (int i = 0; i < 180; ++i) world.frame(1.f / 60);
            Camera* cam = Camera::active(world);
            GameObject* beacon = arrow->activeBeacon();
            ASSERT_TRUE(cam && beacon);
            const Vec3 eye = beacon->transform().position() + Vec3(0, 2, -25);
            for (int k = 0; k < 48; ++k) {
                // Look away from the goal, so that it lies off screen all round the edges.
                const float yaw = glm::radians(7.5f * k);
                const Vec3 dir(std::sin(yaw), 0.6f * std::sin(2.f * yaw), std::cos(yaw));
                cam->transform().setPosition(eye);
                cam->transform().setRotation(glm::quatLookAtLH(glm::normalize(dir), Vec3(0, 1, 0)));
                arrow->lateUpdate();
                if (!arrow->pointing()) continue;
                ++checked;
                const Rect mine = arrow->gameObject().getComponent<RectTransform>()->screenRect();
                for (const UiElement& e : collectUiElements(world)) {
                    if (under(*e.object, arrow->gameObject()) || !draws(*e.object)) continue;
                    if (e.rect.width * e.rect.height > 0.25f * screen.width * screen.height)
                        continue;
                    EXPECT_FALSE(meet(mine, e.rect))
                        << "the arrow at " << mine.x << ", " << mine.y << " lands on "
                        << pathOf(*e.object) << " (heading " << 7.5f * k << ")";
                }
            }
        }
    }
    EXPECT_GT(checked, 100) << "the arrow hardly ever pointed";
}

}  // namespace
}  // namespace hp::test
