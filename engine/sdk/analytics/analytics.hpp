#pragma once
// The analytics SDK: named events appended as JSON lines to analytics.jsonl in the data folder
// (one line per event, flushed at once), while collection is switched on. With a collector URL
// (empty by default, so nothing leaves the machine) events are also posted in batches from a
// thread of their own, retried with a growing pause; a frame never waits for it.
//
// The data folder defaults to a fresh temporary folder, so tests and scenario runs never write
// into the player's; the game's front end points it at the player's data folder.
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/world.hpp"
#include "engine/sdk/sdk_worker.hpp"

namespace hp::analytics {

enum class DependencyStatus {
    Available,
    UnavailableDisabled,
    UnavailableInvalid,
    UnavailableOther
};
const char* statusName(DependencyStatus s);

struct App {
    std::string name = "[DEFAULT]";
};

struct CollectorSettings {
    std::string url;          // empty: nothing is posted
    size_t batchSize = 20;    // post once this many are waiting...
    float flushSeconds = 30;  // ...or when the oldest waited this long
    int maxAttempts = 5;      // a batch is dropped (and logged) after this many failures
    float retrySeconds = 2;   // first pause after a failure; doubles each time
    float timeoutSeconds = 10;
};

class Analytics : public System {
  public:
    explicit Analytics(World& world);
    ~Analytics() override;
    static Analytics& of(World& world) { return world.system<Analytics>(); }

    // Checks that the data folder can be written; `onDone` runs on the SDK thread.
    void checkAndFixDependencies(std::function<void(DependencyStatus)> onDone);
    App defaultInstance() const { return App{}; }
    // Any thread. Until it is first called, events wait (up to kMaxWaiting of them): a level
    // may report its start before the dependency check has switched collection on. Switching
    // on writes them; switching off drops them.
    void setAnalyticsCollectionEnabled(bool on);
    bool collectionEnabled() const { return collecting_.load(); }

    // Any thread. Dropped (false) while collection is off or the line cannot be written.
    bool logEvent(std::string_view name);
    static constexpr size_t kMaxWaiting = 100;

    // Also reads the player's analytics-settings.json there: "collectorUrl" starts the
    // uploader, "probeUrl" is the online probe the game may use (both empty by default).
    void setDataFolder(std::filesystem::path dir);
    std::string probeUrl() const;
    std::filesystem::path dataFolder() const;
    std::filesystem::path eventFile() const { return dataFolder() / "analytics.jsonl"; }

    // Main thread. Starts the uploader when the URL is not empty.
    void setCollector(CollectorSettings settings);
    // Events posted and batches given up on so far (uploader statistics).
    size_t eventsPosted() const { return posted_.load(); }
    size_t batchesDropped() const { return dropped_.load(); }

    void endOfFrame() override { worker_.endOfFrame(); }

  private:
    void upload();
    void stopUploader();

    World& world_;
    bool append(std::string line);

    std::atomic<bool> collecting_{false};
    mutable std::mutex fileMutex_;
    bool switched_ = false;                  // under fileMutex_
    std::vector<std::string> beforeSwitch_;  // under fileMutex_
    std::filesystem::path folder_;
    bool ownFolder_ = false;  // a temporary folder of ours, removed at the end
    std::string probeUrl_;

    std::mutex queueMutex_;
    std::condition_variable queueWake_;
    std::vector<std::string> waiting_;  // JSON objects not yet posted
    CollectorSettings collector_;
    bool stopping_ = false;
    std::atomic<size_t> posted_{0}, dropped_{0};
    std::atomic<bool> cancel_{false};
    std::thread uploader_;
    SdkWorker worker_;
};

}  // namespace hp::analytics
