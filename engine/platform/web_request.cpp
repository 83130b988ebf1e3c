/*
 * Runs web requests on worker threads and hands the answers back on the main thread. start()
 * stores a job in jobs_, which owns it, and queues a plain pointer in waiting_; a worker takes
 * that, fetches without the lock, then fills in the response and sets done. endOfFrame() collects
 * finished jobs and runs their callbacks. Workers never touch jobs_ or workers_, so these need no
 * lock; mutex_ covers what both sides use. A routine's answer takes one more step: its wait
 * condition puts it in handedIn_ under a ticket, where await_resume() fetches it.
 */
#include "engine/platform/web_request.hpp"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <thread>

#include "engine/core/file_read.hpp"
#include "engine/core/log.hpp"

namespace hp {
namespace {

// One row per use of an answer. Pictures are the consent and splash pages (well under 1 MB).
struct AnswerRow {
    WebAnswer answer;
    WebAnswerLimits limits;
};
constexpr AnswerRow answerTable[] = {
    {WebAnswer::status, {0, false, false}},
    {WebAnswer::text, {64 * 1024, true, false}},
    {WebAnswer::picture, {4 * 1024 * 1024, true, true}},
};

std::string lowerScheme(std::string_view url) {
    // Without a colon, find() gives npos and the whole text comes back in lower case.
    std::string s(url.substr(0, url.find(':')));
    // The unsigned char parameter matters: tolower() is undefined for negative char values.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

}  // namespace

const WebAnswerLimits& webAnswerLimits(WebAnswer answer) {
    for (const AnswerRow& row : answerTable)
        if (row.answer == answer) return row.limits;
    // A value without a row gets the strictest limits: no body and no file locations.
    return answerTable[0].limits;
}

bool webSchemeAllowed(std::string_view url, bool fileToo) {
    const size_t colon = url.find("://");
    if (colon == std::string_view::npos) return false;
    std::string s = lowerScheme(url);
    return s == "http" || s == "https" || (fileToo && s == "file");
}

std::string webSchemeOf(std::string_view url) {
    return lowerScheme(url);
}

std::string webRefusal(const WebRequestOptions& o) {
    return "refused location '" + o.url + "': only " +
           (webAnswerLimits(o.answer).fileAllowed ? "http, https and file" : "http and https") +
           " are fetched";
}

// A file:// location: only a regular file within the answer's limit, never a FIFO or device.
WebResponse webReadLocalFile(const WebRequestOptions& options, const WebAnswerLimits& limits) {
    WebResponse r;
    const std::optional<std::filesystem::path> path = pathOfFileUrl(options.url);
    if (!path) {
        r.error = "refused location '" + options.url + "': not a local file";
        return r;
    }
    // With a limit of 0 for answers that keep no body. Whether a file location is allowed is not
    // checked here; start() does that before queueing.
    FileRead read = readRegularFile(*path, limits.keepsBody ? limits.maxBodyBytes : 0);
    if (!read.ok()) {
        r.error = path->string() + ": " + read.error;
        return r;
    }
    r.status = 200;
    if (limits.keepsBody) r.body = std::move(read.bytes);
    return r;
}

// --- the pool, and delivery on the main thread ---

struct WebRequests::Job {
    WebRequestOptions options;
    // Atomic because the destructor sets it without the mutex while a transfer may be reading it.
    std::atomic<bool> cancel{false};
    bool done = false;     // under WebRequests::mutex_
    WebResponse response;  // written by the worker before `done`
    long long frame = 0;   // the frame it was asked for in
    std::function<void(const WebResponse&)> onDone;
};

WebRequests::WebRequests(World& world) : world_(world) {}

WebRequests::~WebRequests() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        waiting_.clear();  // never started: nothing to cancel
    }
    // Jobs stay in jobs_ until the joins below are done, since a cancelled worker still writes its
    // response into its job.
    for (auto& j : jobs_) j->cancel.store(true, std::memory_order_release);
    wake_.notify_all();
    for (auto& w : workers_) w.join();
}

