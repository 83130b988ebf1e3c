/*
 * Turns the enabling and disabling of scene components into show and hide calls on the current
 * AdsManager. The manager is looked up anew at each call, and a request made while there is none
 * is dropped, not queued. Loading and connection checks are left to the manager.
 */
#include "game/ads/ad_components.hpp"

#include "engine/reflect/registry.hpp"
#include "game/ads/ads_manager.hpp"

namespace hp::game {
namespace {

AdsManager* manager() {
    return AdsManager::Instance.tryGet();
}

}  // namespace

void ShowBannerAds::onEnable() {
    AdsManager* m = manager();
    if (!m) return;
    if (_BannerPosition != BannerPosition::HideBanner) {
        // The enum value indexes the names, so HP_ENUM must list them in value order: 4 gives
        // "BottomCenter". The manager has no entry for the three Large names, so those show
        // nothing.
        const auto& names = EnumTraits<BannerPosition>::info().names;
        m->ShowBanner(names.at(static_cast<size_t>(_BannerPosition)));
    } else {
        m->HideBannerAd();
    }
}

void ShowBannerAds::onDisable() {
    if (AdsManager* m = manager(); m && DestroyAds) m->HideBannerAd();
}

void ShowMediumRectangle::onEnable() {
    if (AdsManager* m = manager()) m->ShowMediumRectangle();
}

void ShowMediumRectangle::onDisable() {
    if (AdsManager* m = manager()) m->HideMediumRectangleAd();
}

void ShowInterstitialAds::onEnable() {
    if (AdsManager* m = manager()) m->ShowInterstitialAd();
}

void ShowInterstitialAds::onDisable() {
    if (AdsManager* m = manager(); m && DestroyAds) m->DestroyInterstitialAd();
}

void ShowSecondaryInterstitialAds::onEnable() {
    if (AdsManager* m = manager()) m->ShowSecondaryInterstitialAd();
}

}  // namespace hp::game

using namespace hp::game;

HP_REGISTER(ShowBannerAds)
    .field("_BannerPosition", &ShowBannerAds::_BannerPosition)
    .field("DestroyAds", &ShowBannerAds::DestroyAds);
HP_REGISTER(ShowMediumRectangle);
HP_REGISTER(ShowInterstitialAds).field("DestroyAds", &ShowInterstitialAds::DestroyAds);
HP_REGISTER(ShowSecondaryInterstitialAds);
