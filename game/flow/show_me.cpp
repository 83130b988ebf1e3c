/*
 * Polls the run recorder each frame to show or hide the hint button, and on a press asks RunGhost
 * for the hint of the last finished run's scene and level.
 */
#include "game/flow/show_me.hpp"

#include "engine/core/gameobject.hpp"
#include "engine/core/log.hpp"
#include "engine/core/world.hpp"
#include "engine/reflect/registry.hpp"
#include "engine/scenario/run_ghost.hpp"
#include "engine/scenario/run_recorder.hpp"

namespace hp::game {

namespace {
constexpr int kFailuresBeforeHint = 2;
}  // namespace

bool ShowMeOffer::offered() const {
    const auto& last = RunRecorder::of(world()).lastFinished();
    // The last finished run may belong to another scene, whose failures say nothing about this
    // one.
    if (!last || last->scene != world().activeScene().name()) return false;
    // One failure gives 1 >= 2, false, so RunGhost is not asked; from two on, hintAvailable
    // decides.
    return RunRecorder::of(world()).failuresInARow(last->scene, last->level) >=
               kFailuresBeforeHint &&
           RunGhost::of(world()).hintAvailable(last->scene, last->level);
}

void ShowMeOffer::update() {
    GameObject& button = *ShowMeButton;
    const bool show = offered();
    if (button.activeSelf() != show) button.setActive(show);
}

void ShowMeOffer::ShowMe() {
    const auto& last = RunRecorder::of(world()).lastFinished();
    if (!last || !RunGhost::of(world()).showHint(last->scene, last->level))
        log::warn("{}: ShowMeOffer.ShowMe: no winning run of the driver bot for this level",
                  gameObject().path());
}

}  // namespace hp::game

using hp::game::ShowMeOffer;

HP_REGISTER(ShowMeOffer)
    .field("ShowMeButton", &ShowMeOffer::ShowMeButton)
    .op("ShowMe", &ShowMeOffer::ShowMe);
