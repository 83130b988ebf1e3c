#pragma once
// Web requests: http and https locations (file locations only for the game's own pictures),
// fetched on a small pool of worker threads and handed back on the main thread.
//
//   webGet(world, url, [self = Ref<Probe>(this)](const WebResponse& r) {
//       if (self) self->connected = r.ok();        // hold a Ref: the component may be gone
//   }, WebAnswer::status);
//   Routine Probe::check() { WebResponse r = co_await WebGet{world(), url}; ... }
//
// Every request says what its answer is for (WebAnswer); that sets how much of the body is
// kept: past the limit the transfer stops and the response carries an error. A status-only
// request keeps no body at all and stops as soon as the status is known.
//
// At most `WebRequests::workerCount` transfers run at once and at most
// `WebRequests::maxOpen` requests are open (running, waiting or not yet delivered); past
// that a request fails at once with a logged error, answered like any other.
//
// Headless (world.waitsForBackgroundWork()), the frame after the request waits for the worker
// and delivers the result at its end, so a run depends only on its inputs. In the window a
// frame only collects results that are already there.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "engine/core/routine.hpp"
#include "engine/core/world.hpp"

namespace hp {

struct WebResponse {
    long status = 0;  // HTTP status; 200 for a readable file:// location; 0 without a response
    std::string body;
    std::string error;  // empty unless the transfer failed (text of the failure)
    bool ok() const { return error.empty() && status >= 200 && status < 300; }
};

// What an answer is used for.
enum class WebAnswer {
    status,   // only the status is used (reachability probes): no body is kept
    text,     // a short text answer (collector replies, small pages)
    picture,  // a picture; the only use that may name a file:// location (the game's own)
};

struct WebAnswerLimits {
    size_t maxBodyBytes;  // a longer body stops the transfer with an error
    bool keepsBody;
    bool fileAllowed;
};
const WebAnswerLimits& webAnswerLimits(WebAnswer answer);

struct WebRequestOptions {
    std::string url;
    std::string method = "GET";  // GET or POST
    std::string body;            // POST only
    std::map<std::string, std::string> headers;
    float timeoutSeconds = 10;
    WebAnswer answer = WebAnswer::text;
};

// True for http:// and https:// locations, and file:// ones when `fileToo` (schemes compared
// without regard to case).
bool webSchemeAllowed(std::string_view url, bool fileToo = false);

// What both fetchers share: the scheme in lower case ("https" for "HTTPS://host/"), the error
// of a refused location, and a file:// location read (a regular file within the answer's
// limit, never a FIFO or device).
std::string webSchemeOf(std::string_view url);
std::string webRefusal(const WebRequestOptions& options);
WebResponse webReadLocalFile(const WebRequestOptions& options, const WebAnswerLimits& limits);

// One blocking transfer, for worker threads only. Redirects are followed over http and https
// only. `cancel`, when given, aborts the transfer soon after it turns true. libcurl on the
// desktop (desktop/web_fetch.cpp), the browser's fetch in the browser (browser/web_fetch.cpp).
WebResponse webFetch(const WebRequestOptions& options, const std::atomic<bool>* cancel = nullptr);

// GET off the main thread; onDone runs on the main thread in a later frame of `world`
// (the next frame when world.waitsForBackgroundWork()).
void webGet(World& world, std::string url, std::function<void(const WebResponse&)> onDone,
            float timeoutSeconds = 10, WebAnswer answer = WebAnswer::text);
// Any method; same delivery as webGet.
void webRequest(World& world, WebRequestOptions options,
                std::function<void(const WebResponse&)> onDone);

// For routines (engine/core/routine.hpp): co_await WebGet{world, url} yields the WebResponse.
// Kept trivially destructible: the awaited object is a temporary in the routine's frame, and
// the response waits in the world's WebRequests until the routine takes it.
struct WebGet {
    World& world;
    std::string_view url;
    float timeoutSeconds = 10;
    WebAnswer answer = WebAnswer::text;
    uint64_t ticket = 0;

    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h);
    WebResponse await_resume();
};

// The world's open requests and the workers that fetch them. Destroying it (with the world)
// cancels and joins them; their callbacks are then never called.
class WebRequests : public System {
  public:
    static constexpr size_t workerCount = 4;
    static constexpr size_t maxOpen = 64;

    explicit WebRequests(World& world);
    ~WebRequests() override;
    static WebRequests& of(World& world) { return world.system<WebRequests>(); }

    void start(WebRequestOptions options, std::function<void(const WebResponse&)> onDone);
    size_t inFlight() const { return jobs_.size(); }
    size_t workersStarted() const { return workers_.size(); }
    void endOfFrame() override;

    // Routine hand-over (WebGet): the answer to a ticket waits here until taken; answers not
    // taken by the end of the frame they were handed in are dropped.
    uint64_t newTicket() { return ++lastTicket_; }
    void handIn(uint64_t ticket, WebResponse r) { handedIn_[ticket] = std::move(r); }
    WebResponse take(uint64_t ticket);

  private:
    struct Job;
    void answerAtOnce(Job& job, std::string error);
    void work();
    void waitFor(const Job& job);

    World& world_;
    std::vector<std::unique_ptr<Job>> jobs_;  // open requests, in the order asked
    uint64_t lastTicket_ = 0;
    std::unordered_map<uint64_t, WebResponse> handedIn_;

    std::mutex mutex_;                  // guards waiting_, stopping_ and every job's `done`
    std::condition_variable wake_;      // workers: a job is waiting, or stop
    std::condition_variable finished_;  // main thread: a job is done
    std::deque<Job*> waiting_;
    bool stopping_ = false;
    std::vector<std::thread> workers_;  // started as requests come, up to workerCount
};

}  // namespace hp
