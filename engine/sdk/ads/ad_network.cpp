/*
 * Decides each load's outcome at once, delivers it later through the worker, and holds at most one
 * full-screen ad. Callbacks are queued on the worker, not called straight from the main-thread
 * methods. present and closeFullScreen hold and release the game clock and sound as a pair, while
 * endOfFrame drives the timed part: the reward, the headless close, the worker and the executor.
 */
#include "engine/sdk/ads/ad_network.hpp"

#include "engine/core/log.hpp"
#include "engine/media/audio.hpp"
#include "engine/platform/application.hpp"
#include "engine/sdk/ads/ad_views.hpp"
#include "engine/sdk/ads/house_ads.hpp"

namespace hp::ads {

AdNetwork::AdNetwork(World& world) : world_(world), worker_(world) {}

AdNetwork::~AdNetwork() = default;

bool AdNetwork::online() const {
    return world_.application().internetReachability() != Reachability::notReachable;
}

void AdNetwork::initialize(std::function<void(const InitializationStatus&)> onDone) {
    ++initializeCalls_;
    InitializationStatus status;
    // House pictures ship with the game; only the network adapter needs the internet.
    status.adapterStatusMap["HouseAds"] = {AdapterState::ready, "local pictures", 0};
    const bool up = online();
    status.adapterStatusMap["HouseNetwork"] = {up ? AdapterState::ready : AdapterState::notReady,
                                               up ? "online" : "offline", 0};
    // The status is built before the wait, so onDone hears the connection as it was at the call;
    // it is called offline too.
    worker_.schedule(settings_.loadLatencySeconds, [status, done = std::move(onDone)] {
        if (done) done(status);
    });
}

void AdNetwork::load(const std::string& kind, const std::string& unitId, const AdRequest& request,
                     std::function<void(const std::optional<AdError>&, const HouseAd&)> done) {
    RequestRecord rec{kind, unitId, request, online()};
    requests_.push_back(rec);
    std::optional<AdError> error;
    HouseAd ad;
    // Offline wins over an injected failure, and a unit's own failure wins over the general one.
    if (!rec.online) {
        error = networkError();
    } else if (auto it = failures_.find(unitId); it != failures_.end()) {
        error = it->second;
    } else if (auto all = failures_.find(""); all != failures_.end()) {
        error = all->second;
    } else if (unitId.empty()) {
        error = AdError{AdErrorCode::invalidRequest, "Invalid request: no ad unit id"};
    } else {
        // The serial moves on only here, so a failed load uses up no ad: a unit's successes get 0,
        // 1, 2 and so on.
        ad = houseAdFor(unitId, serials_[unitId]++);
    }
    worker_.schedule(settings_.loadLatencySeconds,
                     [error, ad, done = std::move(done)] { done(error, ad); });
}

bool AdNetwork::present(FullScreenShow show) {
    if (fullScreen_) return false;
    show.shownAt = world_.time().unscaledTime;
    // The game stands still under a full-screen ad: clock and sound.
    // Held rather than set to 0, so a time scale the game sets under the ad (the completion
    // panel freezing the level) is still there when the ad closes.
    world_.time().held = true;
    AudioMixer::of(world_).setHeld(true);
    // Must come before the move into fullScreen_, which empties show.
    if (show.onOpened) raise(show.onOpened);
    log::info("ads: showing '{}' full screen", show.ad.title);
    fullScreen_ = std::move(show);
    return true;
}

void AdNetwork::closeFullScreen() {
    if (!fullScreen_) return;
    FullScreenShow s = std::move(*fullScreen_);
    // The slot is free before onClosed is queued, so a new present can succeed by the time it
    // runs.
    fullScreen_.reset();
    world_.time().held = false;
    AudioMixer::of(world_).setHeld(false);
    if (s.onClosed) raise(s.onClosed);
    log::info("ads: full-screen ad closed");
}

std::vector<std::shared_ptr<BannerView>> AdNetwork::banners() const {
    std::vector<std::shared_ptr<BannerView>> out;
    // Weak pointers keep no view alive; released views are skipped here because endOfFrame drops
    // them only later.
    for (auto& w : banners_)
        if (auto b = w.lock(); b && !b->isDestroyed()) out.push_back(b);
    return out;
}

void AdNetwork::endOfFrame() {
    std::erase_if(banners_, [](auto& w) {
        auto b = w.lock();
        return !b || b->isDestroyed();
    });
    if (fullScreen_) {
        const double shownFor = world_.time().unscaledTime - fullScreen_->shownAt;
        // The reward comes before the headless close: both default to 2 seconds, and closing first
        // would empty fullScreen_ and lose it. The 1e-9 absorbs rounding, so 1.9999999995 counts
        // as 2.
        if (fullScreen_->rewarded && !fullScreen_->earned &&
            shownFor + 1e-9 >= settings_.rewardAfterSeconds) {
            fullScreen_->earned = true;
            if (fullScreen_->onReward)
                raise([r = settings_.reward, f = fullScreen_->onReward] { f(r); });
        }
        if (world_.waitsForBackgroundWork() && shownFor + 1e-9 >= settings_.headlessViewSeconds)
            closeFullScreen();
    }
    worker_.endOfFrame();
    executor_.runPending(world_);
}

}  // namespace hp::ads
