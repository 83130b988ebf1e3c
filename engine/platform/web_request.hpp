#pragma once
// Web requests: http, https and file locations, fetched on a worker thread and
// handed back on the main thread.
//
//   webGet(world, url, [self = Ref<Probe>(this)](const WebResponse& r) {
//       if (self) self->connected = r.ok();        // hold a Ref: the component may be gone
//   });
//   Routine Probe::check() { WebResponse r = co_await WebGet{world(), url}; ... }
//
// Headless (world.waitsForBackgroundWork()), the frame after the request waits for the worker
// and delivers the result at its end, so a run depends only on its inputs. In the window a
// frame only collects results that are already there.
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/core/routine.hpp"
#include "engine/core/world.hpp"

namespace hp {

struct WebResponse {
    long status = 0;  // HTTP status; 200 for a readable file:// location; 0 without a response
    std::string body;
    std::string error;  // empty unless the transfer failed (text of the failure)
    bool ok() const { return error.empty() && status >= 200 && status < 300; }
};

struct WebRequestOptions {
    std::string url;
    std::string method = "GET";  // GET or POST
    std::string body;            // POST only
    std::map<std::string, std::string> headers;
    float timeoutSeconds = 10;
};

// The location's scheme in lower case ("https" for "HTTPS://host/").
std::string webSchemeOf(const std::string& url);
// True for http://, https:// and file:// locations (case-insensitive scheme).
bool webSchemeAllowed(const std::string& url);

// One blocking transfer, for worker threads only. Redirects are followed over http and https
// only. `cancel`, when given, aborts the transfer soon after it turns true. libcurl on the
// desktop (desktop/web_fetch.cpp), the browser's fetch in the browser (browser/web_fetch.cpp).
WebResponse webFetch(const WebRequestOptions& options, const std::atomic<bool>* cancel = nullptr);

// GET off the main thread; onDone runs on the main thread in a later frame of `world`
// (the next frame when world.waitsForBackgroundWork()).
void webGet(World& world, std::string url, std::function<void(const WebResponse&)> onDone,
            float timeoutSeconds = 10);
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
    uint64_t ticket = 0;

    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h);
    WebResponse await_resume();
};

// The world's in-flight requests. Destroying it (with the world) cancels and joins them; their
// callbacks are then never called.
class WebRequests : public System {
  public:
    explicit WebRequests(World& world);
    ~WebRequests() override;
    static WebRequests& of(World& world) { return world.system<WebRequests>(); }

    void start(WebRequestOptions options, std::function<void(const WebResponse&)> onDone);
    size_t inFlight() const { return jobs_.size(); }
    void endOfFrame() override;

    // Routine hand-over (WebGet): the answer to a ticket waits here until taken; answers not
    // taken by the end of the frame they were handed in are dropped.
    uint64_t newTicket() { return ++lastTicket_; }
    void handIn(uint64_t ticket, WebResponse r) { handedIn_[ticket] = std::move(r); }
    WebResponse take(uint64_t ticket);

  private:
    struct Job;
    World& world_;
    std::vector<std::unique_ptr<Job>> jobs_;
    uint64_t lastTicket_ = 0;
    std::unordered_map<uint64_t, WebResponse> handedIn_;
};

}  // namespace hp
