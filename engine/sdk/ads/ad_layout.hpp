#pragma once
// Where an ad goes on screen: its size at the UI's scale, at its SDK position, moved away from
// the screen edge until it covers none of the rectangles it must keep clear (the driving
// controls), as far as the screen allows.
#include <span>

#include "engine/sdk/ads/ad_types.hpp"

namespace hp::ads {

struct AdRect {
    float x = 0, y = 0, width = 0, height = 0;
    float right() const { return x + width; }
    float bottom() const { return y + height; }
    bool overlaps(const AdRect& o) const {
        return x < o.right() && o.x < right() && y < o.bottom() && o.y < bottom();
    }
    bool operator==(const AdRect&) const = default;
};

// `scale`: screen pixels per reference pixel (the UI's 1280×720).
AdRect placeAd(AdSize size, AdPosition position, float screenWidth, float screenHeight, float scale,
               std::span<const AdRect> keepClear = {});

// The full-screen ad's close button, in the top-right corner.
AdRect closeButtonRect(float screenWidth, float screenHeight, float scale);

}  // namespace hp::ads
