// The analytics handler against a loopback probe server: the one-probe lag, offline probes,
// the exact event names; and the analytics SDK's event file and collector uploads.
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "engine/core/log.hpp"
#include "engine/core/world.hpp"
#include "engine/platform/application.hpp"
#include "engine/platform/web_request.hpp"
#include "engine/sdk/analytics/analytics.hpp"
#include "game/ads/analytics_handler.hpp"
#include "tests/threads/loopback_server.hpp"

namespace hp::game {
namespace {

using analytics::Analytics;

// The tests run AnalyticsHandler inside a World against a loopback probe server and read back the
// event file, which holds one JSON object per line. A log call both starts a new probe and acts on
// the result of earlier ones, so the tests run a few frames between calls to let answers arrive.
// Probe counts show how many requests went out, and event names show what got past the online
// check. The last two tests skip the handler and use the analytics SDK directly: its wait before
// the first switch, its file's lifetime, and its uploads to a collector.
std::vector<std::string> eventNames(World& world) {
    std::vector<std::string> names;
    std::ifstream in(Analytics::of(world).eventFile());
    std::string line;
    while (std::getline(in, line)) {
        auto j = nlohmann::json::parse(line);
        EXPECT_TRUE(j["time"].is_number());
        names.push_back(j["name"].get<std::string>());
    }
    return names;
}

// Answers /probe with a status the test can change and counts the hits. Both fields are atomic
// because the server's thread uses them while the test thread reads or sets them. The handler
// captures this, so the object has to stay where it was built.
struct ProbeServer {
    LoopbackServer server;
    std::atomic<int> status{200};
    std::atomic<int> probes{0};
    ProbeServer() {
        server.http.Get("/probe", [this](const httplib::Request&, httplib::Response& res) {
            ++probes;
            res.status = status;
            res.set_content("ok", "text/plain");
        });
        server.start();
    }
};

struct AnalyticsTest : ::testing::Test {
    World world;
    AnalyticsHandler* handler = nullptr;
    void SetUp() override {
        // Fixes the reported reachability, so the results do not depend on the network of the
        // machine running the test.
        world.application().setReachabilityOverride(Reachability::viaLocalArea);
    }
    // The fields are set before the next frame, in which the handler starts and sends its first
    // probe, so even that probe goes to the given address. The world owns the component; the
    // fixture keeps only a pointer to the one made last.
    AnalyticsHandler& make(const std::string& probeUrl) {
        handler = &world.createObject("Analytics").addComponent<AnalyticsHandler>();
        handler->ProbeURL = probeUrl;
        handler->ProbeTimeoutSeconds = 2;
        return *handler;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) world.frame(1 / 60.f);
    }
};

// Traces the lag: the start sends probe 1, the first log call sends probe 2 while the handler
// still counts as offline, and the frames bring both answers back. Only then does the next call,
// with probe 3, find NetworkService true and get its event written.
TEST_F(AnalyticsTest, FirstCallAfterStartSendsNothingAndTheCallAfterAReturned200ProbeIsSent) {
    ProbeServer probe;
    AnalyticsHandler& h = make(probe.server.url("/probe"));
    frames(1);  // start: dependency check and the first probe
    EXPECT_EQ(AnalyticsHandler::instance.get(), &h);
    h.logLevelStarted("Parking", "3");  // the start's probe is not back yet
    frames(3);
    EXPECT_EQ(probe.probes, 2);
    EXPECT_TRUE(h.NetworkService);
    EXPECT_TRUE(Analytics::of(world).collectionEnabled());
    EXPECT_TRUE(eventNames(world).empty());

    h.logLevelFailed(12);
    frames(3);
    EXPECT_EQ(probe.probes, 3);
    // The list holds one name, so the earlier level start was dropped, not kept for sending once
    // the probe succeeded.
    EXPECT_EQ(eventNames(world), std::vector<std::string>{"level_failed_12"});
}

TEST_F(AnalyticsTest, ErrorStatusOrNoServerSendsNothingWhileEveryCallStillProbes) {
    ProbeServer failing;
    failing.status = 500;
    // Takes the address of a server that the inner block stops again, so this case fails at the
    // connection, where the other one gets an HTTP answer with status 500.
    std::string deadUrl;
    {
        LoopbackServer gone;
        gone.start();
        deadUrl = gone.url("/probe");
    }  // nothing listens there any more
    for (const std::string& url : {failing.server.url("/probe"), deadUrl}) {
        SCOPED_TRACE(url);
        // Each address gets a world of its own, so the second pass begins with a new handler and
        // no event file from the first.
        World w;
        w.application().setReachabilityOverride(Reachability::viaLocalArea);
        auto& h = w.createObject("Analytics").addComponent<AnalyticsHandler>();
        h.ProbeURL = url;
        h.ProbeTimeoutSeconds = 2;
        w.frame(1 / 60.f);
        for (int i = 0; i < 4; ++i) {
            // Compared with a count taken just before the call because the number varies: on the
            // first pass the start's probe is still open, on later ones three frames have cleared
            // it.
            const size_t before = WebRequests::of(w).inFlight();
            h.logLevelCompleted("Parking", std::to_string(i));
            EXPECT_EQ(WebRequests::of(w).inFlight(), before + 1);  // a probe per call
            for (int f = 0; f < 3; ++f) w.frame(1 / 60.f);
            EXPECT_FALSE(h.NetworkService);
        }
        EXPECT_FALSE(std::filesystem::exists(Analytics::of(w).eventFile()));
    }
    // One probe from the start and one from each of the four calls; the pass with the dead address
    // adds nothing here.
    EXPECT_EQ(failing.probes, 5);
}

TEST_F(AnalyticsTest, NoProbeUrlMeansNoRequestAndOffline) {
    AnalyticsHandler& h = make("");
    frames(1);
    h.logLevelStarted("Offroad");
    frames(3);
    // The second call matters, since the first would send nothing anyway because of the lag. If a
    // missing probe address counted as success, this one would write an event.
    h.logLevelStarted("Offroad");
    frames(3);
    EXPECT_EQ(WebRequests::of(world).inFlight(), 0u);
    EXPECT_FALSE(h.NetworkService);
    EXPECT_FALSE(std::filesystem::exists(Analytics::of(world).eventFile()));
}

// The player's analytics-settings.json names the probe a scene leaves empty; a scene's own
// probe still wins.
TEST_F(AnalyticsTest, PlayersProbeSettingServesAHandlerWithoutItsOwn) {
    // Two servers with separate counts show which address was really probed.
    ProbeServer settingProbe, sceneProbe;
    const auto folder = std::filesystem::temp_directory_path() /
                        ("haulpark-analytics-settings-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "analytics-settings.json")
        << nlohmann::json{{"probeUrl", settingProbe.server.url("/probe")}}.dump();
    // Setting the folder reads the settings file, so the file is written first, and this comes
    // before the handler starts and looks for an address.
    Analytics::of(world).setDataFolder(folder);
    EXPECT_EQ(Analytics::of(world).probeUrl(), settingProbe.server.url("/probe"));

    AnalyticsHandler& h = make("");
    frames(3);
    EXPECT_EQ(h.ProbeURL, settingProbe.server.url("/probe"));
    EXPECT_TRUE(h.NetworkService);
    h.logLevelCompleted("3");
    frames(3);
    // The start's probe and the one from logLevelCompleted.
    EXPECT_EQ(settingProbe.probes, 2);
    EXPECT_EQ(eventNames(world), std::vector<std::string>{"Level_completed_3"});

    AnalyticsHandler& own = make(sceneProbe.server.url("/probe"));
    frames(3);
    EXPECT_EQ(own.ProbeURL, sceneProbe.server.url("/probe"));
    EXPECT_EQ(sceneProbe.probes, 1);
    // Still 2 after a second handler started in the same world: a handler with its own address
    // leaves the player's probe alone.
    EXPECT_EQ(settingProbe.probes, 2);
    std::filesystem::remove_all(folder);
}

// A FIFO in place of the settings file is not waited on, and a probe naming a local file is
// refused: nothing is read, the game stays offline.
TEST_F(AnalyticsTest, SpecialSettingsFilesAndFileProbesAreRefused) {
    const auto folder = std::filesystem::temp_directory_path() /
                        ("haulpark-analytics-fifo-" + std::to_string(::getpid()));
    // Clears what an earlier run may have left, as mkfifo fails when the name exists.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    ASSERT_EQ(mkfifo((folder / "analytics-settings.json").c_str(), 0600), 0);
    // The capture has to exist before setDataFolder, which logs the refusal while it runs.
    hp::log::Capture cap;
    Analytics::of(world).setDataFolder(folder);
    EXPECT_TRUE(cap.contains("not a regular file"));
    EXPECT_EQ(Analytics::of(world).probeUrl(), "");

    AnalyticsHandler& h = make("file:///dev/zero");
    frames(3);
    EXPECT_TRUE(cap.contains("refused location 'file:///dev/zero'"));
    EXPECT_FALSE(h.NetworkService);
    std::filesystem::remove_all(folder);
}

// Pins the exact strings, including uneven capitals and missing separators: mode Parking with
// level 3 gives Mode_started_Parkinglevel_started_3 as the event but level_startedParking_3 in the
// debug line. The two are built differently, so each is checked by itself.
TEST_F(AnalyticsTest, EventNamesAndDebugLinesOfEveryOperation) {
    ProbeServer probe;
    AnalyticsHandler& h = make(probe.server.url("/probe"));
    frames(3);
    ASSERT_TRUE(h.NetworkService);
    log::Capture capture;
    struct Case {
        std::function<void()> call;
        const char* event;
        const char* debug;
    } cases[] = {
        {[&] { h.logLevelStarted("Parking"); }, "Mode_started_Parking",
         "Analytics: level_startedParking"},
        {[&] { h.logLevelStarted("Parking", "3"); }, "Mode_started_Parkinglevel_started_3",
         "Analytics: level_startedParking_3"},
        {[&] { h.logLevelCompleted("4"); }, "Level_completed_4", "Analytics: level_completed_4"},
        {[&] { h.logLevelCompleted("Offroad", "5"); }, "Mode_completed_OffroadLevel_completed_5",
         "Analytics: level_completed_Offroad_5"},
        {[&] { h.logLevelFailed(12); }, "level_failed_12", "Analytics: level_failed_12"},
        {[&] { h.logLevelFailed("BikeParking", "6"); }, "Mode_Failed_BikeParkingLevel_Failed_6",
         "Analytics: level_Failed_BikeParking_6"},
    };
    std::vector<std::string> expected;
    for (auto& c : cases) {
        c.call();
        frames(3);
        expected.push_back(c.event);
        EXPECT_TRUE(capture.contains(c.debug)) << c.debug;
    }
    // Comparing the whole list in order also catches an event sent twice or one that was not
    // expected.
    EXPECT_EQ(eventNames(world), expected);
}

TEST(AnalyticsSdk, EventFileIsTemporaryAndCollectionSwitchGatesIt) {
    // Declared outside the block so that the path can still be checked after the world is gone.
    std::filesystem::path folder;
    {
        World world;
        auto& sdk = Analytics::of(world);
        folder = sdk.dataFolder();
        EXPECT_EQ(folder.parent_path(), std::filesystem::temp_directory_path());
        // Before the first switch events wait for it (a level start may come first).
        EXPECT_TRUE(sdk.logEvent("before_switch"));
        EXPECT_FALSE(std::filesystem::exists(sdk.eventFile()));
        sdk.setAnalyticsCollectionEnabled(true);
        EXPECT_TRUE(sdk.logEvent("one"));
        // The quotes check the escaping: eventNames parses each line, so an unescaped quote would
        // break the JSON.
        EXPECT_TRUE(sdk.logEvent("two \"quoted\""));
        EXPECT_EQ(eventNames(world),
                  (std::vector<std::string>{"before_switch", "one", "two \"quoted\""}));
        sdk.setAnalyticsCollectionEnabled(false);
        // Once the switch has been set to off, an event is refused at once, unlike before the
        // first switch, when it waits.
        EXPECT_FALSE(sdk.logEvent("while_off"));
        EXPECT_EQ(eventNames(world).size(), 3u);
    }
    EXPECT_FALSE(std::filesystem::exists(folder));  // a run's own folder goes with it

    // Switched off first: what waited is dropped; and the wait is bounded.
    World world;
    auto& sdk = Analytics::of(world);
    // Exactly kMaxWaiting events are accepted and the next is refused, which fixes the limit from
    // both sides.
    for (size_t i = 0; i < Analytics::kMaxWaiting; ++i) EXPECT_TRUE(sdk.logEvent("early"));
    EXPECT_FALSE(sdk.logEvent("one too many"));
    sdk.setAnalyticsCollectionEnabled(false);
    sdk.setAnalyticsCollectionEnabled(true);
    EXPECT_TRUE(eventNames(world).empty());
}

TEST(AnalyticsSdk, CollectorGetsBatchesAndARefusedAnswerIsRetried) {
    LoopbackServer collector;
    std::atomic<int> posts{0};
    std::mutex bodyMutex;
    std::vector<std::string> bodies;
    collector.http.Post("/collect", [&](const httplib::Request& req, httplib::Response& res) {
        // Only accepted posts reach bodies, so the refused attempt shows in posts alone.
        if (++posts == 1) {
            res.status = 503;  // the first attempt is turned away
            return;
        }
        std::lock_guard lock(bodyMutex);
        bodies.push_back(req.body);
        res.status = 200;
    });
    collector.start();
    World world;
    auto& sdk = Analytics::of(world);
    analytics::CollectorSettings s;
    s.url = collector.url("/collect");
    // Two events fill one batch, so a and b travel in a single post; the short retry time keeps
    // the test quick.
    s.batchSize = 2;
    s.retrySeconds = 0.05f;
    sdk.setCollector(s);
    sdk.setAnalyticsCollectionEnabled(true);
    sdk.logEvent("a");
    sdk.logEvent("b");
    // Uploads run in the background without frames, so the test polls, for at most 500 times 10
    // ms, or about 5 seconds.
    for (int i = 0; i < 500 && sdk.eventsPosted() < 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(sdk.eventsPosted(), 2u);
    // One refused attempt and one accepted; eventsPosted counts the two events once, despite the
    // retry.
    EXPECT_EQ(posts, 2);
    std::lock_guard lock(bodyMutex);
    ASSERT_EQ(bodies.size(), 1u);
    auto j = nlohmann::json::parse(bodies[0]);
    ASSERT_EQ(j["events"].size(), 2u);
    EXPECT_EQ(j["events"][1]["name"], "b");

    // Only web locations are collectors.
    for (const char* refused : {"file:///tmp/collect", "FILE:///tmp/collect", "ftp://127.0.0.1/"}) {
        log::Capture capture;
        analytics::CollectorSettings file;
        file.url = refused;
        sdk.setCollector(file);
        EXPECT_TRUE(capture.contains("refused")) << refused;
        // Refusing a collector does not stop logging: the event is still accepted.
        EXPECT_TRUE(sdk.logEvent("c"));
    }
    EXPECT_EQ(sdk.eventsPosted(), 2u);
}

}  // namespace
}  // namespace hp::game
