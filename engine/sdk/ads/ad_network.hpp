#pragma once
// The ad network SDK's entry point: one per world (a System). It initialises, serves house ads
// to the ad objects (ad_views.hpp) after a latency on its own thread, holds the shown
// full-screen ad and the main-thread executor, and lets tests inject failures.
//
//   auto& ads = AdNetwork::of(world);
//   ads.initialize([](const InitializationStatus& s) { ... });   // called on the SDK thread
//   auto banner = BannerView::create(world, unitId, AdSize::banner(), AdPosition::top);
//   banner->loadAd(AdRequest{});                                   // visible once loaded
//
// Headless, a shown full-screen ad closes by itself after `headlessViewSeconds` of unscaled
// time; in the window the player closes it (ad_overlay in engine/render).
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/world.hpp"
#include "engine/sdk/ads/ad_types.hpp"
#include "engine/sdk/ads/main_thread_executor.hpp"
#include "engine/sdk/sdk_worker.hpp"

namespace hp::ads {

class BannerView;

struct AdNetworkSettings {
    float loadLatencySeconds = 0.5f;  // from a load request to its loaded / failed event
    float headlessViewSeconds = 2.f;  // a full-screen ad shown headless closes after this
    float rewardAfterSeconds = 2.f;   // a rewarded ad earns its reward once shown this long
    Reward reward{"coins", 10};       // what a rewarded ad reports
};

// A full-screen ad on screen. The callbacks run on the SDK thread.
struct FullScreenShow {
    HouseAd ad;
    bool rewarded = false;
    double shownAt = 0;  // unscaled time
    bool earned = false;
    std::function<void()> onOpened, onClosed;
    std::function<void(const Reward&)> onReward;
};

// One request the network saw, for tests and the developer overlay.
struct RequestRecord {
    std::string kind;  // "banner", "interstitial", "rewarded interstitial"
    std::string unitId;
    AdRequest request;
    bool online = true;
};

class AdNetwork : public System {
  public:
    explicit AdNetwork(World& world);
    ~AdNetwork() override;
    static AdNetwork& of(World& world) { return world.system<AdNetwork>(); }

    AdNetworkSettings& settings() { return settings_; }
    World& world() { return world_; }
    MainThreadExecutor& executor() { return executor_; }

    // Calls onDone on the SDK thread once the adapters have started.
    void initialize(std::function<void(const InitializationStatus&)> onDone);
    int initializeCalls() const { return initializeCalls_; }
    // Pause the app while a full-screen ad shows. Kept for the mobile option it stands for;
    // the game clock and sound pause for every full-screen ad here.
    void setPauseAppWhileFullScreen(bool on) { pauseAppOption_ = on; }
    bool pauseAppWhileFullScreen() const { return pauseAppOption_; }

    // --- failure injection (tests): "" matches every unit id ---
    void injectFailure(const std::string& unitId, AdError error) { failures_[unitId] = error; }
    void clearFailures() { failures_.clear(); }

    // --- full-screen ads (main thread) ---
    bool fullScreenShowing() const { return fullScreen_.has_value(); }
    const FullScreenShow* fullScreen() const { return fullScreen_ ? &*fullScreen_ : nullptr; }
    // False when another full-screen ad is up.
    bool present(FullScreenShow show);
    // The player closed it (close button, Escape, gamepad B).
    void closeFullScreen();

    // --- banners (main thread) ---
    // Banner views that exist and are not released, in creation order.
    std::vector<std::shared_ptr<BannerView>> banners() const;
    const std::vector<RequestRecord>& requests() const { return requests_; }

    // --- used by the ad objects ---
    // Decides a load's outcome now (offline, injected failure, or the next house ad of the
    // unit) and calls `done` on the SDK thread after the latency.
    void load(const std::string& kind, const std::string& unitId, const AdRequest& request,
              std::function<void(const std::optional<AdError>&, const HouseAd&)> done);
    // Runs `event` on the SDK thread at the end of the next frame.
    void raise(std::function<void()> event) { worker_.schedule(0, std::move(event)); }
    void track(const std::shared_ptr<BannerView>& b) { banners_.push_back(b); }

    void endOfFrame() override;

  private:
    bool online() const;

    World& world_;
    AdNetworkSettings settings_;
    MainThreadExecutor executor_;
    std::map<std::string, AdError> failures_;
    std::map<std::string, int> serials_;
    std::vector<std::weak_ptr<BannerView>> banners_;
    std::vector<RequestRecord> requests_;
    std::optional<FullScreenShow> fullScreen_;
    bool pauseAppOption_ = false;
    int initializeCalls_ = 0;
    SdkWorker worker_;  // last: joined first, while everything its jobs touch still exists
};

}  // namespace hp::ads
