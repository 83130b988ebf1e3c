/*
 * Runs the scene load and the bar in one routine, a pass per frame; the slider's own value is the
 * only record of how far the bar has come.
 */
#include "game/menu/my_loading.hpp"

#include <fmt/format.h>

#include <cmath>

#include "engine/core/world.hpp"
#include "engine/reflect/registry.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/ui/controls.hpp"
#include "engine/ui/text.hpp"
#include "game/foundation/scene_names.hpp"

namespace hp::game {

namespace {
constexpr float barPerSecond = 0.1f;
}  // namespace

// Started once, when the object first becomes active (the play button shows it).
void MyLoading::start() {
    startRoutine(LoadScene());
}

Routine MyLoading::LoadScene() {
    co_await NextFrame{};
    std::shared_ptr<AsyncOperation> load =
        SceneManager::of(world()).loadSceneAsync(scenes::G160_Selection);
    // Switched off before the first wait in the loop, or a quick load could bring the new scene in
    // over a half-full bar.
    load->allowSceneActivation = false;
    while (!load->isDone()) {
        Slider& bar = *loadingSlider;
        bar.setValue(bar.value() + world().time().deltaTime * barPerSecond);
        // Whole percent, halves away from zero.
        loadingText->text =
            fmt::format("<size=55>{}%</size>", static_cast<long>(std::lround(bar.value() * 100)));
        // The exact compare needs a slider whose value stops at 1, since a sum of frame steps
        // would rarely land on it.
        if (load->progress() >= 0.9f && bar.value() == 1.f) load->allowSceneActivation = true;
        co_await NextFrame{};
    }
}

}  // namespace hp::game

using hp::game::MyLoading;

HP_REGISTER(MyLoading)
    .field("loadingSlider", &MyLoading::loadingSlider)
    .field("loadingText", &MyLoading::loadingText);
