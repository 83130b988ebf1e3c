// Web requests: file and loopback HTTP locations, refusals, timeouts, delivery on the main
// thread in the frame after the request, and a world that goes away with requests in flight.
#include <sys/stat.h>

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "engine/core/file_read.hpp"
#include "engine/core/world.hpp"
#include "engine/platform/web_request.hpp"
#include "tests/threads/loopback_server.hpp"

namespace hp {
namespace {

// The tests send requests to a loopback server or to local files and record in an Answer how often
// the callback ran, with what, and on which thread. By default a world's frame waits for open
// requests and delivers their answers on the calling thread, so one frame after a request is
// enough to check it. Tests about slow answers hold the server on a promise, and two of them also
// switch that waiting off, so that frames pass while a request is open. The last test awaits a
// response from a component's routine.
struct Answer {
    int calls = 0;
    WebResponse response;
    std::thread::id thread;
};

// The callback keeps a reference to the Answer, so the Answer must stay in place until the request
// is answered or its world is destroyed.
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
    // Asked for as a picture because that is the kind of answer that may come from a file
    // location; as text or status the same address is refused.
    webGet(world, "file://" + (dir / "page.txt").string(), collect(found), 10, WebAnswer::picture);
    webGet(world, "file://" + (dir / "absent.txt").string(), collect(missing), 10,
           WebAnswer::picture);
    world.frame(1 / 60.f);
    EXPECT_EQ(found.calls, 1);
    EXPECT_TRUE(found.response.ok()) << found.response.error;
    EXPECT_EQ(found.response.status, 200);
    EXPECT_EQ(found.response.body, "consent page");
    EXPECT_EQ(missing.calls, 1);
    EXPECT_FALSE(missing.response.ok());
    // Status 0 means that no answer came at all; the reason is then in error.
    EXPECT_EQ(missing.response.status, 0);
    EXPECT_FALSE(missing.response.error.empty());
    std::filesystem::remove_all(dir);
}

TEST(WebRequest, OnlyHttpAndHttpsAreFetchedAndFileOnlyForPictures) {
    struct Case {
        const char* url;
        WebAnswer answer;
        // Whether the location gets past the check, not whether the fetch succeeds: the allowed
        // rows fail too, at the connection.
        bool allowed;
    };
    // The rows cover more than unknown schemes: a bare path, an empty address, a file location
    // with one slash or a foreign host, and a file asked for as text or status are refused as
    // well. Capitals in a scheme neither help file nor hinder http.
    const Case cases[] = {
        {"ftp://127.0.0.1/x", WebAnswer::text, false},
        {"gopher://127.0.0.1/", WebAnswer::text, false},
        {"javascript:alert(1)", WebAnswer::text, false},
        {"/etc/passwd", WebAnswer::picture, false},
        {"", WebAnswer::text, false},
        {"file:/etc/passwd", WebAnswer::picture, false},
        {"scp://host/file", WebAnswer::text, false},
        {"file:///dev/zero", WebAnswer::status, false},
        {"FILE:///etc/hostname", WebAnswer::text, false},
        {"file://otherhost/etc/hostname", WebAnswer::picture, false},
        {"HTTPS://127.0.0.1:1/", WebAnswer::status, true},
        {"Http://127.0.0.1:1/", WebAnswer::text, true},
    };
    World world;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        Answer a;
        webGet(world, c.url, collect(a), 2, c.answer);
        world.frame(1 / 60.f);
        EXPECT_EQ(a.calls, 1);
        EXPECT_EQ(a.response.status, 0);
        EXPECT_FALSE(a.response.ok());
        // An allowed location gets as far as the connection (port 1 answers nothing).
        EXPECT_EQ(a.response.error.find("refused location") == std::string::npos, c.allowed)
            << a.response.error;
    }
}

// A FIFO or a device behind a file location is refused at once instead of hanging or filling
// memory; odd bytes in the folder name travel percent-encoded.
TEST(WebRequest, FileLocationsReadOnlyRegularFilesWithinTheLimit) {
    // Each odd character would change the meaning of an unencoded address: # starts a fragment, ?
    // starts a query and % starts an escape.
    auto dir = std::filesystem::temp_directory_path() / "hp web #?% test";
    // A leftover fifo from an earlier run would make mkfifo fail.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    { std::ofstream(dir / "pic 1.jpg") << "picture bytes"; }
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    { std::ofstream(dir / "huge.jpg"); }
    // One byte over the picture limit, the smallest size that has to be refused. Growing the file
    // this way avoids writing its contents.
    std::filesystem::resize_file(dir / "huge.jpg",
                                 webAnswerLimits(WebAnswer::picture).maxBodyBytes + 1);
    World world;
    Answer pic, fifo, zero, huge;
    webGet(world, fileUrl(dir / "pic 1.jpg"), collect(pic), 10, WebAnswer::picture);
    webGet(world, fileUrl(dir / "fifo"), collect(fifo), 10, WebAnswer::picture);
    webGet(world, "file:///dev/zero", collect(zero), 10, WebAnswer::picture);
    webGet(world, fileUrl(dir / "huge.jpg"), collect(huge), 10, WebAnswer::picture);
    world.frame(1 / 60.f);
    // The percent sign is not in the list, as the encoded form itself contains it.
    EXPECT_EQ(fileUrl(dir / "pic 1.jpg").find_first_of(" #?"), std::string::npos);
    EXPECT_EQ(pic.response.body, "picture bytes") << pic.response.error;
    EXPECT_NE(fifo.response.error.find("not a regular file"), std::string::npos);
    EXPECT_NE(zero.response.error.find("not a regular file"), std::string::npos);
    EXPECT_NE(huge.response.error.find("larger than"), std::string::npos);
    // A file over the limit leaves no partial body behind.
    EXPECT_TRUE(huge.response.body.empty());
    std::filesystem::remove_all(dir);
}

