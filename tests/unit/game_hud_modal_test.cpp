// The HUD's one-panel rule on the built car-parking scene: what lies under the panel that is up
// neither draws nor takes clicks, including a panel below it that opens later, and everything
// comes back once no panel is up. Hiding leaves unbuilt panels unbuilt.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/world.hpp"
#include "engine/store/store.hpp"
#include "engine/ui/controls.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/text.hpp"
#include "tests/unit/scene_test_util.hpp"

namespace hp::test {
namespace {

constexpr float kDt = 1.f / 60;

// The enabled flags of the images, texts and controls under `o` (built or not), or of only those
// that could draw or take clicks.
std::vector<bool> uiFlags(const GameObject& o, bool activeOnly = false) {
    std::vector<bool> out;
    if (activeOnly && !o.activeInHierarchy()) return out;
    for (const auto& c : o.components())
        if (dynamic_cast<Image*>(c.get()) || dynamic_cast<Text*>(c.get()) ||
            dynamic_cast<Selectable*>(c.get()))
            out.push_back(c->enabled());
    for (const auto& ch : o.children()) {
        std::vector<bool> more = uiFlags(*ch, activeOnly);
        out.insert(out.end(), more.begin(), more.end());
    }
    return out;
}

bool allOff(const std::vector<bool>& flags) {
    for (bool f : flags)
        if (f) return false;
    return !flags.empty();
}

TEST(HudModal, HidesWhatLiesUnderThePanelUpAndRestoresItAfter) {
    World world;
    PlayerStore store = PlayerStore::memory();
    ASSERT_TRUE(loadBuiltScene(world, store, "G160_Parking"));
    world.frame(kDt);
    GameObject* complete = world.find("/Canvas/CompletePannel");
    GameObject* pause = world.find("/Canvas/PausePannel");
    GameObject* controls = world.find("/Canvas/Pause");
    ASSERT_TRUE(complete && pause && controls);
    ASSERT_FALSE(pause->activeSelf());
    ASSERT_FALSE(pause->childrenBuilt()) << "the load should leave the pause panel unbuilt";
    const std::vector<bool> pauseBefore = uiFlags(*pause);  // builds it now
    const std::vector<bool> hudBefore = uiFlags(*controls);

    // Reload, so the pause panel is unbuilt again when the complete panel comes up.
    ASSERT_TRUE(loadBuiltScene(world, store, "G160_Parking"));
    world.frame(kDt);
    complete = world.find("/Canvas/CompletePannel");
    pause = world.find("/Canvas/PausePannel");
    controls = world.find("/Canvas/Pause");
    complete->setActive(true);
    world.frame(kDt);
    EXPECT_TRUE(allOff(uiFlags(*controls)));
    EXPECT_FALSE(pause->childrenBuilt()) << "hiding built the panel below";

    // Opened under the complete panel, the pause panel and its settings page are hidden from
    // the next frame on.
    pause->setActive(true);
    world.frame(kDt);
    EXPECT_TRUE(allOff(uiFlags(*pause, true)));
    GameObject* settings = world.find("/Canvas/PausePannel/SettingsPanel");
    ASSERT_NE(settings, nullptr);
    settings->setActive(true);
    world.frame(kDt);
    EXPECT_TRUE(allOff(uiFlags(*settings, true)));
    settings->setActive(false);

    complete->setActive(false);
    pause->setActive(false);
    world.frame(kDt);
    EXPECT_EQ(uiFlags(*pause), pauseBefore);
    EXPECT_EQ(uiFlags(*controls), hudBefore);
}

}  // namespace
}  // namespace hp::test
