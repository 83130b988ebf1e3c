// Web requests in the browser: its fetch, run synchronously on the pool's worker thread (a
// blocking fetch is only allowed off the page's thread). file:// locations read the game's
// own file system, where the site's packaged files are. The browser follows redirects
// itself, within the page's origin rules.
#include <emscripten/fetch.h>
#include <emscripten/threading.h>

#include <algorithm>
#include <vector>

#include "engine/platform/web_request.hpp"

namespace hp {

WebResponse webFetch(const WebRequestOptions& options, const std::atomic<bool>*) {
    WebResponse r;
    const WebAnswerLimits& limits = webAnswerLimits(options.answer);
    if (!webSchemeAllowed(options.url, limits.fileAllowed)) {
        r.error = webRefusal(options);
        return r;
    }
    if (options.method != "GET" && options.method != "POST") {
        r.error = "unsupported method '" + options.method + "'";
        return r;
    }
    if (webSchemeOf(options.url) == "file") return webReadLocalFile(options, limits);
    if (emscripten_is_main_browser_thread()) {
        r.error = "no blocking fetch on the page's own thread";
        return r;
    }
    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::copy_n(options.method.c_str(), options.method.size() + 1, attr.requestMethod);
    attr.attributes =
        EMSCRIPTEN_FETCH_LOAD_TO_MEMORY | EMSCRIPTEN_FETCH_SYNCHRONOUS | EMSCRIPTEN_FETCH_REPLACE;
    attr.timeoutMSecs = static_cast<unsigned>(std::max(1.f, options.timeoutSeconds * 1000));
    std::vector<const char*> headers;
    for (auto& [k, v] : options.headers) {
        headers.push_back(k.c_str());
        headers.push_back(v.c_str());
    }
    headers.push_back(nullptr);
    attr.requestHeaders = headers.data();
    if (options.method == "POST") {
        attr.requestData = options.body.data();
        attr.requestDataSize = options.body.size();
    }
    emscripten_fetch_t* f = emscripten_fetch(&attr, options.url.c_str());
    if (!f) {
        r.error = "could not start a transfer";
        return r;
    }
    r.status = f->status;
    const size_t bytes = f->data ? static_cast<size_t>(f->numBytes) : 0;
    if (f->status == 0) {
        r.error = f->statusText[0] ? f->statusText : "no answer";
    } else if (limits.keepsBody && bytes > limits.maxBodyBytes) {
        // The browser has it whole already; the game keeps no more than it would have read.
        r.status = 0;
        r.error = "answer larger than " + std::to_string(limits.maxBodyBytes) + " bytes";
    } else if (limits.keepsBody) {
        r.body.assign(f->data, bytes);
    }
    emscripten_fetch_close(f);
    return r;
}

}  // namespace hp
