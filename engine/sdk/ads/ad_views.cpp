/*
 * Turns loads and shows of the three ad kinds into AdNetwork calls, and the results into events.
 * Banners and interstitials exist before their ad and can load again: the result arrives on the
 * SDK thread, is stored under the object's mutex, and is announced after the lock is released. A
 * rewarded ad is created by a successful load and can be shown once. Showing hands present a
 * FullScreenShow whose callbacks own the ad object.
 */
#include "engine/sdk/ads/ad_views.hpp"

#include "engine/core/log.hpp"
#include "engine/sdk/ads/ad_network.hpp"

namespace hp::ads {

// --- banner views ---

BannerView::BannerView(AdNetwork& network, std::string unitId, AdSize size, AdPosition position)
    : network_(network), unitId_(std::move(unitId)), size_(size), position_(position) {}

std::shared_ptr<BannerView> BannerView::create(World& world, std::string unitId, AdSize size,
                                               AdPosition position) {
    auto& network = AdNetwork::of(world);
    // Shared ownership is required: loadAd uses weak_from_this, which is empty for an object no
    // shared_ptr owns, and the result would be dropped. Tracking is what makes banners() return
    // the view.
    auto b = std::make_shared<BannerView>(network, std::move(unitId), size, position);
    network.track(b);
    return b;
}

void BannerView::loadAd(const AdRequest& request) {
    if (destroyed_) return;
    // Weak, so a load under way doesn't keep a dropped view alive.
    std::weak_ptr<BannerView> self = weak_from_this();
    network_.load("banner", unitId_, request,
                  [self](const std::optional<AdError>& error, const HouseAd& ad) {
                      auto b = self.lock();
                      if (!b || b->destroyed_) return;
                      if (error) {
                          // A failed reload leaves loaded_ and ad_ alone, so an earlier ad stays
                          // up.
                          b->OnAdFailedToLoad.fire(*error);
                          return;
                      }
                      {
                          std::lock_guard lock(b->mutex_);
                          b->loaded_ = true;
                          b->ad_ = ad;
                      }
                      // Outside the lock: a handler calling isLoaded() or ad() would otherwise
                      // lock the same mutex twice on one thread.
                      b->OnAdLoaded.fire();
                  });
}

void BannerView::show() {
    hidden_ = false;
}
// Independent of loading: a banner hidden before its ad arrives stays hidden until show().
void BannerView::hide() {
    hidden_ = true;
}
void BannerView::destroy() {
    destroyed_ = true;
}

bool BannerView::isLoaded() const {
    std::lock_guard lock(mutex_);
    return loaded_;
}

HouseAd BannerView::ad() const {
    std::lock_guard lock(mutex_);
    return ad_;
}

// --- interstitials ---

InterstitialAd::InterstitialAd(AdNetwork& network, std::string unitId)
    : network_(network), unitId_(std::move(unitId)) {}

std::shared_ptr<InterstitialAd> InterstitialAd::create(World& world, std::string unitId) {
    return std::make_shared<InterstitialAd>(AdNetwork::of(world), std::move(unitId));
}

void InterstitialAd::loadAd(const AdRequest& request) {
    if (destroyed_) {
        log::debug("ads: load on a released interstitial ignored");
        return;
    }
    std::weak_ptr<InterstitialAd> self = weak_from_this();
    network_.load("interstitial", unitId_, request,
                  [self](const std::optional<AdError>& error, const HouseAd& ad) {
                      auto i = self.lock();
                      if (!i || i->destroyed_) return;
                      if (error) {
                          i->OnAdFailedToLoad.fire(*error);
                          return;
                      }
                      {
                          std::lock_guard lock(i->mutex_);
                          i->loaded_ = true;
                          i->ad_ = ad;
                      }
                      i->OnAdLoaded.fire();
                  });
}

bool InterstitialAd::isLoaded() const {
    std::lock_guard lock(mutex_);
    return loaded_ && !destroyed_;
}

void InterstitialAd::show() {
    if (destroyed_ || !isLoaded()) return;
    FullScreenShow s;
    {
        // A copy, so a load that finishes during the showing can't change the ad on screen.
        std::lock_guard lock(mutex_);
        s.ad = ad_;
    }
    // The callbacks share ownership, so the ad lives through its showing even if the game drops
    // its pointer.
    auto self = shared_from_this();
    s.onOpened = [self] { self->OnAdOpening.fire(); };
    s.onClosed = [self] { self->OnAdClosed.fire(); };
    // When another ad is up, this one stays loaded and can be shown later.
    if (!network_.present(std::move(s))) return;
    ++shown_;
    std::lock_guard lock(mutex_);
    loaded_ = false;
}

// An ad already on screen stays there; the flag stops later loads and shows, and drops pending
// load results.
void InterstitialAd::destroy() {
    destroyed_ = true;
}

// --- rewarded interstitials ---

RewardedInterstitialAd::RewardedInterstitialAd(AdNetwork& network, std::string unitId, HouseAd ad)
    : network_(network), unitId_(std::move(unitId)), ad_(std::move(ad)) {}

void RewardedInterstitialAd::load(World& world, std::string unitId, const AdRequest& request,
                                  LoadCallback done) {
    AdNetwork& network = AdNetwork::of(world);
    network.load("rewarded interstitial", unitId, request,
                 [&network, unitId, done = std::move(done)](const std::optional<AdError>& error,
                                                            const HouseAd& ad) {
                     if (!done) return;
                     if (error) {
                         // The error pointer is good only during the call; a handler that needs it
                         // later copies the AdError.
                         done(nullptr, &*error);
                         return;
                     }
                     // Nothing else owns the new ad: unless done keeps the pointer, it is gone
                     // once the call returns.
                     done(std::make_shared<RewardedInterstitialAd>(network, unitId, ad), nullptr);
                 });
}

void RewardedInterstitialAd::show(std::function<void(const Reward&)> onReward) {
    auto self = shared_from_this();
    if (shown_) {
        network_.raise([self] {
            self->OnAdFullScreenContentFailed.fire(
                AdError{AdErrorCode::internalError, "The ad has already been shown"});
        });
        return;
    }
    FullScreenShow s;
    s.ad = ad_;
    s.rewarded = true;
    s.onOpened = [self] { self->OnAdFullScreenContentOpened.fire(); };
    s.onClosed = [self] { self->OnAdFullScreenContentClosed.fire(); };
    s.onReward = std::move(onReward);
    if (!network_.present(std::move(s))) {
        network_.raise([self] {
            self->OnAdFullScreenContentFailed.fire(
                AdError{AdErrorCode::internalError, "Another full-screen ad is showing"});
        });
        return;
    }
    // Set only once present accepts, so a refused ad can be tried again, with onReward passed anew
    // because it was moved away.
    shown_ = true;
}

}  // namespace hp::ads
