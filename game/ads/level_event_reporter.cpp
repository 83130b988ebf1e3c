#include "game/ads/level_event_reporter.hpp"

#include <array>
#include <string>

#include "engine/core/world.hpp"
#include "engine/reflect/registry.hpp"
#include "engine/scenario/run_replay.hpp"
#include "engine/store/store.hpp"
#include "game/ads/analytics_handler.hpp"
#include "game/foundation/modes.hpp"

namespace hp::game {
namespace {

// The mode names the events carry, by mode number.
constexpr std::array<const char*, 5> kModeNames{"CarTransport", "BikeTransport", "Parking",
                                                "BikeParking", "Offroad"};

}  // namespace

void LevelEventReporter::onEnable() {
    // A level starts in the same frame as the handler's first probe: wait for its answer, so
    // the start is reported whenever the device is online.
    if (Event == LevelEvent::Started)
        startRoutine(reportWhenProbed());
    else
        report();
}

Routine LevelEventReporter::reportWhenProbed() {
    co_await WaitUntil{[] {
        const AnalyticsHandler* h = AnalyticsHandler::instance.tryGet();
        return !h || h->probesAnswered > 0;
    }};
    report();
}

void LevelEventReporter::report() {
    AnalyticsHandler* h = AnalyticsHandler::instance.tryGet();
    const Scene* scene = gameObject().scene();
    const ModeInfo* mode = scene ? modeOfScene(scene->name()) : nullptr;
    // A watched run is not a level played.
    if (!h || !mode || playingBack(world())) return;
    const std::string name = kModeNames[static_cast<size_t>(mode->number() - 1)];
    const std::string level = std::to_string(world().store().getInt(mode->selectedLevelKey, 0) + 1);
    switch (Event) {
        case LevelEvent::Started:
            h->logLevelStarted(name, level);
            break;
        case LevelEvent::Completed:
            h->logLevelCompleted(name, level);
            break;
        case LevelEvent::Failed:
            h->logLevelFailed(name, level);
            break;
    }
}

}  // namespace hp::game

using hp::game::LevelEventReporter;

HP_REGISTER(LevelEventReporter).field("Event", &LevelEventReporter::Event);
