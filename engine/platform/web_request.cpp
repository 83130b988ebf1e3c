#include "engine/platform/web_request.hpp"

#include <algorithm>
#include <cctype>
#include <thread>

#include "engine/core/log.hpp"

namespace hp {

std::string webSchemeOf(const std::string& url) {
    std::string s = url.substr(0, url.find(':'));
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

bool webSchemeAllowed(const std::string& url) {
    if (url.find("://") == std::string::npos) return false;
    std::string s = webSchemeOf(url);
    return s == "http" || s == "https" || s == "file";
}

// --- delivery on the main thread ---

struct WebRequests::Job {
    std::thread worker;
    std::atomic<bool> done{false};
    std::atomic<bool> cancel{false};
    WebResponse response;  // written by the worker before `done`
    long long frame = 0;   // the frame it was asked for in
    std::function<void(const WebResponse&)> onDone;
};

WebRequests::WebRequests(World& world) : world_(world) {}

WebRequests::~WebRequests() {
    for (auto& j : jobs_) j->cancel.store(true, std::memory_order_release);
    for (auto& j : jobs_)
        if (j->worker.joinable()) j->worker.join();
}

void WebRequests::start(WebRequestOptions options, std::function<void(const WebResponse&)> onDone) {
    auto job = std::make_unique<Job>();
    job->frame = world_.time().frameCount;
    job->onDone = std::move(onDone);
    if (!webSchemeAllowed(options.url)) {
        // Refused at once, but still answered in a later frame like any other request.
        job->response.error =
            "refused location '" + options.url + "': only http, https and file are fetched";
        log::warn("web request {}", job->response.error);
        job->done.store(true, std::memory_order_release);
    } else {
        Job* j = job.get();
        j->worker = std::thread([j, opts = std::move(options)] {
            j->response = webFetch(opts, &j->cancel);
            j->done.store(true, std::memory_order_release);
        });
    }
    jobs_.push_back(std::move(job));
}

void WebRequests::endOfFrame() {
    const long long now = world_.time().frameCount;
    const bool wait = world_.waitsForBackgroundWork();
    std::vector<std::unique_ptr<Job>> finished;
    for (auto& j : jobs_) {
        if (wait) {
            // Headless: everything asked for before this frame is answered now, nothing else.
            if (j->frame >= now) continue;
        } else if (!j->done.load(std::memory_order_acquire)) {
            continue;
        }
        if (j->worker.joinable()) j->worker.join();
        finished.push_back(std::move(j));
    }
    std::erase_if(jobs_, [](auto& j) { return !j; });
    handedIn_.clear();
    // Callbacks may start new requests; those land in jobs_ for a later frame.
    for (auto& j : finished) {
        if (!j->onDone) continue;
        world_.guard(nullptr, "web request callback", [&] { j->onDone(j->response); });
    }
}

void webRequest(World& world, WebRequestOptions options,
                std::function<void(const WebResponse&)> onDone) {
    WebRequests::of(world).start(std::move(options), std::move(onDone));
}

void webGet(World& world, std::string url, std::function<void(const WebResponse&)> onDone,
            float timeoutSeconds) {
    WebRequestOptions o;
    o.url = std::move(url);
    o.timeoutSeconds = timeoutSeconds;
    webRequest(world, std::move(o), std::move(onDone));
}

WebResponse WebRequests::take(uint64_t ticket) {
    auto it = handedIn_.find(ticket);
    if (it == handedIn_.end()) {
        WebResponse r;
        r.error = "no answer for this request";
        return r;
    }
    WebResponse r = std::move(it->second);
    handedIn_.erase(it);
    return r;
}

void WebGet::await_suspend(Routine::Handle h) {
    struct Box {
        bool done = false;
        WebResponse response;
    };
    auto box = std::make_shared<Box>();
    auto& requests = WebRequests::of(world);
    ticket = requests.newTicket();
    webGet(
        world, std::string(url),
        [box](const WebResponse& r) {
            box->response = r;
            box->done = true;
        },
        timeoutSeconds);
    // The wait lives in the routine's promise; it hands the answer over just before the
    // routine resumes.
    Routine::Wait w;
    w.kind = Routine::Wait::Kind::until;
    w.ready = [box, &requests, t = ticket] {
        if (!box->done) return false;
        requests.handIn(t, std::move(box->response));
        return true;
    };
    h.promise().wait = std::move(w);
}

WebResponse WebGet::await_resume() {
    return WebRequests::of(world).take(ticket);
}

}  // namespace hp
