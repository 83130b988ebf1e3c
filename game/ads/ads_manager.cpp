/*
 * Loads, shows and releases the game's banner, medium rectangle, interstitial and rewarded
 * interstitial ads through one manager that outlives scene changes. start claims the current
 * instance, then sets isInitialized and requests the first ads if there is a connection; the show
 * methods pass guardG first and do nothing when it fails. Each kind of ad has its own slot, and a
 * show that finds its slot empty starts a load instead. The rewarded ad arrives on the SDK thread,
 * so its slot is shared under a mutex and the follow-up work is posted to the main-thread
 * executor.
 */
#include "game/ads/ads_manager.hpp"

#include <array>
#include <string_view>

#include "engine/core/log.hpp"
#include "engine/core/world.hpp"
#include "engine/platform/application.hpp"
#include "engine/reflect/registry.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/sdk/ads/ad_network.hpp"
#include "engine/sdk/ads/ad_views.hpp"
#include "game/foundation/current_instance.hpp"

namespace hp::game {

Ref<AdsManager> AdsManager::Instance;

namespace {

using ads::AdPosition;
using ads::AdSize;

// One name ShowBanner accepts: `smart` picks the smart banner size over the standard one, so
// "Default" is a smart banner at the top and "TopLeft" a standard one in that corner.
struct BannerName {
    std::string_view name;
    bool smart;
    AdPosition position;
};

// The names ShowBanner knows; any other name does nothing.
constexpr std::array<BannerName, 8> kBannerNames{{
    {"TopLeft", false, AdPosition::topLeft},
    {"TopCenter", false, AdPosition::top},
    {"TopRight", false, AdPosition::topRight},
    {"BottomLeft", false, AdPosition::bottomLeft},
    {"BottomCenter", false, AdPosition::bottom},
    {"BottomRight", false, AdPosition::bottomRight},
    {"Default", true, AdPosition::top},
    {"BottomSmartBanner", true, AdPosition::bottom},
}};

// Indexed by NativeAdsPosition: 0 is top left, 1 top right, 2 bottom left, 3 bottom right. The
// order must follow that field's values.
constexpr std::array<AdPosition, 4> kCorners{AdPosition::topLeft, AdPosition::topRight,
                                             AdPosition::bottomLeft, AdPosition::bottomRight};

// Takes any ad type with these three events, so banners and interstitials share it. Handlers are
// added, not replaced: call it once per newly created ad, or each event is logged twice.
void subscribePrinters(auto& ad) {
    ad.OnAdLoaded += [] { log::info("HandleAdLoaded event received"); };
    ad.OnAdOpening += [] { log::info("HandleAdOpened event received"); };
    ad.OnAdClosed += [] { log::info("HandleAdClosed event received"); };
}

}  // namespace

bool AdsManager::reachable() {
    return world().application().internetReachability() != Reachability::notReachable;
}

// The connection is asked for on every call, so showing stops when it drops, even after a
// successful start.
bool AdsManager::guardG() {
    return reachable() && isInitialized;
}

// Returns a copy of the pointer taken under the lock, so the caller's ad stays alive even if a
// handler clears the slot right after.
std::shared_ptr<ads::RewardedInterstitialAd> AdsManager::rewardedInterstitialAd() const {
    std::lock_guard lock(rewarded_->mutex);
    return rewarded_->ad;
}

void AdsManager::start() {
    isInitialized = false;
    // A second manager, such as one in a reloaded scene, removes its own object and leaves the
    // first with its loaded ads.
    if (Instance.alive() && Instance.get() != this) {
        world().destroy(gameObject());
        return;
    }
    becomeCurrent(Instance, *this);
    // Keeps the whole hierarchy alive from its topmost object, since this manager may sit on a
    // child.
    GameObject* root = &gameObject();
    while (root->parent()) root = root->parent();
    world().keepAlive(*root);
    // When offline, start ends here with isInitialized false, so guardG goes on refusing even if
    // the connection comes back later, unless something else sets the flag.
    if (!reachable()) return;
    // Must come before the requests below: the rewarded one passes through guardG and would return
    // without loading.
    isInitialized = true;
    RequestAndLoadInterstitialAd();
    RequestAndLoadRewardedInterstitialAd();
    auto& network = ads::AdNetwork::of(world());
    network.setPauseAppWhileFullScreen(true);
    ads::MainThreadExecutor* executor = &network.executor();
    network.initialize([executor](const ads::InitializationStatus&) { executor->post([] {}); });
    network.initialize([](const ads::InitializationStatus& status) {
        for (auto& [name, adapter] : status.adapterStatusMap) {
            if (adapter.initializationState == ads::AdapterState::notReady)
                log::info("Adapter: {} not ready.", name);
            else
                log::info("Adapter: {} is initialized.", name);
        }
    });
    LoadMediumRectangle();
    if (ShowDefaultBanner) ShowBanner("Default");
    world().screen().setSleepTimeout(Screen::neverSleep);
}

// --- banners ---

void AdsManager::ShowBanner(const std::string& name) {
    if (!guardG()) return;
    for (auto& b : kBannerNames)
        if (b.name == name) {
            LoadBannerAd(b.smart ? AdSize::smartBanner() : AdSize::banner(), b.position);
            return;
        }
}

void AdsManager::HideBannerAd() {
    if (bannerView) bannerView->hide();
}

void AdsManager::DestroyBannerAd() {
    if (bannerView) bannerView->destroy();
}

// One banner at a time: the old view is destroyed before its pointer is replaced, so it does not
// stay on screen beside the new one. The position is fixed when the view is created, so moving a
// banner means loading a new one.
void AdsManager::LoadBannerAd(AdSize size, AdPosition position) {
    const std::string& unit = isTestAds ? TestBannerID : BannerID;
    if (bannerView) bannerView->destroy();
    bannerView = ads::BannerView::create(world(), unit, size, position);
    subscribePrinters(*bannerView);
    bannerView->loadAd(ads::AdRequest{});
}

// --- medium rectangle ---

void AdsManager::ShowMediumRectangle() {
    if (!guardG() || static_cast<int>(NativeAdsPosition) > 3) return;
    ShowMediumBanner(AdSize::mediumRectangle(), AdPosition::bottomLeft);
}

// Both arguments are ignored: the size is fixed and the corner comes from NativeAdsPosition when
// the view is loaded. With NativeAdsPosition 1 the rectangle sits top right although
// ShowMediumRectangle passes bottomLeft.
void AdsManager::ShowMediumBanner(AdSize, AdPosition) {
    if (bannerViewMediumRectangle)
        bannerViewMediumRectangle->show();
    else
        LoadMediumRectangle();
}

void AdsManager::HideMediumRectangleAd() {
    if (bannerViewMediumRectangle) bannerViewMediumRectangle->hide();
}

void AdsManager::LoadMediumRectangle() {
    const int corner = static_cast<int>(NativeAdsPosition);
    // Guards the index into kCorners; any value outside 0 to 3 means no medium rectangle is
    // created.
    if (corner < 0 || corner > 3) return;
    const std::string& unit = isTestAds ? TestMediumRectangleID : MediumRectangleID;
    bannerViewMediumRectangle =
        ads::BannerView::create(world(), unit, AdSize::mediumRectangle(), kCorners[corner]);
    bannerViewMediumRectangle->OnAdLoaded += [] { log::info("MediumBanner:Loaded"); };
    bannerViewMediumRectangle->OnAdFailedToLoad +=
        [](const ads::AdError& e) { log::info("MediumBannerLoadError: {}", e.message); };
    bannerViewMediumRectangle->loadAd(ads::AdRequest{});
    // Loaded ahead of need and kept hidden; ShowMediumBanner later shows this same view without a
    // new request.
    bannerViewMediumRectangle->hide();
}

// --- interstitial ---

void AdsManager::RequestAndLoadInterstitialAd() {
    const std::string& unit = isTestAds ? TestInterstitalID : InterstitalID;
    if (interstitialAd) interstitialAd->destroy();
    interstitialAd = ads::InterstitialAd::create(world(), unit);
    subscribePrinters(*interstitialAd);
    interstitialAd->loadAd(ads::AdRequest{});
}

// Shows the ad only if it is already loaded, then asks for the next one either way. A call that
// comes too early therefore shows nothing, but starts a load that a later call can use.
void AdsManager::ShowInterstitialAd() {
    if (!guardG()) return;
    if (interstitialAd && interstitialAd->isLoaded()) interstitialAd->show();
    LoadInterstitialAds();
}

void AdsManager::ShowSecondaryInterstitialAd() {
    ShowInterstitialAd();
}

void AdsManager::LoadInterstitialAds() {
    if (!reachable()) return;
    // A released interstitial cannot load again: make a new one instead.
    if (!interstitialAd || interstitialAd->isDestroyed())
        RequestAndLoadInterstitialAd();
    else
        interstitialAd->loadAd(ads::AdRequest{});
}

// The pointer is kept after the release; LoadInterstitialAds sees isDestroyed on it and creates a
// new ad.
void AdsManager::DestroyInterstitialAd() {
    if (interstitialAd) interstitialAd->destroy();
}

// --- rewarded interstitial ---

ads::AdRequest AdsManager::CreateAdRequest() const {
    return ads::AdRequestBuilder()
        .addKeyword(RewardedKeyword)
        .addExtra("color_bg", "9B30FF")
        .build();
}

void AdsManager::RequestAndLoadRewardedInterstitialAd() {
    if (!guardG()) return;
    const std::string& unit = isTestAds ? TestRewardedInterstitialID : RewardedInterstitialID;
    ads::MainThreadExecutor* executor = &ads::AdNetwork::of(world()).executor();
    // The callback holds the slot by shared pointer and never touches this manager, so it can
    // still finish if the manager is destroyed during the load.
    std::shared_ptr<RewardedSlot> slot = rewarded_;
    // Runs on the SDK thread: it stores the ad itself and posts every further step.
    ads::RewardedInterstitialAd::load(
        world(), unit, CreateAdRequest(),
        [executor, slot](std::shared_ptr<ads::RewardedInterstitialAd> ad,
                         const ads::AdError* error) {
            // On failure the slot is left as it was. The message is copied into the posted task,
            // which then does not depend on the error pointer after this callback returns.
            if (error) {
                executor->post([msg = error->message] {
                    log::info("RewardedInterstitialAd load failed, error: {}", msg);
                });
                return;
            }
            {
                std::lock_guard lock(slot->mutex);
                slot->ad = ad;
            }
            executor->post([] { log::info("RewardedInterstitialAd loaded"); });
            ad->OnAdFullScreenContentOpened += [executor] {
                executor->post([] { log::info("Rewarded Interstitial presented."); });
            };
            // Weak: the slot holds the ad, so the ad's handlers must not hold the slot.
            auto clear = [weak = std::weak_ptr<RewardedSlot>(slot), raw = ad.get()] {
                auto s = weak.lock();
                if (!s) return;
                std::lock_guard lock(s->mutex);
                // Clears the slot only if it still holds this ad. If a newer load has replaced it,
                // the late close of the old ad must not drop the new one. Once it is empty, the
                // next showRewarded call requests another.
                if (s->ad.get() == raw) s->ad.reset();
            };
            ad->OnAdFullScreenContentClosed += [executor, clear] {
                executor->post([] { log::info("Rewarded Interstitial dismissed."); });
                clear();
            };
            ad->OnAdFullScreenContentFailed += [executor, clear](const ads::AdError&) {
                executor->post([] { log::info("Rewarded Interstitial failed to present."); });
                clear();
            };
        });
}

// With no ad in the slot this only starts a load, and the caller has to ask again later. `pays` is
// asked when the reward arrives, not when the ad is shown, and is captured by value because the
// callback runs after this method may have returned.
void AdsManager::showRewarded(int reward, std::function<bool()> pays) {
    if (!guardG()) return;
    auto ad = rewardedInterstitialAd();
    if (!ad) {
        RequestAndLoadRewardedInterstitialAd();
        return;
    }
    ads::MainThreadExecutor* executor = &ads::AdNetwork::of(world()).executor();
    ad->show([executor, reward, pays](const ads::Reward&) {
        if (!pays()) return;
        executor->post([reward] { log::error("User Rewarded: {}", reward); });
    });
}

void AdsManager::ShowRewardedInterstitialAd(int Reward) {
    showRewarded(Reward, [] { return true; });
}

// The ad is shown whatever the type; the type only decides whether the reward is acted on. It must
// match "reward Type" exactly, capitals and space included: "coins" shows the ad and logs no
// reward. The comparison is made now, so the string need not outlive the call.
void AdsManager::ShowRewardedInterstitialAd(const std::string& _RewardType, int _Reward) {
    showRewarded(_Reward, [pays = _RewardType == "reward Type"] { return pays; });
}

// --- links and navigation ---

void AdsManager::RateUs() {
    world().application().openURL(RateUsLink);
}
void AdsManager::MoreGames() {
    world().application().openURL(MoreGamesLink);
}
void AdsManager::PrivacyPolicy() {
    world().application().openURL(PrivacyLink);
}
void AdsManager::ExitGame() {
    world().application().quit();
}
void AdsManager::NextScene() {
    SceneManager::of(world()).loadScene(1);
}

}  // namespace hp::game

