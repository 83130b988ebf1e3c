// Web requests on the desktop: libcurl.
#include <curl/curl.h>

#include <algorithm>
#include <mutex>

#include "engine/platform/web_request.hpp"

namespace hp {
namespace {

size_t appendBody(char* data, size_t size, size_t n, void* user) {
    static_cast<std::string*>(user)->append(data, size * n);
    return size * n;
}

int checkCancel(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* cancel = static_cast<const std::atomic<bool>*>(user);
    return cancel && cancel->load(std::memory_order_acquire) ? 1 : 0;
}

void initCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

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
    const bool isFile = webSchemeOf(options.url) == "file";
    const long timeoutMs = std::max(1L, static_cast<long>(options.timeoutSeconds * 1000));
    curl_easy_setopt(curl, CURLOPT_URL, options.url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https,file");
    // A web page must never redirect the game into its own files.
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeoutMs);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &r.body);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, checkCancel);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, cancel);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "haulpark");
    if (options.method == "POST") {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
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
    if (rc == CURLE_OK) {
        if (isFile) {
            r.status = 200;
        } else {
            curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &r.status);
        }
    } else {
        r.status = 0;
        r.error = errorText[0] ? errorText : curl_easy_strerror(rc);
        if (rc == CURLE_ABORTED_BY_CALLBACK) r.error = "cancelled";
        r.body.clear();
    }
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return r;
}

}  // namespace hp