void WebRequests::work() {
    std::unique_lock lock(mutex_);
    while (true) {
        wake_.wait(lock, [&] { return stopping_ || !waiting_.empty(); });
        if (stopping_) return;
        Job* job = waiting_.front();
        waiting_.pop_front();
        // Released for the transfer, so other workers can take jobs and the main thread can queue
        // or collect meanwhile. The job pointer stays valid: endOfFrame() removes a job only once
        // done is set.
        lock.unlock();
        WebResponse r = webFetch(job->options, &job->cancel);
        lock.lock();
        job->response = std::move(r);
        job->done = true;
        finished_.notify_all();
    }
}

// Refused before it starts, but still answered in a later frame like any other request.
void WebRequests::answerAtOnce(Job& job, std::string error) {
    log::error("web request {}", error);
    std::lock_guard lock(mutex_);
    job.response.error = std::move(error);
    job.done = true;
}

void WebRequests::start(WebRequestOptions options, std::function<void(const WebResponse&)> onDone) {
    auto job = std::make_unique<Job>();
    job->frame = world_.time().frameCount;
    job->onDone = std::move(onDone);
    Job& j = *job;
    // Counted before this job is added: with 64 open, the 65th is refused, yet it still enters
    // jobs_ so that its callback gets the error.
    const bool full = jobs_.size() >= maxOpen;
    // Must come before the options are moved into the job, which empties the url.
    const bool allowed = webSchemeAllowed(options.url, webAnswerLimits(options.answer).fileAllowed);
    j.options = std::move(options);
    jobs_.push_back(std::move(job));
    if (full)
        return answerAtOnce(j, "to '" + j.options.url + "' refused: " + std::to_string(maxOpen) +
                                   " requests are open already");
    if (!allowed) return answerAtOnce(j, webRefusal(j.options));
    {
        std::lock_guard lock(mutex_);
        waiting_.push_back(&j);
    }
    // Adds at most one thread per request, and none beyond the open jobs: a second request starts
    // a second worker only if the first is still open. A new worker finds the queued job even if
    // it misses the notify, as it tests the queue before sleeping.
    if (workers_.size() < std::min(workerCount, jobs_.size()))
        workers_.emplace_back([this] { work(); });
    wake_.notify_one();
}

void WebRequests::waitFor(const Job& job) {
    std::unique_lock lock(mutex_);
    finished_.wait(lock, [&] { return job.done; });
}

void WebRequests::endOfFrame() {
    const long long now = world_.time().frameCount;
    const bool wait = world_.waitsForBackgroundWork();
    std::vector<std::unique_ptr<Job>> finished;
    for (auto& j : jobs_) {
        if (wait) {
            // Headless: everything asked for before this frame is answered now, nothing else.
            if (j->frame >= now) continue;
            waitFor(*j);
        } else {
            std::lock_guard lock(mutex_);
            if (!j->done) continue;
        }
        finished.push_back(std::move(j));
    }
    // Collected jobs left null pointers behind; they go before the callbacks run, so start()
    // counts only requests still open.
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
            float timeoutSeconds, WebAnswer answer) {
    WebRequestOptions o;
    o.url = std::move(url);
    o.timeoutSeconds = timeoutSeconds;
    o.answer = answer;
    webRequest(world, std::move(o), std::move(onDone));
}
WebResponse WebRequests::take(uint64_t ticket) {
    auto it = handedIn_.find(ticket);
    // An unknown, already taken or dropped ticket yields an error with status 0, so ok() is false.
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
    // Shared by the callback and the wait condition, so whichever outlives the other still has a
    // valid box.
    auto box = std::make_shared<Box>();
    auto& requests = WebRequests::of(world);
    ticket = requests.newTicket();
    webGet(
        world, std::string(url),
        [box](const WebResponse& r) {
            box->response = r;
            box->done = true;
        },
        timeoutSeconds, answer);
    // The wait lives in the routine's promise; it hands the answer over just before the
    // routine resumes.
    Routine::Wait w;
    w.kind = Routine::Wait::Kind::until;
    w.ready = [box, &requests, t = ticket] {
        if (!box->done) return false;
        // Moves the response out of the box, so the condition is good for a single true result.
        requests.handIn(t, std::move(box->response));
        return true;
    };
    h.promise().wait = std::move(w);
}

WebResponse WebGet::await_resume() {
    return WebRequests::of(world).take(ticket);
}

}  // namespace hp
