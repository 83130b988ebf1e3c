/*
 * Works in screen pixels, with y growing downwards and no state kept between calls. placeAd fixes
 * x from the position first and afterwards changes only y.
 */
#include "engine/sdk/ads/ad_layout.hpp"

#include <algorithm>

namespace hp::ads {

AdRect placeAd(AdSize size, AdPosition position, float screenWidth, float screenHeight, float scale,
               std::span<const AdRect> keepClear) {
    AdRect r;
    r.width = size.fullWidth ? screenWidth : size.width * scale;
    r.height = size.height * scale;
    const float centreX = (screenWidth - r.width) / 2;
    switch (position) {
        case AdPosition::topLeft:
        case AdPosition::bottomLeft:
            r.x = 0;
            break;
        case AdPosition::topRight:
        case AdPosition::bottomRight:
            r.x = screenWidth - r.width;
            break;
        default:
            r.x = centreX;
    }
    const bool top = position == AdPosition::top || position == AdPosition::topLeft ||
                     position == AdPosition::topRight;
    const bool centre = position == AdPosition::center;
    r.y = top ? 0 : centre ? (screenHeight - r.height) / 2 : screenHeight - r.height;
    // Away from its edge past each control it would cover; a centred ad moves up.
    for (size_t pass = 0; pass <= keepClear.size(); ++pass) {
        bool moved = false;
        for (const AdRect& c : keepClear) {
            if (!r.overlaps(c)) continue;
            // A 50 high bottom ad at y 670 that meets a control at y 600 goes to 550.
            r.y = top ? c.bottom() : c.y - r.height;
            moved = true;
        }
        // Moves go one way only, so a control once passed stays passed; the repeat catches a move
        // that lands on a control checked earlier.
        if (!moved) break;
    }
    // Without room the ad stays on screen, over a control if need be. The inner max keeps the
    // upper bound at 0 or more, as std::clamp needs.
    r.y = std::clamp(r.y, 0.f, std::max(0.f, screenHeight - r.height));
    return r;
}

AdRect closeButtonRect(float screenWidth, float /*screenHeight*/, float scale) {
    const float s = 64 * scale, margin = 16 * scale;
    return {screenWidth - s - margin, margin, s, s};
}

}  // namespace hp::ads
