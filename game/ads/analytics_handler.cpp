#include "game/ads/analytics_handler.hpp"

#include <exception>

#include "engine/core/log.hpp"
#include "engine/core/world.hpp"
#include "engine/platform/application.hpp"
#include "engine/platform/web_request.hpp"
#include "engine/reflect/registry.hpp"
#include "engine/sdk/analytics/analytics.hpp"
#include "game/foundation/current_instance.hpp"

namespace hp::game {

Ref<AnalyticsHandler> AnalyticsHandler::instance;

void AnalyticsHandler::awake() {
    becomeCurrent(instance, *this);
}

void AnalyticsHandler::start() {
    // A scene without its own probe takes the player's setting, if there is one.
    if (ProbeURL.empty()) ProbeURL = analytics::Analytics::of(world()).probeUrl();
    // Reachability decides only whether the SDK is set up; the probe below is started either way,
    // so probesAnswered can still move on a device without a network.
    if (world().application().internetReachability() != Reachability::notReachable) {
        analytics::Analytics* sdk = &analytics::Analytics::of(world());
        // Completes on the SDK thread; the continuation only calls the SDK.
        sdk->checkAndFixDependencies([sdk](analytics::DependencyStatus status) {
            if (status == analytics::DependencyStatus::Available) {
                analytics::App app = sdk->defaultInstance();
                (void)app;
                sdk->setAnalyticsCollectionEnabled(true);
            } else {
                log::error("Could not resolve all analytics dependencies: {}",
                           analytics::statusName(status));
            }
        });
    }
    CheckInternet();
}

bool AnalyticsHandler::CheckInternet() {
    startRoutine(CheckInternetConnection([this](bool connected) {
        NetworkService = connected;
        // Failed probes count too: LevelEventReporter waits for this to pass 0 before it reports a
        // start, and would keep waiting on an offline device if only successes counted.
        ++probesAnswered;
    }));
    return NetworkService;
}

Routine AnalyticsHandler::CheckInternetConnection(std::function<void(bool)> action) {
    if (ProbeURL.empty()) {
        // No probe configured: offline, and nothing is sent anywhere.
        action(false);
        co_return;
    }
    WebResponse r = co_await WebGet{world(), ProbeURL, ProbeTimeoutSeconds, WebAnswer::status};
    action(r.error.empty() && r.status == 200);
}

void AnalyticsHandler::send(const std::string& event, const std::string& debugLine) {
    // A standard exception from starting the probe or from the SDK ends here as a log entry, so
    // the level flow that triggered the event carries on.
    try {
        if (!CheckInternet()) return;
        analytics::Analytics::of(world()).logEvent(event);
        log::debug("{}", debugLine);
    } catch (const std::exception& e) {
        log::error("Analytics: Error in Analytics: {}", e.what());
    }
}

void AnalyticsHandler::logLevelStarted(const std::string& Mode) {
    send("Mode_started_" + Mode, "Analytics: level_started" + Mode);
}

void AnalyticsHandler::logLevelStarted(const std::string& Mode, const std::string& levelNo) {
    // Mode and level text run together without a separator: "Parking" and "3" give
    // Mode_started_Parkinglevel_started_3.
    send("Mode_started_" + Mode + "level_started_" + levelNo,
         "Analytics: level_started" + Mode + "_" + levelNo);
}

void AnalyticsHandler::logLevelCompleted(const std::string& levelNo) {
    send("Level_completed_" + levelNo, "Analytics: level_completed_" + levelNo);
}

void AnalyticsHandler::logLevelCompleted(const std::string& Mode, const std::string& levelNo) {
    send("Mode_completed_" + Mode + "Level_completed_" + levelNo,
         "Analytics: level_completed_" + Mode + "_" + levelNo);
}

void AnalyticsHandler::logLevelFailed(int levelNo) {
    send("level_failed_" + std::to_string(levelNo),
         "Analytics: level_failed_" + std::to_string(levelNo));
}

void AnalyticsHandler::logLevelFailed(const std::string& Mode, const std::string& levelNo) {
    send("Mode_Failed_" + Mode + "Level_Failed_" + levelNo,
         "Analytics: level_Failed_" + Mode + "_" + levelNo);
}

}  // namespace hp::game

using hp::game::AnalyticsHandler;

// The log methods are overloaded, so each cast picks the one-argument form to bind; the forms
// taking mode and level are not bound here.
HP_REGISTER(AnalyticsHandler)
    .field("NetworkService", &AnalyticsHandler::NetworkService)
    .field("ProbeURL", &AnalyticsHandler::ProbeURL)
    .field("ProbeTimeoutSeconds", &AnalyticsHandler::ProbeTimeoutSeconds)
    .field("probesAnswered", &AnalyticsHandler::probesAnswered)
    .instance(&AnalyticsHandler::instance)
    .op("CheckInternet", &AnalyticsHandler::CheckInternet)
    .op("logLevelStarted", static_cast<void (AnalyticsHandler::*)(const std::string&)>(
                               &AnalyticsHandler::logLevelStarted))
    .op("logLevelCompleted", static_cast<void (AnalyticsHandler::*)(const std::string&)>(
                                 &AnalyticsHandler::logLevelCompleted))
    .op("logLevelFailed",
        static_cast<void (AnalyticsHandler::*)(int)>(&AnalyticsHandler::logLevelFailed));
