// Web requests on the desktop: libcurl, opened on the first request (curl_library.hpp).
#include <algorithm>

#include "engine/platform/desktop/curl_library.hpp"
#include "engine/platform/web_request.hpp"

namespace hp {
namespace {

// Where the body goes: kept up to its limit; past it (or at once, for a status-only answer)
// the transfer stops.
struct BodySink {
    // Points into the response webFetch is building, which must outlive the transfer.
    std::string* body;
    WebAnswerLimits limits;
    bool overrun = false;
    bool statusTaken = false;
};

// libcurl hands over the body piece by piece and takes a returned count other than size * n as a
// write error. The flags set here let finish tell an intended stop from an overrun.
size_t takeBody(char* data, size_t size, size_t n, void* user) {
    auto* sink = static_cast<BodySink*>(user);
    const size_t bytes = size * n;
    if (!sink->limits.keepsBody) {
        sink->statusTaken = true;
        // For an empty piece 0 would mean success, so 1 is returned instead.
        return bytes == 0 ? 1 : 0;  // anything but `bytes` stops the transfer
    }
    // The piece that would cross the limit is dropped whole: with a limit of 1000 and 900 held, a
    // piece of 200 sets overrun.
    if (sink->body->size() + bytes > sink->limits.maxBodyBytes) {
        sink->overrun = true;
        return bytes == 0 ? 1 : 0;
    }
    sink->body->append(data, bytes);
    return bytes;
}

// A nonzero result ends the transfer with CURLE_ABORTED_BY_CALLBACK. A null flag means the request
// cannot be cancelled.
int checkCancel(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* cancel = static_cast<const std::atomic<bool>*>(user);
    return cancel && cancel->load(std::memory_order_acquire) ? 1 : 0;
}

// libcurl keeps the addresses of sink, errorText and cancel, so they must stay alive until the
// handle is cleaned up. It copies the URL and the scheme strings, which is why a temporary will do
// for those.
void setTransferOptions(const CurlLibrary& lib, CURL* curl, const WebRequestOptions& options,
                        BodySink& sink, char* errorText, const std::atomic<bool>* cancel) {
    // A total timeout of 0 means no limit to libcurl, so the value is raised to at least 1 ms: 0
    // seconds gives 1, and 2 seconds gives 2000.
    const long timeoutMs = std::max(1L, static_cast<long>(options.timeoutSeconds * 1000));
    lib.easySetopt(curl, CURLOPT_URL, options.url.c_str());
    // file:// locations never reach the library (readLocalFile).
    lib.easySetopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // A web page must never redirect the game into its own files, nor to another scheme.
    lib.easySetopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, webSchemeOf(options.url).c_str());
    lib.easySetopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    lib.easySetopt(curl, CURLOPT_MAXREDIRS, 5L);
    // Keeps libcurl from using signals for its timeouts, which does not go well with several
    // threads.
    lib.easySetopt(curl, CURLOPT_NOSIGNAL, 1L);
    lib.easySetopt(curl, CURLOPT_TIMEOUT_MS, timeoutMs);
    lib.easySetopt(curl, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
    lib.easySetopt(curl, CURLOPT_ERRORBUFFER, errorText);
    lib.easySetopt(curl, CURLOPT_WRITEFUNCTION, takeBody);
    lib.easySetopt(curl, CURLOPT_WRITEDATA, &sink);
    // A length announced beyond the limit fails before any of it comes.
    if (sink.limits.keepsBody)
        lib.easySetopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(sink.limits.maxBodyBytes));
    // The progress callback runs only while NOPROGRESS is off, so cancelling depends on this.
    lib.easySetopt(curl, CURLOPT_NOPROGRESS, 0L);
    lib.easySetopt(curl, CURLOPT_XFERINFOFUNCTION, checkCancel);
    lib.easySetopt(curl, CURLOPT_XFERINFODATA, cancel);
    lib.easySetopt(curl, CURLOPT_USERAGENT, "haulpark");
}

// Reads the transfer's outcome into `r`.
void finish(const CurlLibrary& lib, CURL* curl, CURLcode rc, const BodySink& sink,
            const char* errorText, WebResponse& r) {
    // The stop takeBody makes for a status-only answer comes back as a write error, yet the status
    // has arrived by then, so it counts as success.
    const bool stoppedForStatus = rc == CURLE_WRITE_ERROR && sink.statusTaken;
    if (rc == CURLE_OK || stoppedForStatus) {
        lib.easyGetinfo(curl, CURLINFO_RESPONSE_CODE, &r.status);
        return;
    }
    // A failed transfer keeps neither its HTTP status nor the part of the body that came.
    r.status = 0;
    r.body.clear();
    if (sink.overrun || rc == CURLE_FILESIZE_EXCEEDED)
        r.error = "answer larger than " + std::to_string(sink.limits.maxBodyBytes) +
                  " bytes: transfer stopped";
    else if (rc == CURLE_ABORTED_BY_CALLBACK)
        r.error = "cancelled";
    else
        r.error = errorText[0] ? errorText : lib.easyStrerror(rc);
}

}  // namespace

// Runs one request to its end on the calling thread. The scheme and the method are checked before
// libcurl is loaded, and a file URL is answered without it, so these cases do not depend on the
// library being installed.
WebResponse webFetch(const WebRequestOptions& options, const std::atomic<bool>* cancel) {
    WebResponse r;
    BodySink sink{&r.body, webAnswerLimits(options.answer)};
    if (!webSchemeAllowed(options.url, sink.limits.fileAllowed)) {
        r.error = webRefusal(options);
        return r;
    }
    if (options.method != "GET" && options.method != "POST") {
        r.error = "unsupported method '" + options.method + "'";
        return r;
    }
    if (webSchemeOf(options.url) == "file") return webReadLocalFile(options, sink.limits);
    const CurlLibrary* loaded = systemCurl();
    if (!loaded) {
        r.error = "web requests unavailable: " + systemCurlError();
        return r;
    }
    const CurlLibrary& lib = *loaded;
    CURL* curl = lib.easyInit();
    if (!curl) {
        r.error = "could not start a transfer";
        return r;
    }
    // Starts empty so that finish can see whether libcurl wrote a message, and fall back on
    // easyStrerror if not.
    char errorText[CURL_ERROR_SIZE] = {};
    setTransferOptions(lib, curl, options, sink, errorText, cancel);
    if (options.method == "POST") {
        lib.easySetopt(curl, CURLOPT_POST, 1L);
        // libcurl does not copy this body, so options.body must stay unchanged until the transfer
        // ends. The explicit size lets it contain zero bytes.
        lib.easySetopt(curl, CURLOPT_POSTFIELDS, options.body.c_str());
        lib.easySetopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(options.body.size()));
    }
    curl_slist* headers = nullptr;
    for (auto& [k, v] : options.headers) headers = lib.slistAppend(headers, (k + ": " + v).c_str());
    if (headers) lib.easySetopt(curl, CURLOPT_HTTPHEADER, headers);

    const CURLcode rc = lib.easyPerform(curl);
    finish(lib, curl, rc, sink, errorText, r);
    // The transfer reads the header list, so it is freed only afterwards; freeing a null list does
    // nothing.
    lib.slistFreeAll(headers);
    lib.easyCleanup(curl);
    return r;
}

}  // namespace hp
