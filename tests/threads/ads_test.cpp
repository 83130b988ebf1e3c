// The ads manager over the house-ad network: the internet guard, banner names, one banner view
// at a time, interstitial and rewarded flows, the second copy, and the threads callbacks run on.
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <thread>

#include "engine/core/log.hpp"
#include "engine/core/world.hpp"
#include "engine/media/audio.hpp"
#include "engine/platform/application.hpp"
#include "engine/sdk/ads/ad_network.hpp"
#include "engine/sdk/ads/ad_views.hpp"
#include "game/ads/ad_components.hpp"
#include "game/ads/ads_manager.hpp"

namespace hp::game {
namespace {

using ads::AdNetwork;
using ads::AdPosition;
using ads::AdSize;

// Log lines with the thread that wrote them (the worker writes some).
struct ThreadedCapture {
    struct Line {
        LogLevel level;
        std::string text;
        std::thread::id thread;
    };
    // Mutable because matching() is const yet must lock: the hook may be appending from the worker
    // while the test reads.
    mutable std::mutex mutex;
    std::vector<Line> lines;
    // Handle of the log hook, kept so that the destructor can take it off again.
    int id;
    ThreadedCapture() {
        // The hook runs on whichever thread logs the line, so asking for the thread id inside it
        // records the writer. The text arrives as a view and is stored as an owned string, since
        // the lines are read much later.
        id = log::addHook([this](LogLevel l, std::string_view t) {
            std::lock_guard lock(mutex);
            lines.push_back({l, std::string(t), std::this_thread::get_id()});
        });
    }
    // The hook captured this, so it has to go before the members it writes to do.
    ~ThreadedCapture() { log::removeHook(id); }
    // Returns copies made under the lock, so a caller can walk the result while the worker goes on
    // logging. The match is by substring: "User Rewarded: 7" would also find a line ending in 70.
    std::vector<Line> matching(std::string_view text) const {
        std::lock_guard lock(mutex);
        std::vector<Line> out;
        for (auto& l : lines)
            if (l.text.find(text) != std::string::npos) out.push_back(l);
        return out;
    }
    bool has(std::string_view text) const { return !matching(text).empty(); }
};

// Member order matters here. net is bound from world, so world has to come first; log comes last
// and is therefore destroyed first, which takes its hook off before the world is torn down.
struct AdsTest : ::testing::Test {
    World world;
    AdNetwork& net = AdNetwork::of(world);
    ThreadedCapture log;

