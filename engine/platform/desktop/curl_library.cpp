/*
 * Opens a libcurl shared library with dlopen, fills a table of function pointers from it and keeps
 * one initialised copy for the process. The lookup and the global initialisation both run inside a
 * single call_once, so threads that arrive together wait for the same outcome. An empty error
 * string is what marks a load as good.
 */
#include "engine/platform/desktop/curl_library.hpp"

#include <dlfcn.h>

#include <mutex>

#include "engine/core/log.hpp"

namespace hp {
namespace {

// Fn is deduced from the field, so the symbol is cast to the type declared there. Only the first
// missing name is kept in error.
template <typename Fn>
bool lookUp(void* handle, const char* name, Fn& fn, std::string& error) {
    fn = reinterpret_cast<Fn>(dlsym(handle, name));
    if (!fn && error.empty()) error = std::string("no function ") + name;
    return fn != nullptr;
}

// The process's one copy: the library's global initialisation is process-wide too.
struct SystemCurl {
    CurlLoad load;
    std::once_flag once;
};
SystemCurl& systemCurlState() {
    static SystemCurl state;
    return state;
}

}  // namespace

CurlLoad loadCurlLibrary(const char* soname) {
    CurlLoad r;
    void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        r.error = std::string("cannot load ") + soname + ": " + (why ? why : "not found");
        return r;
    }
    CurlLibrary& c = r.library;
    std::string missing;
    lookUp(handle, "curl_global_init", c.globalInit, missing);
    lookUp(handle, "curl_easy_init", c.easyInit, missing);
    lookUp(handle, "curl_easy_setopt", c.easySetopt, missing);
    lookUp(handle, "curl_easy_perform", c.easyPerform, missing);
    lookUp(handle, "curl_easy_getinfo", c.easyGetinfo, missing);
    lookUp(handle, "curl_easy_strerror", c.easyStrerror, missing);
    lookUp(handle, "curl_easy_cleanup", c.easyCleanup, missing);
    lookUp(handle, "curl_slist_append", c.slistAppend, missing);
    lookUp(handle, "curl_slist_free_all", c.slistFreeAll, missing);
    if (!missing.empty()) {
        r.error = std::string(soname) + " has " + missing;
        // Pointers found before the miss would dangle once the library is closed, so the table is
        // emptied.
        r.library = {};
        dlclose(handle);
    }
    return r;
}

const CurlLibrary* systemCurl() {
    SystemCurl& s = systemCurlState();
    std::call_once(s.once, [&s] {
        s.load = loadCurlLibrary("libcurl.so.4");
        // The order of the test matters: globalInit is null when the load failed.
        if (s.load.ok() && s.load.library.globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK)
            s.load.error = "libcurl.so.4 did not initialise";
        if (!s.load.ok())
            log::error("web requests: {} (the libcurl4 package); every request fails",
                       s.load.error);
    });
    return s.load.ok() ? &s.load.library : nullptr;
}

const std::string& systemCurlError() {
    // Makes sure the load has been tried, so the text is settled before it is read.
    systemCurl();
    return systemCurlState().load.error;
}

}  // namespace hp
