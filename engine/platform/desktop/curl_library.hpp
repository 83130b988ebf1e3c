#pragma once
// libcurl, opened on the first web request instead of at process start: most runs make none,
// and the library's TLS and login chain is a third of the shared libraries a start would load.
// The header gives the types and constants; the functions come from the system's library.
#include <curl/curl.h>

#include <string>

namespace hp {

// The functions the desktop fetcher calls, typed as the header declares them.
struct CurlLibrary {
    CURLcode (*globalInit)(long flags) = nullptr;
    CURL* (*easyInit)() = nullptr;
    CURLcode (*easySetopt)(CURL*, CURLoption, ...) = nullptr;
    CURLcode (*easyPerform)(CURL*) = nullptr;
    CURLcode (*easyGetinfo)(CURL*, CURLINFO, ...) = nullptr;
    const char* (*easyStrerror)(CURLcode) = nullptr;
    void (*easyCleanup)(CURL*) = nullptr;
    curl_slist* (*slistAppend)(curl_slist*, const char*) = nullptr;
    void (*slistFreeAll)(curl_slist*) = nullptr;
};

struct CurlLoad {
    CurlLibrary library;
    std::string error;  // empty when every function was found
    bool ok() const { return error.empty(); }
};

// Opens `soname` and looks up every function; the error names the library and what failed.
// Never closed: the functions stay valid for the life of the process.
CurlLoad loadCurlLibrary(const char* soname);

// The system's libcurl.so.4, opened and initialised on the first call (from any thread); on a
// failure the reason is logged once and every later call gives the same nullptr.
const CurlLibrary* systemCurl();
// Why systemCurl() gave nullptr; empty when it did not.
const std::string& systemCurlError();

}  // namespace hp
