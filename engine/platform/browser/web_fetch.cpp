// Web requests in the browser: its fetch, run synchronously on the request's worker thread
// (a blocking fetch is only allowed off the page's thread). file:// locations read the
// game's own file system, where the site's packaged files are.
#include <emscripten/fetch.h>
#include <emscripten/threading.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <vector>

#include "engine/platform/web_request.hpp"

namespace hp {
namespace {

WebResponse readFile(const std::string& url) {
    WebResponse r;
    std::string path = url.substr(url.find("://") + 3);
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        r.error = "cannot read '" + path + "'";
        return r;
    }
    std::ostringstream body;
    body << in.rdbuf();
    r.status = 200;
    r.body = std::move(body).str();
    return r;
}

}  // namespace

WebResponse webFetch(const WebRequestOptions& options, const std::atomic<bool>*) {
    WebResponse r;
    if (!webSchemeAllowed(options.url)) {
        r.error = "refused location '" + options.url + "': only http, https and file are fetched";
        return r;
    }
    if (webSchemeOf(options.url) == "file") return readFile(options.url);
    if (options.method != "GET" && options.method != "POST") {
        r.error = "unsupported method '" + options.method + "'";
        return r;
    }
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
    if (f->status == 0) {
        r.error = f->statusText[0] ? f->statusText : "no answer";
    } else if (f->data && f->numBytes > 0) {
        r.body.assign(f->data, static_cast<size_t>(f->numBytes));
    }
    emscripten_fetch_close(f);
    return r;
}

}  // namespace hp
