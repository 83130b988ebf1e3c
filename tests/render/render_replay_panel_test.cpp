// The replay panel on the built level scenes: in every mode, wide and tall, it covers none of
// the level's drawn elements while driving nor the completion and failure panels held at the
// end; its BACK button takes a tap, the rest of the screen steps the speed.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/gameobject.hpp"
#include "engine/core/world.hpp"
#include "engine/platform/application.hpp"
#include "engine/render/replay_panel.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/store/store.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/text.hpp"
#include "game/foundation/modes.hpp"

namespace hp {
namespace {

bool overlaps(const Rect& a, const Rect& b) {
    return a.x < b.right() && b.x < a.right() && a.y < b.bottom() && b.y < a.bottom();
}

// Drawn elements (pictures, texts) the panel lies over; screen-filling backdrops aside.
std::string covered(World& world, const Rect& panel) {
    const float screenArea =
        static_cast<float>(world.screen().width()) * static_cast<float>(world.screen().height());
    std::string out;
    for (const UiElement& e : collectUiElements(world)) {
        const bool drawn = e.object->getComponent<Image>() || e.object->getComponent<Text>();
        if (!drawn || e.rect.width * e.rect.height > screenArea * 0.4f) continue;
        if (overlaps(e.rect, panel)) out += e.object->path() + " ";
    }
    return out;
}

TEST(ReplayPanel, CoversNoLevelElementOrEndPanelAndOnlyBackEndsTheWatching) {
    for (const game::ModeInfo& mode : game::modeTable) {
        for (auto [w, h] : {std::pair{1280, 720},
                            {720, 1280},
                            {2340, 1080},
                            {390, 844},
                            {1024, 768},
                            {768, 1024}}) {
            SCOPED_TRACE(std::string(mode.scene) + " " + std::to_string(w) + "x" +
                         std::to_string(h));
            World world;
            PlayerStore store = PlayerStore::memory();
            world.setStore(&store);
            world.screen().setSize(w, h);
            ASSERT_TRUE(SceneManager::of(world).setBuildList(std::string(HP_BUILT_SCENES) +
                                                             "/scenes.json"));
            ASSERT_TRUE(SceneManager::of(world).loadSceneNow(std::string(mode.scene)));
            for (int i = 0; i < 30; ++i) world.frame(1.f / 60);
            const ReplayPanelLayout panel = replayPanelLayout(
                static_cast<float>(w), static_cast<float>(h), Canvas::scaleFactor(world.screen()));
            EXPECT_EQ(covered(world, panel.box), "") << "while driving";
            for (const char* end : {"/Canvas/CompletePannel", "/Canvas/FailPannel"}) {
                GameObject* p = world.find(end);
                ASSERT_NE(p, nullptr) << end;
                p->setActive(true);
                EXPECT_EQ(covered(world, panel.box), "") << end;
                p->setActive(false);
            }
            const Rect& b = panel.back;
            EXPECT_GT(b.width * b.height, 0.f);
            EXPECT_EQ(replayTapAt(panel, b.center()), ReplayTap::back);
            EXPECT_EQ(replayTapAt(panel, {b.x - 1, b.center().y}), ReplayTap::nextSpeed);
            EXPECT_EQ(replayTapAt(panel, panel.text.center()), ReplayTap::nextSpeed);
            EXPECT_EQ(replayTapAt(panel, {w / 2.f, h / 2.f}), ReplayTap::nextSpeed);
        }
    }
}

}  // namespace
}  // namespace hp