using hp::game::AdsManager;

// Field and op names are the strings that bindings look up, so renaming a member must leave its
// string alone. ShowRewardedInterstitialAd is overloaded, so the cast picks the int form; the form
// taking a reward type is not registered.
HP_REGISTER(AdsManager)
    .field("NativeAdsPosition", &AdsManager::NativeAdsPosition)
    .field("isTestAds", &AdsManager::isTestAds)
    .field("ShowDefaultBanner", &AdsManager::ShowDefaultBanner)
    .field("TestBannerID", &AdsManager::TestBannerID)
    .field("TestMediumRectangleID", &AdsManager::TestMediumRectangleID)
    .field("TestInterstitalID", &AdsManager::TestInterstitalID)
    .field("TestRewardedInterstitialID", &AdsManager::TestRewardedInterstitialID)
    .field("BannerID", &AdsManager::BannerID)
    .field("MediumRectangleID", &AdsManager::MediumRectangleID)
    .field("InterstitalID", &AdsManager::InterstitalID)
    .field("RewardedInterstitialID", &AdsManager::RewardedInterstitialID)
    .field("MoreGamesLink", &AdsManager::MoreGamesLink)
    .field("RateUsLink", &AdsManager::RateUsLink)
    .field("PrivacyLink", &AdsManager::PrivacyLink)
    .field("RewardedKeyword", &AdsManager::RewardedKeyword)
    .field("isInitialized", &AdsManager::isInitialized)
    .instance(&AdsManager::Instance)
    .op("ShowBanner", &AdsManager::ShowBanner)
    .op("HideBannerAd", &AdsManager::HideBannerAd)
    .op("DestroyBannerAd", &AdsManager::DestroyBannerAd)
    .op("ShowMediumRectangle", &AdsManager::ShowMediumRectangle)
    .op("HideMediumRectangleAd", &AdsManager::HideMediumRectangleAd)
    .op("LoadMediumRectangle", &AdsManager::LoadMediumRectangle)
    .op("RequestAndLoadInterstitialAd", &AdsManager::RequestAndLoadInterstitialAd)
    .op("ShowInterstitialAd", &AdsManager::ShowInterstitialAd)
    .op("ShowSecondaryInterstitialAd", &AdsManager::ShowSecondaryInterstitialAd)
    .op("LoadInterstitialAds", &AdsManager::LoadInterstitialAds)
    .op("DestroyInterstitialAd", &AdsManager::DestroyInterstitialAd)
    .op("RequestAndLoadRewardedInterstitialAd", &AdsManager::RequestAndLoadRewardedInterstitialAd)
    .op("ShowRewardedInterstitialAd",
        static_cast<void (AdsManager::*)(int)>(&AdsManager::ShowRewardedInterstitialAd))
    .op("RateUs", &AdsManager::RateUs)
    .op("MoreGames", &AdsManager::MoreGames)
    .op("PrivacyPolicy", &AdsManager::PrivacyPolicy)
    .op("ExitGame", &AdsManager::ExitGame)
    .op("NextScene", &AdsManager::NextScene);
