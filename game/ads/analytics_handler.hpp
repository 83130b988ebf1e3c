#pragma once
// Reports level starts, completions and failures to the analytics SDK as named events, only
// while its own web probe says the device is online. The probe URL is a setting: empty (the
// default) means no probe is sent and the device counts as offline.
#include <functional>
#include <string>

#include "engine/core/component.hpp"
#include "engine/core/object.hpp"
#include "engine/core/routine.hpp"

namespace hp::game {

class AnalyticsHandler final : public Component {
  public:
    static Ref<AnalyticsHandler> instance;

    bool NetworkService = false;  // result of the last probe that came back
    std::string ProbeURL;         // GET; 200 means online. Empty: the player's probeUrl setting
    float ProbeTimeoutSeconds = 10;
    int probesAnswered = 0;  // probes that came back (or found no URL)

    void awake() override;
    void start() override;

    // Starts a probe and answers what the previous one found.
    bool CheckInternet();
    Routine CheckInternetConnection(std::function<void(bool)> action);

    void logLevelStarted(const std::string& Mode);
    void logLevelStarted(const std::string& Mode, const std::string& levelNo);
    void logLevelCompleted(const std::string& levelNo);
    void logLevelCompleted(const std::string& Mode, const std::string& levelNo);
    void logLevelFailed(int levelNo);
    void logLevelFailed(const std::string& Mode, const std::string& levelNo);

  private:
    // Probe, then (when online) send the event and write the debug line; errors are logged.
    void send(const std::string& event, const std::string& debugLine);
};

}  // namespace hp::game
