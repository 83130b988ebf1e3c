/*
 * Appends each event to a JSON-lines file first and then, if a collector is set, queues the same
 * line for a thread that posts batches. Until collection is switched on or off, events wait in
 * memory, and the switch writes or drops them. The folder, the switch and the early events are
 * guarded by fileMutex_, the posting queue and its settings by queueMutex_, and no code holds both
 * at once. The dependency check runs on the SDK worker, while the uploader is stopped and started
 * again whenever the collector changes.
 */
#include "engine/sdk/analytics/analytics.hpp"

#include <unistd.h>

#include <cctype>
#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/file_read.hpp"
#include "engine/core/log.hpp"
#include "engine/platform/web_request.hpp"

namespace hp::analytics {
namespace fs = std::filesystem;

const char* statusName(DependencyStatus s) {
    switch (s) {
        case DependencyStatus::Available:
            return "Available";
        case DependencyStatus::UnavailableDisabled:
            return "UnavailableDisabled";
        case DependencyStatus::UnavailableInvalid:
            return "UnavailableInvalid";
        case DependencyStatus::UnavailableOther:
            return "UnavailableOther";
    }
    // Reached only by a value outside the enumerators, such as a cast integer.
    return "UnavailableOther";
}

namespace {

// Only makes the name; the folder is created by the first write or dependency check. The process
// id keeps concurrent runs apart, the serial keeps several instances in one process apart: process
// 4711 gets "haulpark-analytics-4711-0", then "-1".
fs::path freshTemporaryFolder() {
    static std::atomic<int> serial{0};
    return fs::temp_directory_path() /
           ("haulpark-analytics-" + std::to_string(getpid()) + "-" + std::to_string(serial++));
}

double unixSeconds() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

Analytics::Analytics(World& world)
    : world_(world), folder_(freshTemporaryFolder()), ownFolder_(true), worker_(world) {}

// The uploader has to be joined here, because destroying a running std::thread ends the program.
// worker_ is the last member and so goes first after this body, while the mutexes and paths its
// jobs use still exist.
Analytics::~Analytics() {
    stopUploader();
    if (ownFolder_) {
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }
}

void Analytics::setDataFolder(fs::path dir) {
    std::string collectorUrl;
    {
        std::lock_guard lock(fileMutex_);
        if (ownFolder_) {
            std::error_code ec;
            // Events already logged to the temporary folder go with it; they are not copied to the
            // new one.
            fs::remove_all(folder_, ec);
        }
        folder_ = std::move(dir);
        ownFolder_ = false;
        probeUrl_.clear();
        // The player's own configuration may name a collector and a probe; nothing else does.
        const fs::path file = folder_ / "analytics-settings.json";
        // Only a regular file of a settings file's size (never a FIFO or a device).
        std::error_code ec;
        FileRead in = fs::exists(fs::symlink_status(file, ec))
                          ? readRegularFile(file, fileLimit::settings)
                          : FileRead{{}, "absent"};
        if (!in.ok() && in.error != "absent")
            log::warn("analytics: {} not read: {}", file.string(), in.error);
        if (in.ok()) {
            // Parsing without exceptions turns bad JSON into a discarded value. That is no object,
            // so text() then gives an empty string for each key.
            auto j = nlohmann::json::parse(in.bytes, nullptr, false);
            auto text = [&](const char* key) {
                return j.is_object() && j.contains(key) && j[key].is_string()
                           ? j[key].get<std::string>()
                           : std::string();
            };
            collectorUrl = text("collectorUrl");
            probeUrl_ = text("probeUrl");
            if (collectorUrl.empty() && probeUrl_.empty())
                log::warn("analytics: {} has no usable \"collectorUrl\" or \"probeUrl\"",
                          file.string());
        }
    }
    // Done after fileMutex_ is released: setCollector joins the old uploader, and logEvent callers
    // should not wait for that. A file without a collector URL leaves an earlier collector
    // running.
    if (!collectorUrl.empty()) {
        CollectorSettings s = collector_;
        s.url = collectorUrl;
        setCollector(s);
    }
}

std::string Analytics::probeUrl() const {
    std::lock_guard lock(fileMutex_);
    return probeUrl_;
}

fs::path Analytics::dataFolder() const {
    std::lock_guard lock(fileMutex_);
    return folder_;
}

// The callback runs after the lock is released, so it may call setAnalyticsCollectionEnabled,
// which takes the same non-recursive mutex.
void Analytics::checkAndFixDependencies(std::function<void(DependencyStatus)> onDone) {
    worker_.schedule(0, [this, done = std::move(onDone)] {
        DependencyStatus status = DependencyStatus::Available;
        {
            std::lock_guard lock(fileMutex_);
            std::error_code ec;
            fs::create_directories(folder_, ec);
            if (ec || access(folder_.c_str(), W_OK) != 0)
                status = DependencyStatus::UnavailableOther;
        }
        if (done) done(status);
    });
}

void Analytics::setAnalyticsCollectionEnabled(bool on) {
    std::vector<std::string> waiting;
    {
        std::lock_guard lock(fileMutex_);
        collecting_.store(on);
        switched_ = true;
        // Taken out under the lock but written after it, since append locks fileMutex_ itself.
        waiting.swap(beforeSwitch_);
    }
    if (on)
        for (std::string& line : waiting) append(std::move(line));
}

bool Analytics::logEvent(std::string_view name) {
    // Stamped on arrival, so an event that waits for the switch keeps the time it was logged.
    nlohmann::json j{{"time", unixSeconds()}, {"name", std::string(name)}};
    {
        std::lock_guard lock(fileMutex_);
        if (!switched_) {
            if (beforeSwitch_.size() >= kMaxWaiting) return false;
            beforeSwitch_.push_back(j.dump());
            return true;
        }
    }
    if (!collecting_.load()) return false;
    return append(j.dump());
}

bool Analytics::append(std::string line) {
    {
        std::lock_guard lock(fileMutex_);
        std::error_code ec;
        fs::create_directories(folder_, ec);
        std::ofstream out(folder_ / "analytics.jsonl", std::ios::app);
        out << line << '\n';
        out.flush();
        // Checked after the flush, so a full disk is noticed for this very line and not at some
        // later write.
        if (!out) {
            log::warn("analytics: could not write {}", (folder_ / "analytics.jsonl").string());
            return false;
        }
    }
    std::lock_guard lock(queueMutex_);
    // Without a collector nothing would empty the queue, so nothing is put in it.
    if (!collector_.url.empty()) {
        waiting_.push_back(std::move(line));
        queueWake_.notify_one();
    }
    return true;
}

// The old thread must be gone before collector_ changes, and both stop flags must be reset before
// a new one starts, or it would leave at once. A refused URL is emptied, which means no thread and
// no queueing.
void Analytics::setCollector(CollectorSettings settings) {
    stopUploader();
    std::string scheme = settings.url.substr(0, settings.url.find(':'));
    for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (!webSchemeAllowed(settings.url) || scheme == "file") {
        if (!settings.url.empty())
            log::warn("analytics: collector '{}' refused: http or https only", settings.url);
        settings.url.clear();
    }
    {
        std::lock_guard lock(queueMutex_);
        collector_ = settings;
        stopping_ = false;
    }
    cancel_ = false;
    if (!collector_.url.empty()) uploader_ = std::thread([this] { upload(); });
}

// stopping_ changes under the mutex so that a waiting uploader cannot miss the wake-up, and
// cancel_ reaches a request in progress. The join happens without the lock, which upload needs in
// order to finish. Lines still in waiting_ stay for the next uploader.
void Analytics::stopUploader() {
    {
        std::lock_guard lock(queueMutex_);
        stopping_ = true;
    }
    cancel_ = true;
    queueWake_.notify_all();
    if (uploader_.joinable()) uploader_.join();
}

void Analytics::upload() {
    using clock = std::chrono::steady_clock;
    std::unique_lock lock(queueMutex_);
    const CollectorSettings s = collector_;
    while (!stopping_) {
        // Wait for a full batch, or for the oldest event to have waited long enough.
        queueWake_.wait(lock, [&] { return stopping_ || !waiting_.empty(); });
        if (stopping_) break;
        // The clock starts when this thread finds the queue filled. With the defaults, 20 events
        // go out at once, while 3 events go out after 30 seconds.
        const auto oldest = clock::now();
        queueWake_.wait_until(lock, oldest + std::chrono::duration<float>(s.flushSeconds),
                              [&] { return stopping_ || waiting_.size() >= s.batchSize; });
        if (stopping_) break;
        std::vector<std::string> batch;
        batch.swap(waiting_);
        // Released while posting and pausing, so that append never waits for the network.
        lock.unlock();
        WebRequestOptions o;
        o.url = s.url;
        o.method = "POST";
        o.headers["Content-Type"] = "application/json";
        o.timeoutSeconds = s.timeoutSeconds;
        o.body = "{\"events\":[";
        for (size_t i = 0; i < batch.size(); ++i) o.body += (i ? "," : "") + batch[i];
        o.body += "]}";
        bool sent = false;
        float pause = s.retrySeconds;
        for (int attempt = 0; attempt < s.maxAttempts && !cancel_; ++attempt) {
            WebResponse r = webFetch(o, &cancel_);
            if (r.ok()) {
                sent = true;
                break;
            }
            std::unique_lock wait(queueMutex_);
            // New events also signal queueWake_, but the predicate looks only at stopping_, so
            // they do not shorten the pause. With the defaults the pauses run 2, 4, 8 seconds and
            // so on.
            if (queueWake_.wait_for(wait, std::chrono::duration<float>(pause),
                                    [&] { return stopping_; }))
                break;
            pause *= 2;
        }
        if (sent)
            posted_ += batch.size();
        else if (!cancel_) {
            ++dropped_;
            log::warn("analytics: gave up posting {} events to the collector", batch.size());
        }
        lock.lock();
    }
}

}  // namespace hp::analytics
