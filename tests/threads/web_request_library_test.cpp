// The desktop's request library is opened on the first request, not at start, and a request
// made through the library opened that way fetches as before.
#include <link.h>

#include <gtest/gtest.h>
#include <httplib.h>

#include <string>

#include "engine/core/world.hpp"
#include "engine/platform/desktop/curl_library.hpp"
#include "engine/platform/web_request.hpp"
#include "tests/threads/loopback_server.hpp"

namespace hp {
namespace {

bool curlLoaded() {
    return dl_iterate_phdr(
               [](dl_phdr_info* info, size_t, void*) {
                   return info->dlpi_name &&
                                  std::string(info->dlpi_name).find("libcurl") != std::string::npos
                              ? 1
                              : 0;
               },
               nullptr) != 0;
}

TEST(WebRequestLibrary, OpenedByTheFirstRequestWhichThenFetches) {
    // ctest runs each test in a process of its own; run together, an earlier test may have
    // made the first request.
    if (curlLoaded()) GTEST_SKIP() << "a request was made earlier in this process";
    LoopbackServer server;
    server.http.Get("/ok", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content("fine " + req.get_header_value("User-Agent"), "text/plain");
    });
    server.http.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content(req.body, "text/plain");
    });
    server.start();

    World world;
    EXPECT_FALSE(curlLoaded());  // a world alone, and its request pool, never open it
    WebResponse got, posted;
    webGet(world, server.url("/ok"), [&](const WebResponse& r) { got = r; });
    WebRequestOptions post;
    post.url = server.url("/echo");
    post.method = "POST";
    post.body = "a=1";
    webRequest(world, post, [&](const WebResponse& r) { posted = r; });
    world.frame(1 / 60.f);
    EXPECT_TRUE(curlLoaded());
    EXPECT_EQ(got.status, 200) << got.error;
    EXPECT_EQ(got.body, "fine haulpark");
    EXPECT_EQ(posted.status, 200) << posted.error;
    EXPECT_EQ(posted.body, "a=1");
}

TEST(WebRequestLibrary, AMissingOrWrongLibraryIsAnErrorNamingIt) {
    struct Case {
        const char* soname;
        const char* error;
    };
    for (const Case& c :
         {Case{"libhp-no-such-library.so.4", "cannot load libhp-no-such-library.so.4"},
          Case{"libm.so.6", "libm.so.6 has no function curl_global_init"}}) {
        const CurlLoad load = loadCurlLibrary(c.soname);
        EXPECT_FALSE(load.ok()) << c.soname;
        EXPECT_NE(load.error.find(c.error), std::string::npos) << load.error;
        EXPECT_EQ(load.library.easyPerform, nullptr) << c.soname;
    }
    const CurlLoad system = loadCurlLibrary("libcurl.so.4");
    EXPECT_TRUE(system.ok()) << system.error;
}

}  // namespace
}  // namespace hp