// Each use keeps what it needs: the probe only its status (a 64 MB answer ends at the
// headers), a text answer up to its limit, whether the length is announced or streamed.
TEST(WebRequest, AnswersPastTheirLimitStopTheTransferWithAnError) {
    // 64 shifted left by 20 bits is 67,108,864 bytes, well past what a text answer may hold.
    const size_t big = 64u << 20;
    LoopbackServer server;
    server.http.Get("/big", [big](const httplib::Request&, httplib::Response& res) {
        res.set_content(std::string(big, 'x'), "text/plain");
    });
    server.http.Get("/stream", [](const httplib::Request&, httplib::Response& res) {
        // A chunked answer announces no length, so the client can notice the limit only by
        // counting what arrives. The write fails once the client hangs up, and returning false
        // then ends the provider.
        res.set_chunked_content_provider("text/plain", [](size_t, httplib::DataSink& sink) {
            const std::string chunk(16 * 1024, 'y');
            for (int i = 0; i < 4096; ++i)  // 64 MB unless the client hangs up
                if (!sink.write(chunk.data(), chunk.size())) return false;
            sink.done();
            return true;
        });
    });
    server.http.Get("/fits", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(std::string(1000, 'z'), "text/plain");
    });
    server.start();
    World world;
    Answer probe, text, streamed, fits;
    // The same address is asked for twice with different kinds: as a status it succeeds with an
    // empty body, as text it fails for its size.
    webGet(world, server.url("/big"), collect(probe), 10, WebAnswer::status);
    webGet(world, server.url("/big"), collect(text), 10, WebAnswer::text);
    webGet(world, server.url("/stream"), collect(streamed), 10, WebAnswer::text);
    webGet(world, server.url("/fits"), collect(fits), 10, WebAnswer::text);
    world.frame(1 / 60.f);
    EXPECT_TRUE(probe.response.ok()) << probe.response.error;
    EXPECT_EQ(probe.response.status, 200);
    EXPECT_TRUE(probe.response.body.empty());
    for (const Answer* a : {&text, &streamed}) {
        EXPECT_FALSE(a->response.ok());
        EXPECT_NE(a->response.error.find("answer larger than"), std::string::npos)
            << a->response.error;
        // What had arrived before the limit is dropped, so a caller cannot mistake a cut answer
        // for a whole one.
        EXPECT_TRUE(a->response.body.empty());
    }
    EXPECT_EQ(fits.response.body.size(), 1000u);
}

TEST(WebRequest, RedirectsNeverChangeTheScheme) {
    LoopbackServer server;
    server.http.Get("/tofile", [](const httplib::Request&, httplib::Response& res) {
        res.set_redirect("file:///etc/hostname");
    });
    server.http.Get(
        "/here", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/ok"); });
    server.http.Get("/ok", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("landed", "text/plain");
    });
    server.start();
    World world;
    Answer toFile, here;
    // Asked for as a picture on purpose: that kind may open a file location directly, so the
    // failure has to come from the redirect rule and not from the kind of answer.
    webGet(world, server.url("/tofile"), collect(toFile), 10, WebAnswer::picture);
    // The counterpart: a redirect that stays on http is followed to its end.
    webGet(world, server.url("/here"), collect(here));
    world.frame(1 / 60.f);
    EXPECT_FALSE(toFile.response.ok());
    EXPECT_EQ(toFile.response.body.find("localhost"), std::string::npos);
    EXPECT_EQ(here.response.body, "landed");
}

