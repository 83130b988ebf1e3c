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

// The pictures are generated into assets/ads by tools/adgen.
constexpr std::array<Entry, 6> kCatalogue{{
    {"ads/car_transport.png", "Car Transport", "Drive the cars onto the truck"},
    {"ads/bike_transport.png", "Bike Transport", "Deliver bikes and cars to the loading spot"},
    {"ads/car_parking.png", "Car Parking", "Fifty bays, three scratches allowed"},
    {"ads/bike_parking.png", "Bike Parking", "Park the motorbike without a fall"},
    {"ads/offroad.png", "Off-road", "Cross rough ground before the clock runs out"},
    {"ads/rate_us.png", "Rate us", "Enjoying haulpark? Tell us what you think"},
}};

size_t startFor(std::string_view unitId) {
    size_t h = 0;
    for (unsigned char c : unitId) h = h * 31 + c;
    return h % kCatalogue.size();
}

}  // namespace

bool isTestUnit(std::string_view unitId) {
    return unitId.rfind("house-test/", 0) == 0;
}

HouseAd houseAdFor(std::string_view unitId, int serial) {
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
