// Web requests: file and loopback HTTP locations, refusals, timeouts, delivery on the main
// thread in the frame after the request, and a world that goes away with requests in flight.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "engine/core/world.hpp"
#include "engine/platform/web_request.hpp"
#include "tests/threads/loopback_server.hpp"

namespace hp {
namespace {

// What a callback delivered, with a call count so that a test can tell no answer, one answer and a
// repeated answer apart.
struct Answer {
    int calls = 0;
    WebResponse response;
    std::thread::id thread;
};

// The callback holds a reference to the Answer, so the Answer has to outlive any request that
// might still call it.
auto collect(Answer& a) {
    return [&a](const WebResponse& r) {
        ++a.calls;
        a.response = r;
        a.thread = std::this_thread::get_id();
    };
}

TEST(WebRequest, FileLocationIsReadWithStatus200AndMissingFileFails) {
    auto dir = std::filesystem::temp_directory_path() / "hp_web_request_test";
    std::filesystem::create_directories(dir);
    { std::ofstream(dir / "page.txt") << "consent page"; }
    World world;
    Answer found, missing;
    webGet(world, "file://" + (dir / "page.txt").string(), collect(found));
    webGet(world, "file://" + (dir / "absent.txt").string(), collect(missing));
    // One frame is enough for both requests, the one that succeeds and the one that fails.
    world.frame(1 / 60.f);
    EXPECT_EQ(found.calls, 1);
    EXPECT_TRUE(found.response.ok()) << found.response.error;
    EXPECT_EQ(found.response.status, 200);
    EXPECT_EQ(found.response.body, "consent page");
    EXPECT_EQ(missing.calls, 1);
    EXPECT_FALSE(missing.response.ok());
    // Status 0 stands for no answer at all; the reason is then in the error text.
    EXPECT_EQ(missing.response.status, 0);
    EXPECT_FALSE(missing.response.error.empty());
    std::filesystem::remove_all(dir);
}

TEST(WebRequest, OtherSchemesAreRefusedWithAnErrorResponse) {
    World world;
    // A refusal has to arrive as an ordinary response rather than an exception or silence.
    // "file:/etc/passwd" is in the list because a file location needs both slashes after the
    // colon.
    for (const char* url : {"ftp://127.0.0.1/x", "gopher://127.0.0.1/", "javascript:alert(1)",
                            "/etc/passwd", "", "file:/etc/passwd", "scp://host/file"}) {
        SCOPED_TRACE(url);
        Answer a;
        webGet(world, url, collect(a));
        world.frame(1 / 60.f);
        EXPECT_EQ(a.calls, 1);
        EXPECT_EQ(a.response.status, 0);
        EXPECT_NE(a.response.error.find("refused"), std::string::npos) << a.response.error;
        EXPECT_FALSE(a.response.ok());
    }
    EXPECT_TRUE(webSchemeAllowed("HTTP://127.0.0.1/"));
}

TEST(WebRequest, LoopbackServerStatusAndBodyArriveOnTheMainThreadInTheNextFrame) {
    LoopbackServer server;
    server.http.Get("/ok", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("fine", "text/plain");
    });
    server.http.Get("/broken", [](const httplib::Request&, httplib::Response& res) {
        res.status = 500;
        res.set_content("oops", "text/plain");
    });
    server.start();

    World world;
    Answer ok, broken;
    webGet(world, server.url("/ok"), collect(ok));
    webGet(world, server.url("/broken"), collect(broken));
    EXPECT_EQ(ok.calls, 0);  // never inside the call
    // A world waits for its background work by default, which is why a single frame is enough even
    // though a real server has to answer.
    world.frame(1 / 60.f);
    EXPECT_EQ(ok.calls, 1);
    EXPECT_EQ(ok.response.status, 200);
    EXPECT_EQ(ok.response.body, "fine");
    EXPECT_TRUE(ok.response.ok());
    EXPECT_EQ(ok.thread, std::this_thread::get_id());
    EXPECT_EQ(broken.calls, 1);
    EXPECT_EQ(broken.response.status, 500);
    // A 500 is still an answer from the server, so the error text stays empty and ok() is false
    // because of the status alone.
    EXPECT_TRUE(broken.response.error.empty());
    EXPECT_FALSE(broken.response.ok());
    EXPECT_EQ(broken.thread, std::this_thread::get_id());

