/*
 * Picks a built-in ad for a unit id without keeping any state: the id hashes to a start in a fixed
 * catalogue, and the load number steps on from there and wraps at the end. The same id and number
 * therefore give the same ad, and ids with the test prefix get a marked title.
 */
#include "engine/sdk/ads/house_ads.hpp"

#include <array>
#include <string>

namespace hp::ads {
namespace {

struct Entry {
    const char* picture;
    const char* title;
    const char* line;
};

// The pictures are drawn into the build's assets/ads by tools/adgen, three shapes each.
constexpr std::array<Entry, 6> kCatalogue{{
    {"ads/car_transport", "Car Transport", "Drive the cars onto the truck"},
    {"ads/bike_transport", "Bike Transport", "Bikes and cars to the truck"},
    {"ads/car_parking", "Car Parking", "Fifty bays, three scratches"},
    {"ads/bike_parking", "Bike Parking", "Park it without a fall"},
    {"ads/offroad", "Off-road", "Rough ground, short clock"},
    {"ads/rate_us", "Rate us", "Enjoying haulpark? Tell us"},
}};

size_t startFor(std::string_view unitId) {
    // Unsigned arithmetic wraps, so a long id cannot overflow. For "ab" h is 97, then 97 * 31 + 98
    // = 3105, and 3105 % 6 gives entry 3.
    size_t h = 0;
    for (unsigned char c : unitId) h = h * 31 + c;
    return h % kCatalogue.size();
}

}  // namespace

bool isTestUnit(std::string_view unitId) {
    return unitId.rfind("house-test/", 0) == 0;
}

HouseAd houseAdFor(std::string_view unitId, int serial) {
    // A negative serial counts as 0.
    const Entry& e =
        kCatalogue[(startFor(unitId) + size_t(serial < 0 ? 0 : serial)) % kCatalogue.size()];
    HouseAd ad{e.picture, e.title, e.line};
    if (isTestUnit(unitId)) ad.title = "Test ad: " + ad.title;
    return ad;
}

const char* positionName(AdPosition p) {
    switch (p) {
        case AdPosition::top:
            return "top";
        case AdPosition::bottom:
            return "bottom";
        case AdPosition::topLeft:
            return "top left";
        case AdPosition::topRight:
            return "top right";
        case AdPosition::bottomLeft:
            return "bottom left";
        case AdPosition::bottomRight:
            return "bottom right";
        case AdPosition::center:
            return "center";
    }
    return "?";
}

}  // namespace hp::ads
