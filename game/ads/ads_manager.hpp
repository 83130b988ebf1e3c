#pragma once
// The one place that talks to the ad network: initialises it, preloads an interstitial, a
// rewarded interstitial and a hidden medium rectangle, shows banners by name, and offers the
// link and navigation operations buttons bind to. One instance lives for the whole process.
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "engine/core/component.hpp"
#include "engine/core/object.hpp"
#include "engine/reflect/value.hpp"
#include "engine/sdk/ads/ad_types.hpp"

namespace hp::ads {
class BannerView;
class InterstitialAd;
class RewardedInterstitialAd;
class MainThreadExecutor;
}  // namespace hp::ads

namespace hp::game {

enum class AdsPosition { TopLeft = 0, TopRight = 1, BottomLeft = 2, BottomRight = 3 };

class AdsManager final : public Component {
  public:
    static Ref<AdsManager> Instance;

    AdsPosition NativeAdsPosition = AdsPosition::BottomLeft;
    bool isTestAds = true;
    bool ShowDefaultBanner = false;
    std::string TestBannerID = "house-test/banner";
    std::string TestMediumRectangleID = "house-test/banner";
    std::string TestInterstitalID = "house-test/interstitial";
    std::string TestRewardedInterstitialID = "house-test/rewarded-interstitial";
    std::string BannerID, MediumRectangleID, InterstitalID, RewardedInterstitialID;
    std::string MoreGamesLink, RateUsLink, PrivacyLink;
    std::string RewardedKeyword = "driving";  // the rewarded request's keyword
    bool isInitialized = false;

    std::shared_ptr<ads::BannerView> bannerView;
    std::shared_ptr<ads::BannerView> bannerViewMediumRectangle;
    std::shared_ptr<ads::InterstitialAd> interstitialAd;
    // Written by the SDK thread's callbacks, so read and written under a lock.
    std::shared_ptr<ads::RewardedInterstitialAd> rewardedInterstitialAd() const;

    void start() override;

    void ShowBanner(const std::string& name);
    void HideBannerAd();
    void DestroyBannerAd();
    void LoadBannerAd(ads::AdSize size, ads::AdPosition position);
    void ShowMediumRectangle();
    void ShowMediumBanner(ads::AdSize size, ads::AdPosition position);
    void HideMediumRectangleAd();
    void LoadMediumRectangle();
    void RequestAndLoadInterstitialAd();
    void ShowInterstitialAd();
    void ShowSecondaryInterstitialAd();
    void LoadInterstitialAds();
    void DestroyInterstitialAd();
    void RequestAndLoadRewardedInterstitialAd();
    void ShowRewardedInterstitialAd(int Reward);
    void ShowRewardedInterstitialAd(const std::string& _RewardType, int _Reward);
    ads::AdRequest CreateAdRequest() const;
    void RateUs();
    void MoreGames();
    void PrivacyPolicy();
    void ExitGame();
    void NextScene();

  private:
    // What the SDK thread's callbacks share with the manager; outlives it if need be.
    struct RewardedSlot {
        mutable std::mutex mutex;
        std::shared_ptr<ads::RewardedInterstitialAd> ad;
    };
    bool reachable();
    bool guardG();
    void showRewarded(int reward, std::function<bool()> pays);
    std::shared_ptr<RewardedSlot> rewarded_ = std::make_shared<RewardedSlot>();
};

}  // namespace hp::game

HP_ENUM(hp::game::AdsPosition, "TopLeft", "TopRight", "BottomLeft", "BottomRight");