    // A request made during a frame is answered at the end of the next one, not the same one.
    Answer later;
    world.frame(1 / 60.f);
    webGet(world, server.url("/ok"), collect(later));
    EXPECT_EQ(later.calls, 0);
    world.frame(1 / 60.f);
    EXPECT_EQ(later.calls, 1);
}

TEST(WebRequest, TimeoutGivesAnErrorResponse) {
    LoopbackServer server;
    // Keeps the handler from answering until the test lets go. The shared future can be copied
    // into the handler, and its five-second limit keeps a failing test from blocking the server
    // for good.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    server.http.Get("/slow", [released](const httplib::Request&, httplib::Response& res) {
        released.wait_for(std::chrono::seconds(5));
        res.set_content("late", "text/plain");
    });
    server.start();
    World world;
    Answer a;
    // The 0.2 second timeout is far shorter than the handler's hold, so the client gives up first.
    webGet(world, server.url("/slow"), collect(a), 0.2f);
    world.frame(1 / 60.f);
    // Lets the held handler finish, because the server's destructor joins its thread at the end of
    // the test.
    release.set_value();
    EXPECT_EQ(a.calls, 1);
    EXPECT_EQ(a.response.status, 0);
    EXPECT_FALSE(a.response.error.empty());
    EXPECT_FALSE(a.response.ok());
}

TEST(WebRequest, InTheWindowAFrameNeverWaitsForTheWorker) {
    LoopbackServer server;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    server.http.Get("/held", [released](const httplib::Request&, httplib::Response& res) {
        released.wait_for(std::chrono::seconds(5));
        res.set_content("now", "text/plain");
    });
    server.start();
    World world;
    // Turns off the waiting that the other tests rely on. With it on, the first frame below would
    // be held up by the unanswered request.
    world.setWaitsForBackgroundWork(false);
    Answer a;
    webGet(world, server.url("/held"), collect(a));
    for (int i = 0; i < 5; ++i) world.frame(1 / 60.f);
    EXPECT_EQ(a.calls, 0);  // the server still holds the answer; the frames went on
    release.set_value();
    // The answer now comes at an unknown moment and is handed over by a frame, so each pass sleeps
    // and then runs one, for about five seconds at most.
    for (int i = 0; i < 500 && a.calls == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        world.frame(1 / 60.f);
    }
    EXPECT_EQ(a.calls, 1);
    EXPECT_EQ(a.response.body, "now");
    EXPECT_EQ(a.thread, std::this_thread::get_id());
}

TEST(WebRequest, AWorldDestroyedWithARequestInFlightNeverCallsBack) {
    LoopbackServer server;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    server.http.Get("/held", [released](const httplib::Request&, httplib::Response& res) {
        released.wait_for(std::chrono::seconds(5));
        res.set_content("too late", "text/plain");
    });
    server.start();
    // Declared outside the world's block, so that a late callback would still find a valid object
    // and show up in the count.
    Answer a;
    {
        World world;
        world.setWaitsForBackgroundWork(false);
        webGet(world, server.url("/held"), collect(a));
        world.frame(1 / 60.f);
    }  // cancels and joins without waiting for the server
    // Released after the world has gone, so its destruction had to finish while the server was
    // still holding the answer.
    release.set_value();
    EXPECT_EQ(a.calls, 0);
}

class Prober : public Component {
  public:
    std::string url;
    int done = 0;
    WebResponse got;
    // Suspends at the co_await until the response is there, then stores it in the component. The
    // rest of the body writes to members, so it must not be resumed once the owner has been
    // destroyed.
    Routine probe() {
        got = co_await WebGet{world(), url};
        ++done;
    }
};

TEST(WebRequest, RoutineAwaitsTheResponseAndDyingOwnerIsSafe) {
    LoopbackServer server;
    server.http.Get("/ok", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("yes", "text/plain");
    });
    server.start();
    World world;
    auto& p = world.createObject("Probe").addComponent<Prober>();
    p.url = server.url("/ok");
    p.startRoutine(p.probe());
    for (int i = 0; i < 3; ++i) world.frame(1 / 60.f);
    EXPECT_EQ(p.done, 1);
    EXPECT_EQ(p.got.status, 200);
    EXPECT_EQ(p.got.body, "yes");

    // The owner goes before the answer comes: the routine dies with it, the answer is dropped.
    auto& gone = world.createObject("Gone").addComponent<Prober>();
    gone.url = server.url("/ok");
    gone.startRoutine(gone.probe());
    // Destroys the owner before a frame has had the chance to deliver the answer.
    world.destroy(gone.gameObject());
    for (int i = 0; i < 3; ++i) world.frame(1 / 60.f);
    // The request must also be cleared away, not merely ignored: nothing may remain in flight for
    // an owner that no longer exists.
    EXPECT_EQ(WebRequests::of(world).inFlight(), 0u);
}

}  // namespace
}  // namespace hp
