#pragma once
// The components scenes ask for ads with: placed on a panel, the panel showing is the request.
#include "engine/core/component.hpp"
#include "engine/reflect/value.hpp"

namespace hp::game {

enum class BannerPosition {
    Default = 0,
    TopLeft = 1,
    TopCenter = 2,
    TopRight = 3,
    BottomCenter = 4,
    BottomLeft = 5,
    BottomRight = 6,
    TopCenterLarge = 7,
    TopRightLarge = 8,
    TopLeftLarge = 9,
    BottomSmartBanner = 10,
    HideBanner = 11
};

// Active: the banner named by its position (or hide it); inactive: hide it when DestroyAds.
class ShowBannerAds final : public Component {
  public:
    BannerPosition _BannerPosition = BannerPosition::Default;
    bool DestroyAds = false;
    void onEnable() override;
    void onDisable() override;
};

// Active: show the medium rectangle; inactive: hide it.
class ShowMediumRectangle final : public Component {
  public:
    void onEnable() override;
    void onDisable() override;
};

// Active: show an interstitial; inactive: release it when DestroyAds.
class ShowInterstitialAds final : public Component {
  public:
    bool DestroyAds = false;
    void onEnable() override;
    void onDisable() override;
};

// Active: show an interstitial through the secondary entry.
class ShowSecondaryInterstitialAds final : public Component {
  public:
    void onEnable() override;
};

}  // namespace hp::game

HP_ENUM(hp::game::BannerPosition, "Default", "TopLeft", "TopCenter", "TopRight", "BottomCenter",
        "BottomLeft", "BottomRight", "TopCenterLarge", "TopRightLarge", "TopLeftLarge",
        "BottomSmartBanner", "HideBanner");