// Thousands of requests at once: a few workers fetch them, and past the open limit a request
// fails at once (answered in the next frame, like any other) instead of making a thread.
TEST(WebRequest, ManyRequestsShareABoundedPoolAndTheRestFailAtOnce) {
    LoopbackServer server;
    server.http.Get("/ok", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("ok", "text/plain");
    });
    server.start();
    World world;
    // Has to stay above WebRequests::maxOpen. Otherwise nothing would be refused, and the unsigned
    // subtraction below would wrap around.
    const size_t asked = 3000;
    // Sized in full before the first request, because the callbacks hold references to the
    // elements and growing the vector would move them.
    std::vector<Answer> answers(asked);
    for (auto& a : answers) webGet(world, server.url("/ok"), collect(a));
    EXPECT_LE(WebRequests::of(world).workersStarted(), WebRequests::workerCount);
    world.frame(1 / 60.f);
    size_t fetched = 0, refused = 0;
    for (const Answer& a : answers) {
        // A refused request is answered exactly once too, so callers need no separate path for it.
        EXPECT_EQ(a.calls, 1);
        if (a.response.ok()) ++fetched;
        if (a.response.error.find("requests are open already") != std::string::npos) ++refused;
    }
    // Exactly maxOpen, although workers may finish some while the loop is still asking: a request
    // counts as open until a frame has delivered its answer, not just until it is fetched.
    EXPECT_EQ(fetched, WebRequests::maxOpen);
    EXPECT_EQ(refused, asked - WebRequests::maxOpen);
    EXPECT_EQ(WebRequests::of(world).inFlight(), 0u);
    // Once answered, the pool takes requests again.
    Answer again;
    webGet(world, server.url("/ok"), collect(again));
    world.frame(1 / 60.f);
    EXPECT_TRUE(again.response.ok());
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
    world.frame(1 / 60.f);
    EXPECT_EQ(ok.calls, 1);
    EXPECT_EQ(ok.response.status, 200);
    EXPECT_EQ(ok.response.body, "fine");
    EXPECT_TRUE(ok.response.ok());
    EXPECT_EQ(ok.thread, std::this_thread::get_id());
    EXPECT_EQ(broken.calls, 1);
    EXPECT_EQ(broken.response.status, 500);
    // A 500 is still an answer from the server, so error stays empty while ok() is false. Callers
    // can tell it by its status from a failed connection, which has status 0 and an error text.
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
    std::promise<void> release;
    // A shared future, since the server stores its handler in a std::function, which needs a
    // copyable lambda; a plain future can only be moved.
    std::shared_future<void> released = release.get_future().share();
    server.http.Get("/slow", [released](const httplib::Request&, httplib::Response& res) {
        // The wait has an end, so a test that stops before the release cannot hold the server's
        // shutdown forever.
        released.wait_for(std::chrono::seconds(5));
        res.set_content("late", "text/plain");
    });
    server.start();
    World world;
    Answer a;
    // 0.2 seconds against a server that holds its answer for up to 5, so the client gives up
    // first. The frame below returns when the timeout does.
    webGet(world, server.url("/slow"), collect(a), 0.2f);
    world.frame(1 / 60.f);
    // Released before the server is destroyed, as its destructor joins the listening thread and
    // would otherwise sit out the rest of the 5 seconds.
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
    // Without this the first frame would block until the held answer came or the request timed
    // out.
    world.setWaitsForBackgroundWork(false);
    Answer a;
    webGet(world, server.url("/held"), collect(a));
    for (int i = 0; i < 5; ++i) world.frame(1 / 60.f);
    EXPECT_EQ(a.calls, 0);  // the server still holds the answer; the frames went on
    release.set_value();
    // Each pass runs a frame because answers are delivered only there; sleeping alone would never
    // raise calls. The limit is 500 passes of 10 ms, about 5 seconds.
    for (int i = 0; i < 500 && a.calls == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        world.frame(1 / 60.f);
    }
    EXPECT_EQ(a.calls, 1);
    EXPECT_EQ(a.response.body, "now");
    // Even when frames do not wait, the callback runs on the thread that calls frame, not on a
    // worker.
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
    // Lives outside the block, so it outlasts the world and would still record a callback that
    // came during or after the destruction.
    Answer a;
    {
        World world;
        world.setWaitsForBackgroundWork(false);
        webGet(world, server.url("/held"), collect(a));
        world.frame(1 / 60.f);
    }  // cancels and joins without waiting for the server
    // Comes after the world is gone, so the request is certain to have been unanswered when the
    // destructor ran.
    release.set_value();
    EXPECT_EQ(a.calls, 0);
}

// A component whose routine pauses at co_await until the response is there, then stores it and
// counts up. With done still 0 the routine has not resumed, so url has to be set before the
// routine starts.
class Prober : public Component {
  public:
    std::string url;
    int done = 0;
    WebResponse got;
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
    // Several frames instead of one, which leaves room for the answer to be delivered and the
    // routine to resume after it.
    for (int i = 0; i < 3; ++i) world.frame(1 / 60.f);
    EXPECT_EQ(p.done, 1);
    EXPECT_EQ(p.got.status, 200);
    EXPECT_EQ(p.got.body, "yes");

    // The owner goes before the answer comes: the routine dies with it, the answer is dropped.
    auto& gone = world.createObject("Gone").addComponent<Prober>();
    gone.url = server.url("/ok");
    gone.startRoutine(gone.probe());
    world.destroy(gone.gameObject());
    for (int i = 0; i < 3; ++i) world.frame(1 / 60.f);
    // Zero shows that the request of the destroyed owner was also finished and removed from the
    // count, so it does not keep taking up one of the open places.
    EXPECT_EQ(WebRequests::of(world).inFlight(), 0u);
}

}  // namespace
}  // namespace hp
