#pragma once
// The ad objects a game holds: banner views (also the medium rectangle), interstitials and
// rewarded interstitials. Create, subscribe and call them on the main thread; their events
// fire on the SDK thread (hand anything that touches the game to the main thread through
// AdNetwork::executor()).
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/sdk/ads/ad_types.hpp"

namespace hp {
class World;
}

namespace hp::ads {

class AdNetwork;

// A subscription list that may be added to on one thread and fired on another.
template <class... A>
class AdEvent {
  public:
    void operator+=(std::function<void(A...)> handler) {
        std::lock_guard lock(mutex_);
        handlers_.push_back(std::move(handler));
    }
    void fire(A... args) const;
    size_t size() const {
        std::lock_guard lock(mutex_);
        return handlers_.size();
    }

  private:
    mutable std::mutex mutex_;
    std::vector<std::function<void(A...)>> handlers_;
};

class BannerView : public std::enable_shared_from_this<BannerView> {
  public:
    static std::shared_ptr<BannerView> create(World& world, std::string unitId, AdSize size,
                                              AdPosition position);
    void loadAd(const AdRequest& request);
    void show();
    void hide();
    void destroy();  // releases it; nothing it does afterwards shows or fires

    AdEvent<> OnAdLoaded, OnAdOpening, OnAdClosed;
    AdEvent<const AdError&> OnAdFailedToLoad;

    const std::string& unitId() const { return unitId_; }
    AdSize size() const { return size_; }
    AdPosition position() const { return position_; }
    bool isLoaded() const;
    bool isHidden() const { return hidden_; }
    bool isDestroyed() const { return destroyed_; }
    // Loaded, not hidden, not released: drawn at its position.
    bool isVisible() const { return !destroyed_ && !hidden_ && isLoaded(); }
    HouseAd ad() const;

    BannerView(AdNetwork& network, std::string unitId, AdSize size, AdPosition position);

  private:
    AdNetwork& network_;
    std::string unitId_;
    AdSize size_;
    AdPosition position_;
    bool hidden_ = false;  // main thread
    std::atomic<bool> destroyed_{false};
    mutable std::mutex mutex_;  // guards what the SDK thread writes
    bool loaded_ = false;
    HouseAd ad_;
};

class InterstitialAd : public std::enable_shared_from_this<InterstitialAd> {
  public:
    static std::shared_ptr<InterstitialAd> create(World& world, std::string unitId);
    void loadAd(const AdRequest& request);
    bool isLoaded() const;
    // Shows it full screen when loaded; a shown ad is used up until the next load.
    void show();
    void destroy();

    AdEvent<> OnAdLoaded, OnAdOpening, OnAdClosed;
    AdEvent<const AdError&> OnAdFailedToLoad;

    const std::string& unitId() const { return unitId_; }
    bool isDestroyed() const { return destroyed_; }
    int timesShown() const { return shown_; }

    InterstitialAd(AdNetwork& network, std::string unitId);

  private:
    AdNetwork& network_;
    std::string unitId_;
    std::atomic<bool> destroyed_{false};
    int shown_ = 0;  // main thread
    mutable std::mutex mutex_;
    bool loaded_ = false;
    HouseAd ad_;
};

class RewardedInterstitialAd : public std::enable_shared_from_this<RewardedInterstitialAd> {
  public:
    using LoadCallback =
        std::function<void(std::shared_ptr<RewardedInterstitialAd>, const AdError*)>;
    // Loads one; `done` gets the ad (or the error) on the SDK thread.
    static void load(World& world, std::string unitId, const AdRequest& request, LoadCallback done);
    // Main thread. `onReward` runs on the SDK thread once the player has watched long enough.
    void show(std::function<void(const Reward&)> onReward);

    AdEvent<> OnAdFullScreenContentOpened, OnAdFullScreenContentClosed;
    AdEvent<const AdError&> OnAdFullScreenContentFailed;

    const std::string& unitId() const { return unitId_; }
    bool wasShown() const { return shown_; }

    RewardedInterstitialAd(AdNetwork& network, std::string unitId, HouseAd ad);

  private:
    AdNetwork& network_;
    std::string unitId_;
    HouseAd ad_;
    bool shown_ = false;  // main thread
};

template <class... A>
void AdEvent<A...>::fire(A... args) const {
    std::vector<std::function<void(A...)>> copy;
    {
        std::lock_guard lock(mutex_);
        copy = handlers_;
    }
    for (auto& h : copy)
        if (h) h(args...);
}

}  // namespace hp::ads
