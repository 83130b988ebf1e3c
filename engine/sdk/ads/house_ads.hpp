#pragma once
// The house-ad catalogue: which pictures a unit id serves, and the SDK's test unit ids.
#include <string_view>

#include "engine/sdk/ads/ad_types.hpp"

namespace hp::ads {

// Test unit ids: they always fill with a house ad marked as a test.
inline constexpr std::string_view kTestBannerUnit = "house-test/banner";
inline constexpr std::string_view kTestInterstitialUnit = "house-test/interstitial";
inline constexpr std::string_view kTestRewardedInterstitialUnit =
    "house-test/rewarded-interstitial";

// The ad a unit id serves on its `serial`-th load: units cycle through the catalogue from a
// start picked by the unit id, so different units show different pictures first.
HouseAd houseAdFor(std::string_view unitId, int serial);
bool isTestUnit(std::string_view unitId);

}  // namespace hp::ads
