/*
 * Ties the Button beside this component to RunWatch: enabling decides whether it can be pressed,
 * and Replay passes the request on.
 */
#include "game/flow/replay_offer.hpp"

#include "engine/core/gameobject.hpp"
#include "engine/core/log.hpp"
#include "engine/core/world.hpp"
#include "engine/reflect/registry.hpp"
#include "engine/scenario/run_watch.hpp"
#include "engine/ui/controls.hpp"

namespace hp::game {

void ReplayOffer::onEnable() {
    Button* button = gameObject().getComponent<Button>();
    if (!button) {
        log::error("{}: ReplayOffer needs a Button beside it", gameObject().path());
        return;
    }
    // Looked up once per enabling; a run recorded later changes nothing until the next one.
    button->interactable = RunWatch::of(world()).lastRun().has_value();
}

void ReplayOffer::Replay() {
    RunWatch::of(world()).requestLastRun();
}

}  // namespace hp::game

using hp::game::ReplayOffer;

HP_REGISTER(ReplayOffer).op("Replay", &ReplayOffer::Replay);