    void SetUp() override { online(true); }
    // Overrides what the application reports, so the tests do not depend on the network of the
    // machine they run on.
    void online(bool on) {
        world.application().setReachabilityOverride(on ? Reachability::viaLocalArea
                                                       : Reachability::notReachable);
    }
    // Only creates the component. The tests run at least one frame afterwards before they expect
    // the manager's start to have taken effect.
    AdsManager& manager(const char* name = "AdsManager") {
        return world.createObject(name).addComponent<AdsManager>();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) world.frame(1 / 60.f);
    }
    // Simulated time, not wall time. Adding 0.5 before the cast rounds to the nearest frame:
    // seconds(1) gives 60.5, cut to 60 frames.
    void seconds(float s) { frames(static_cast<int>(s * 60 + 0.5f)); }
    // Counts over the network's whole request list, so the numbers are running totals: the start's
    // own load is the first one, and a later expectation of 2 means one more request since then.
    size_t requests(std::string_view kind) const {
        auto& r = net.requests();
        return std::count_if(r.begin(), r.end(), [&](auto& q) { return q.kind == kind; });
    }
};

// The decision is taken once, at the manager's first frame. Coming online afterwards must not
// revive it, so each entry point is called once the override has changed and still nothing may
// reach the network.
TEST_F(AdsTest, OfflineAtStartStaysSilentForTheWholeRunEvenAfterGoingOnline) {
    online(false);
    AdsManager& m = manager();
    frames(1);
    EXPECT_FALSE(m.isInitialized);
    online(true);
    m.ShowBanner("TopCenter");
    m.ShowInterstitialAd();
    m.ShowRewardedInterstitialAd(5);
    m.ShowMediumRectangle();
    auto& b = world.createObject("Panel").addComponent<ShowBannerAds>();
    b._BannerPosition = BannerPosition::BottomCenter;
    // The component was added to an active object before its position was set. Switching the
    // object off and on makes it ask again, this time with BottomCenter.
    b.gameObject().setActive(false);
    b.gameObject().setActive(true);
    // Long enough for a wrongly started load to come back and show up in the checks below; the
    // other tests give loads one second.
    seconds(5);
    EXPECT_TRUE(net.requests().empty());
    EXPECT_EQ(net.initializeCalls(), 0);
    EXPECT_TRUE(net.banners().empty());
    EXPECT_FALSE(net.fullScreenShowing());
    EXPECT_FALSE(log.has("User Rewarded"));
}

TEST_F(AdsTest, OnlineStartPreloadsAndInitialisesTwiceWithAdapterLines) {
    AdsManager& m = manager();
    frames(1);
    EXPECT_TRUE(m.isInitialized);
    EXPECT_EQ(requests("interstitial"), 1u);
    EXPECT_EQ(requests("rewarded interstitial"), 1u);
    EXPECT_EQ(requests("banner"), 1u);  // the hidden medium rectangle
    // One manager's start accounts for both calls. The test of the second manager copy relies on
    // this number staying at 2.
    EXPECT_EQ(net.initializeCalls(), 2);
    EXPECT_TRUE(net.pauseAppWhileFullScreen());
    EXPECT_EQ(world.screen().sleepTimeout(), Screen::neverSleep);
    ASSERT_TRUE(m.bannerViewMediumRectangle);
    EXPECT_EQ(m.bannerViewMediumRectangle->size(), AdSize::mediumRectangle());
    EXPECT_EQ(m.bannerViewMediumRectangle->position(), AdPosition::bottomLeft);
    seconds(1);
    EXPECT_TRUE(log.has("Adapter: HouseAds is initialized."));
    EXPECT_TRUE(log.has("MediumBanner:Loaded"));
    EXPECT_FALSE(m.bannerViewMediumRectangle->isVisible());  // shown only on request
    m.ShowMediumRectangle();
    EXPECT_TRUE(m.bannerViewMediumRectangle->isVisible());
    m.HideMediumRectangleAd();
    EXPECT_FALSE(m.bannerViewMediumRectangle->isVisible());
}

// Each accepted name has to produce a new view with its own size and position. The unknown names
// must leave the current view in place, neither replaced nor cleared.
TEST_F(AdsTest, BannerNamesPickSizeAndPositionAndOthersDoNothing) {
    AdsManager& m = manager();
    frames(1);
    struct Case {
        const char* name;
        bool shows;
        AdSize size;
        AdPosition position;
    } cases[] = {
        {"TopLeft", true, AdSize::banner(), AdPosition::topLeft},
        {"TopCenter", true, AdSize::banner(), AdPosition::top},
        {"TopRight", true, AdSize::banner(), AdPosition::topRight},
        {"BottomLeft", true, AdSize::banner(), AdPosition::bottomLeft},
        {"BottomCenter", true, AdSize::banner(), AdPosition::bottom},
        {"BottomRight", true, AdSize::banner(), AdPosition::bottomRight},
        {"Default", true, AdSize::smartBanner(), AdPosition::top},
        {"BottomSmartBanner", true, AdSize::smartBanner(), AdPosition::bottom},
        {"TopCenterLarge", false, {}, {}},
        {"TopLeftLarge", false, {}, {}},
        {"HideBanner", false, {}, {}},
        {"", false, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken afresh on each pass, because the comparison is with the view left by the previous
        // row, not with the one from the start.
        auto before = m.bannerView;
        m.ShowBanner(c.name);
        if (!c.shows) {
            EXPECT_EQ(m.bannerView, before);
            continue;
        }
        ASSERT_NE(m.bannerView, before);
        EXPECT_EQ(m.bannerView->size(), c.size);
        EXPECT_EQ(m.bannerView->position(), c.position);
        EXPECT_EQ(m.bannerView->unitId(), m.TestBannerID);
    }
    // Outside test mode the unit id comes from BannerID instead of TestBannerID. The choice is
    // made when a banner is requested, so ShowBanner has to be called again to see it.
    m.isTestAds = false;
    m.BannerID = "live/banner";
    m.ShowBanner("Default");
    EXPECT_EQ(m.bannerView->unitId(), "live/banner");
}

TEST_F(AdsTest, SecondBannerComponentReleasesTheFirstView) {
    manager();
    frames(1);
    auto& first = world.createObject("MenuPanel").addComponent<ShowBannerAds>();
    first._BannerPosition = BannerPosition::TopCenter;
    // Both panels are parked inactive once their position is set, so that the activations below
    // happen in a known order and with the intended positions.
    first.gameObject().setActive(false);
    auto& second = world.createObject("PausePanel").addComponent<ShowBannerAds>();
    second._BannerPosition = BannerPosition::Default;
    second.DestroyAds = true;
    second.gameObject().setActive(false);

    first.gameObject().setActive(true);
    // Kept apart from the manager's field, which is about to point at the second view, so the
    // first one can still be checked for release.
    auto firstView = AdsManager::Instance->bannerView;
    seconds(1);
    ASSERT_TRUE(firstView);
    EXPECT_TRUE(firstView->isVisible());
    second.gameObject().setActive(true);
    seconds(1);
    EXPECT_TRUE(firstView->isDestroyed());
    EXPECT_FALSE(firstView->isVisible());
    // Destroyed views drop out of this list. The medium rectangle from the start comes first and
    // the second panel's banner follows it, hence index 1 below.
    auto banners = net.banners();
    // The medium rectangle is a banner view too; of the banners, only the second is left.
    ASSERT_EQ(banners.size(), 2u);
    EXPECT_EQ(banners[1], AdsManager::Instance->bannerView);
    EXPECT_TRUE(banners[1]->isVisible());
    EXPECT_TRUE(banners[1]->size().fullWidth);
    // Leaving the pause panel hides the banner (DestroyAds); HideBanner hides it too.
    second.gameObject().setActive(false);
    EXPECT_FALSE(banners[1]->isVisible());
}

TEST_F(AdsTest, PanelComponentsAskWhenShownAndHideOrReleaseWhenHidden) {
    AdsManager& m = manager();
    frames(1);
    // Lets the medium rectangle finish loading. The panel's request below is checked without
    // running another frame, so it needs a view that is ready to appear.
    seconds(1);
    auto& mrec = world.createObject("PausePanel").addComponent<ShowMediumRectangle>();
    EXPECT_TRUE(m.bannerViewMediumRectangle->isVisible());
    mrec.gameObject().setActive(false);
    EXPECT_FALSE(m.bannerViewMediumRectangle->isVisible());

    auto& banner = world.createObject("Menu").addComponent<ShowBannerAds>();
    banner._BannerPosition = BannerPosition::TopCenter;
    banner.gameObject().setActive(false);
    banner.gameObject().setActive(true);
    seconds(1);
    ASSERT_TRUE(m.bannerView && m.bannerView->isVisible());
    auto& hide = world.createObject("Hider").addComponent<ShowBannerAds>();
    hide._BannerPosition = BannerPosition::HideBanner;
    EXPECT_FALSE(m.bannerView->isVisible());
    banner.gameObject().setActive(false);  // DestroyAds false: nothing more happens
    EXPECT_FALSE(m.bannerView->isDestroyed());

    // Held so that the released ad can still be examined after the panel is switched off.
    auto ad = m.interstitialAd;
    auto& complete = world.createObject("CompletePanel").addComponent<ShowInterstitialAds>();
    complete.DestroyAds = true;
    EXPECT_TRUE(net.fullScreenShowing());
    EXPECT_EQ(ad->timesShown(), 1);
    complete.gameObject().setActive(false);
    EXPECT_TRUE(ad->isDestroyed());
    // Waits out the time a headless full-screen ad stays up, plus half a second of margin, so the
    // screen is free before the next ad is shown.
    seconds(net.settings().headlessViewSeconds + 0.5f);

    // The secondary entry shows through the same path (a fresh interstitial after the release).
    m.LoadInterstitialAds();
    seconds(1);
    world.createObject("Loading").addComponent<ShowSecondaryInterstitialAds>();
    EXPECT_TRUE(net.fullScreenShowing());
    EXPECT_EQ(m.interstitialAd->timesShown(), 1);
}

// Traces the request total through one interstitial: 1 from the start, 2 after a show that came
// too early, 3 after the successful show, which at once asks for the next ad.
TEST_F(AdsTest, InterstitialShownBeforeLoadedOnlyReloadsThenShowsAndFreezesTheClock) {
    AdsManager& m = manager();
    frames(1);
    m.ShowInterstitialAd();  // the start's load has not come back yet
    EXPECT_FALSE(net.fullScreenShowing());
    EXPECT_EQ(requests("interstitial"), 2u);
    seconds(1);
    ASSERT_TRUE(m.interstitialAd->isLoaded());
    auto ad = m.interstitialAd;

    m.ShowInterstitialAd();
    EXPECT_TRUE(net.fullScreenShowing());
    EXPECT_EQ(world.time().scale(), 0);
    EXPECT_EQ(m.interstitialAd, ad);  // the same object loads the next one
    EXPECT_EQ(requests("interstitial"), 3u);
    m.ShowSecondaryInterstitialAd();  // one full-screen ad at a time
    EXPECT_EQ(ad->timesShown(), 1);
    // The game clock stands at 0 during these frames, yet the ad still runs out, so its viewing
    // time cannot be counted in scaled time.
    seconds(net.settings().headlessViewSeconds + 0.5f);
    EXPECT_FALSE(net.fullScreenShowing());
    EXPECT_EQ(world.time().scale(), 1);
    EXPECT_TRUE(log.has("HandleAdOpened event received"));
    EXPECT_TRUE(log.has("HandleAdClosed event received"));

    // A released interstitial is replaced before the next load.
    m.DestroyInterstitialAd();
    m.ShowInterstitialAd();
    EXPECT_NE(m.interstitialAd, ad);
    EXPECT_FALSE(m.interstitialAd->isDestroyed());
}

// The completion panel asks for its interstitial and then freezes the level: the game's
// clock and sound settings made under the ad are the ones left when it closes.
TEST_F(AdsTest, FullScreenAdKeepsWhatTheGameSetsUnderIt) {
    struct Case {
        const char* name;
        // The "before" values are set ahead of the show and the "under" values while the ad is up.
        // The second pair is expected after closing: for the frozen level, 1 then 0 must end at 0,
        // not back at 1.
        float scaleBefore, scaleUnder;
        bool pauseBefore, pauseUnder;
    };
    const Case cases[] = {{"untouched", 1, 1, false, false},
                          {"level frozen under the ad", 1, 0, false, false},
                          {"paused game resumed under the ad", 0, 1, true, false},
                          {"sound paused under the ad", 0.5f, 0.5f, false, true}};
    AdsManager& m = manager();
    seconds(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world.time().timeScale = c.scaleBefore;
        AudioListener::setPause(world, c.pauseBefore);
        ASSERT_TRUE(m.interstitialAd->isLoaded());
        m.ShowInterstitialAd();
        ASSERT_TRUE(net.fullScreenShowing());
        // timeScale is the game's own setting, while scale() is what is in effect. Writing the
        // first under an ad must not start the clock, but must count once the ad has closed.
        world.time().timeScale = c.scaleUnder;
        AudioListener::setPause(world, c.pauseUnder);
        // Compared for exact equality after 30 frames, so even a tiny step of game time would fail
        // the test.
        const double before = world.time().time;
        frames(30);
        EXPECT_EQ(world.time().time, before);  // frozen whatever the game set
        EXPECT_TRUE(AudioListener::pause(world));
        // Ends the ad at once instead of waiting out its viewing time, so the settings are checked
        // directly after the close.
        net.closeFullScreen();
        EXPECT_EQ(world.time().scale(), c.scaleUnder);
        EXPECT_EQ(AudioListener::pause(world), c.pauseUnder);
        // The frozen-level row leaves the scale at 0 and the row after it still needs a loaded ad,
        // so loading must not depend on game time.
        seconds(1);  // the next interstitial loads
    }
}

TEST_F(AdsTest, RewardedShowWithNothingStoredLoadsAndTheNextShowPaysTheCallersAmount) {
    AdsManager& m = manager();
    frames(1);
    m.ShowRewardedInterstitialAd(5);  // the start's load is still out
    EXPECT_FALSE(net.fullScreenShowing());
    EXPECT_EQ(requests("rewarded interstitial"), 2u);
    // The newest entry is the request that the early show has just made. The reference points into
    // the network's list, so it is read here, before later calls can add to that list.
    const auto& req = net.requests().back().request;
    EXPECT_EQ(req.extras.at("color_bg"), "9B30FF");
    EXPECT_EQ(req.keywords, std::vector<std::string>{m.RewardedKeyword});
    seconds(1);
    EXPECT_TRUE(log.has("RewardedInterstitialAd loaded"));
    ASSERT_TRUE(m.rewardedInterstitialAd());

    m.ShowRewardedInterstitialAd(5);
    EXPECT_TRUE(net.fullScreenShowing());
    seconds(net.settings().headlessViewSeconds + 0.5f);
    // Exactly one line is expected, so a reward paid twice would fail as surely as one not paid.
    auto paid = log.matching("User Rewarded: ");
    ASSERT_EQ(paid.size(), 1u);
    EXPECT_EQ(paid[0].text, "User Rewarded: 5");  // not the network's own amount
    // The level is checked along with the text: the payout line is logged as an error.
    EXPECT_EQ(paid[0].level, LogLevel::error);
    EXPECT_TRUE(log.has("Rewarded Interstitial presented."));
    EXPECT_TRUE(log.has("Rewarded Interstitial dismissed."));
    EXPECT_FALSE(m.rewardedInterstitialAd());  // dismissed: the next request loads

    // Baseline for a dismissed ad: the next show has nothing stored, so it must add one request
    // and put nothing on screen.
    const size_t loads = requests("rewarded interstitial");
    m.ShowRewardedInterstitialAd(5);
    EXPECT_FALSE(net.fullScreenShowing());
    EXPECT_EQ(requests("rewarded interstitial"), loads + 1);
}

TEST_F(AdsTest, RewardedThatCannotPresentIsDroppedAndTheNextRequestLoadsAgain) {
    AdsManager& m = manager();
    frames(1);
    seconds(1);
    ASSERT_TRUE(m.interstitialAd->isLoaded());
    ASSERT_TRUE(m.rewardedInterstitialAd());
    m.ShowInterstitialAd();  // the screen is taken
    m.ShowRewardedInterstitialAd(5);
    // The failure reaches the manager through the network's callbacks, so a few frames pass before
    // the log and the stored ad are checked.
    frames(3);
    EXPECT_TRUE(log.has("Rewarded Interstitial failed to present."));
    EXPECT_FALSE(m.rewardedInterstitialAd());
    // Runs past the end of the interstitial, to show that the refused rewarded ad neither appears
    // nor pays once the screen is free again.
    seconds(net.settings().headlessViewSeconds + 0.5f);
    EXPECT_FALSE(log.has("User Rewarded"));
    const size_t loads = requests("rewarded interstitial");
    m.ShowRewardedInterstitialAd(5);
    EXPECT_EQ(requests("rewarded interstitial"), loads + 1);
}

TEST_F(AdsTest, RewardTypeVariantPaysOnlyForTheRewardTypeText) {
    AdsManager& m = manager();
    frames(1);
    seconds(1);
    for (auto [type, pays] : {std::pair{"reward Type", true}, std::pair{"coins", false}}) {
        SCOPED_TRACE(type);
        // The first pass uses the ad loaded at the start. Showing it uses it up, so the second
        // pass has to load another one before it can test the other reward type.
        if (!m.rewardedInterstitialAd()) {
            m.RequestAndLoadRewardedInterstitialAd();
            seconds(1);
        }
        // The capture keeps lines from earlier passes, so the check is on the difference: 0 to 1
        // for "reward Type", then 1 to 1 for "coins".
        const size_t before = log.matching("User Rewarded: 7").size();
        m.ShowRewardedInterstitialAd(type, 7);
        seconds(net.settings().headlessViewSeconds + 0.5f);
        EXPECT_EQ(log.matching("User Rewarded: 7").size(), before + (pays ? 1 : 0));
    }
}

TEST_F(AdsTest, LoadFailuresAreLoggedForMediumRectangleAndRewardedOnly) {
    // Must come before the manager exists, because it is the loads made by the manager's start
    // that are meant to fail.
    net.injectFailure("", ads::noFill());
    manager();
    seconds(1);
    EXPECT_TRUE(log.has("MediumBannerLoadError: No fill"));
    EXPECT_TRUE(log.has("RewardedInterstitialAd load failed, error: No fill"));
    EXPECT_FALSE(AdsManager::Instance->interstitialAd->isLoaded());
    EXPECT_FALSE(AdsManager::Instance->rewardedInterstitialAd());

    // Offline at request time: the SDK answers with its network error.
    net.clearFailures();
    // Made directly through the SDK, past the manager, so the test can attach its own failure
    // handler before asking for the load.
    auto banner =
        ads::BannerView::create(world, "house-test/banner", AdSize::banner(), AdPosition::top);
    std::string error;
    banner->OnAdFailedToLoad += [&](const ads::AdError& e) { error = e.message; };
    // Goes offline after the view is created but before loadAd, so the error can only come from
    // the connection state at request time; the injected failures are cleared by now.
    online(false);
    banner->loadAd({});
    seconds(1);
    EXPECT_EQ(error, ads::networkError().message);
    EXPECT_FALSE(banner->isVisible());
}

TEST_F(AdsTest, SecondManagerCopyRemovesItselfAndChangesNothing) {
    AdsManager& first = manager("AdsManager");
    frames(1);
    const size_t loads = net.requests().size();
    AdsManager& copy = manager("AdsManager copy");
    // The copy destroys its own object, so the plain reference must not be used after the frames
    // below. This handle can still be asked whether the object lives.
    Ref<GameObject> copyObject(&copy.gameObject());
    frames(2);
    EXPECT_FALSE(copyObject.alive());
    EXPECT_EQ(AdsManager::Instance.get(), &first);
    EXPECT_EQ(net.requests().size(), loads);
    EXPECT_EQ(net.initializeCalls(), 2);
    // The first lives in the keep-alive scene.
    EXPECT_EQ(first.gameObject().scene(), &world.keepAliveScene());
}

TEST_F(AdsTest, WorkerCallbacksReachTheMainThreadOnlyThroughTheExecutor) {
    AdsManager& m = manager();
    frames(1);
    // A default id stands for no thread, so the first check below proves that the handler ran at
    // all before the second one asks where.
    std::thread::id loadedOn;
    // Added after the start's request but before its answer is delivered, so this handler still
    // sees the first load.
    m.bannerViewMediumRectangle->OnAdLoaded += [&] { loadedOn = std::this_thread::get_id(); };
    seconds(1);
    const auto main = std::this_thread::get_id();
    EXPECT_NE(loadedOn, std::thread::id{});
    EXPECT_NE(loadedOn, main);  // the SDK's own thread
    // Handlers that only print run where the SDK calls them...
    auto printed = log.matching("HandleAdLoaded event received");
    ASSERT_FALSE(printed.empty());
    EXPECT_NE(printed[0].thread, main);
    // ...and everything the rewarded flow does next arrives through the executor, on the main
    // thread.
    auto posted = log.matching("RewardedInterstitialAd loaded");
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].thread, main);
    // Nothing may be left queued: what the worker posted has been run by the frames above.
    EXPECT_EQ(net.executor().pending(), 0u);
}

}  // namespace
}  // namespace hp::game
