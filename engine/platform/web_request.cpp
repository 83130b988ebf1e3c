/*
 * Runs each libcurl transfer to its end on its own worker thread and hands the result to a
 * callback at the end of a frame. A started request becomes a job holding its thread, flags and
 * response; the worker fills the response and then sets `done`, and endOfFrame() joins the thread
 * before it reads the response. The awaitable form builds on the same path: its callback fills a
 * shared box, the routine's wait condition moves the answer into the ticket map, and the resumed
 * routine takes it out. Jobs and tickets are touched on the main thread only, so they need no
 * lock.
 */
#include "engine/platform/web_request.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <mutex>
#include <thread>

#include "engine/core/log.hpp"

namespace hp {
namespace {

std::string lowerScheme(const std::string& url) {
    std::string s = url.substr(0, url.find(':'));
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// libcurl may call this many times for one body. Returning any count other than size * n would
// make it abort the transfer with a write error.
size_t appendBody(char* data, size_t size, size_t n, void* user) {
    static_cast<std::string*>(user)->append(data, size * n);
    return size * n;
}

// A non-zero result makes libcurl stop with CURLE_ABORTED_BY_CALLBACK, which webFetch reports as
// "cancelled". A null flag means the transfer cannot be cancelled.
int checkCancel(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* cancel = static_cast<const std::atomic<bool>*>(user);
    return cancel && cancel->load(std::memory_order_acquire) ? 1 : 0;
}

// Several workers can reach their first transfer together, and global initialisation is not
// thread-safe in every libcurl build, so one of them does it while the others wait.
void initCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

bool webSchemeAllowed(const std::string& url) {
    if (url.find("://") == std::string::npos) return false;
    std::string s = lowerScheme(url);
    return s == "http" || s == "https" || s == "file";
}

WebResponse webFetch(const WebRequestOptions& options, const std::atomic<bool>* cancel) {
    WebResponse r;
    if (!webSchemeAllowed(options.url)) {
        r.error = "refused location '" + options.url + "': only http, https and file are fetched";
        return r;
    }
    initCurlOnce();
    CURL* curl = curl_easy_init();
    if (!curl) {
        r.error = "could not start a transfer";
        return r;
    }
    char errorText[CURL_ERROR_SIZE] = {};
    const bool isFile = lowerScheme(options.url) == "file";
    // libcurl reads a timeout of 0 as "no limit of mine", so the value is kept at 1 ms or more:
    // 0.0004 s would be cut to 0 and becomes 1, as does a negative time.
    const long timeoutMs = std::max(1L, static_cast<long>(options.timeoutSeconds * 1000));
    curl_easy_setopt(curl, CURLOPT_URL, options.url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https,file");
    // A web page must never redirect the game into its own files.
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    // Keeps libcurl from using signals for its timeouts, which does not work with transfers on
    // several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeoutMs);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
    // libcurl writes into this buffer during the transfer, so it must outlive the handle's use. It
    // starts zeroed so that an empty first character means no detailed text was given.
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &r.body);
    // The progress callback is off by default; without this line checkCancel would never be
    // called.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, checkCancel);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, cancel);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "haulpark");
    if (options.method == "POST") {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        // libcurl keeps only the pointer, so options.body must stay unchanged until the transfer
        // ends. The explicit size lets a body with zero bytes go out whole.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, options.body.c_str());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(options.body.size()));
    } else if (options.method != "GET") {
        curl_easy_cleanup(curl);
        r.error = "unsupported method '" + options.method + "'";
        return r;
    }
    curl_slist* headers = nullptr;
    for (auto& [k, v] : options.headers)
        headers = curl_slist_append(headers, (k + ": " + v).c_str());
    if (headers) curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);

    CURLcode rc = curl_easy_perform(curl);
    // CURLE_OK only means the transfer completed: a 404 arrives here with its status and body and
    // an empty error, and ok() is then false through the status.
    if (rc == CURLE_OK) {
        if (isFile) {
            // A file transfer has no response code, and a status of 0 would make ok() false for a
            // file that was read.
            r.status = 200;
        } else {
            curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &r.status);
        }
    } else {
        r.status = 0;
        r.error = errorText[0] ? errorText : curl_easy_strerror(rc);
        if (rc == CURLE_ABORTED_BY_CALLBACK) r.error = "cancelled";
        // Drops whatever part arrived before the failure, so a failed response never carries a
        // truncated body.
        r.body.clear();
    }
    // The handle refers to this list without copying it, so it is freed only after the transfer.
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return r;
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
    // All jobs are told to stop before the first join, so the workers wind down together instead
    // of one after another.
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
        // The worker keeps this raw pointer. It stays valid when the unique_ptr moves into jobs_
        // or the vector grows, because the Job itself does not move, and it is joined before it is
        // destroyed.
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
        // In this mode `done` is not consulted, so network speed cannot change the frame of
        // delivery. A request made at frame count 10 is skipped while the count is 10 and answered
        // when it reads 11.
        if (wait) {
            // Headless: everything asked for before this frame is answered now, nothing else.
            if (j->frame >= now) continue;
        } else if (!j->done.load(std::memory_order_acquire)) {
            continue;
        }
        // Blocks until the transfer ends in the waiting mode; otherwise the worker has already set
        // `done` and is about to exit. Refused requests have no thread to join.
        if (j->worker.joinable()) j->worker.join();
        // Leaves a null entry in jobs_, which the erase below removes. Callbacks run only after
        // that, since a new request would change the vector during the loop.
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

// An answer can be taken once. An unknown, dropped or already taken ticket gives status 0 and an
// error text, so ok() is false.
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
    // Shared by the callback and the wait condition, so a late answer still has somewhere to go if
    // the routine and its condition are gone.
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
    // Handing in only when the routine is about to resume matters because endOfFrame() clears
    // untaken answers; an earlier hand-over could be lost.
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
