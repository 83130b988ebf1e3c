/*
 * Paints the ad network's banners and full-screen ad into an ImGui draw list, and claims input
 * while the full-screen ad is up. No ad state is kept here: both entry points fetch the AdNetwork
 * from the world on each call and do nothing without one. Layout is worked out in screen pixels
 * and multiplied by unit only on the way to the draw list. Input and drawing get the close button
 * from closeButtonRect with the same screen size and scale, so the area that reacts is the one
 * painted.
 */
#include "engine/render/ad_overlay.hpp"

#include <SDL.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/world.hpp"
#include "engine/platform/application.hpp"
#include "engine/render/fonts.hpp"
#include "engine/render/textures.hpp"
#include "engine/sdk/ads/ad_layout.hpp"
#include "engine/sdk/ads/ad_network.hpp"
#include "engine/sdk/ads/ad_views.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/controls.hpp"
#include "engine/vehicle/car_input.hpp"

namespace hp {
namespace {

using ads::AdRect;

// The walk starts at the object itself, so one that carries CarInputButtons counts too.
bool underControls(GameObject& o) {
    for (GameObject* p = &o; p; p = p->parent())
        if (p->getComponent<CarInputButtons>()) return true;
    return false;
}

// The on-screen pedals and steering buttons that are showing now.
std::vector<AdRect> drivingControls(World& world) {
    std::vector<AdRect> out;
    for (const UiElement& e : collectUiElements(world)) {
        GameObject& o = *e.object;
        if (!o.getComponent<Button>() && !o.getComponent<ThrottleButton>()) continue;
        // A ThrottleButton counts wherever it sits, a plain Button only under CarInputButtons, so
        // other buttons do not affect where banners go.
        if (!o.getComponent<ThrottleButton>() && !underControls(o)) continue;
        out.push_back({e.rect.x, e.rect.y, e.rect.width, e.rect.height});
    }
    return out;
}

void text(ImDrawList& list, const UiFonts& fonts, const std::string& s, float px, float x, float y,
          float unit, ImU32 colour) {
    // The font is picked by the size before unit is applied: 26 px at unit 0.5 picks for 26 and
    // draws at 13.
    list.AddText(fonts.pick(px), px * unit, ImVec2(x * unit, y * unit), colour, s.c_str());
}

void picture(ImDrawList& list, TextureCache& textures, const UiFonts& fonts, const ads::HouseAd& ad,
             const AdRect& r, float unit) {
    ImVec2 a(r.x * unit, r.y * unit), b(r.right() * unit, r.bottom() * unit);
    const float aspect = r.height > 0 ? r.width / r.height : 1;
    // The shape chooses the file: 728x90 is about 8.1 and takes the banner, 300x250 is 1.2 and
    // takes _mrec, 16:9 is about 1.78 and takes the plain one. A rectangle without height counts
    // as 1.
    const char* shape = aspect > 3 ? "_banner.png" : aspect < 1.5f ? "_mrec.png" : ".png";
    if (GLuint tex = textures.get(ad.picture + shape)) {
        if (aspect > 3) {
            // A full-width banner: the picture at its own shape, centred on a dark strip.
            list.AddRectFilled(a, b, IM_COL32(12, 14, 20, 255));
            const float pw = std::min(r.width, r.height * 6.4f);
            // A 1280x100 strip gives a 640 px picture starting 320 px in. Moving a and b also
            // makes the outline drawn last follow the picture, not the strip.
            a.x = (r.x + (r.width - pw) / 2) * unit;
            b.x = a.x + pw * unit;
        }
        list.AddImage(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(tex)), a, b);
    } else {
        // Without its picture the ad still says what it is.
        list.AddRectFilled(a, b, IM_COL32(40, 60, 110, 255));
        const float px = std::min(r.height * 0.4f, 28.f);
        text(list, fonts, ad.title, px, r.x + px * 0.5f, r.y + (r.height - px) / 2, unit,
             IM_COL32(255, 255, 255, 255));
    }
    list.AddRect(a, b, IM_COL32(255, 255, 255, 120));
}

}  // namespace

bool AdOverlay::handleEvent(const SDL_Event& e, World& world, float pixelRatio) {
    auto* network = world.findSystem<ads::AdNetwork>();
    if (!network || !network->fullScreenShowing()) return false;
    const float scale = Canvas::scaleFactor(world.screen());
    switch (e.type) {
        case SDL_KEYDOWN:
            if (e.key.keysym.sym == SDLK_ESCAPE) network->closeFullScreen();
            return true;
        case SDL_CONTROLLERBUTTONDOWN:
            if (e.cbutton.button == SDL_CONTROLLER_BUTTON_B) network->closeFullScreen();
            return true;
        case SDL_MOUSEBUTTONDOWN: {
            AdRect close = ads::closeButtonRect(float(world.screen().width()),
                                                float(world.screen().height()), scale);
            // The event's position is brought to screen pixels before the test: at ratio 2 a click
            // at (300, 20) is tested as (600, 40).
            const float x = e.button.x * pixelRatio, y = e.button.y * pixelRatio;
            if (x >= close.x && x <= close.right() && y >= close.y && y <= close.bottom())
                network->closeFullScreen();
            return true;
        }
        case SDL_KEYUP:
        case SDL_MOUSEBUTTONUP:
        case SDL_MOUSEMOTION:
        case SDL_MOUSEWHEEL:
        case SDL_CONTROLLERBUTTONUP:
        case SDL_CONTROLLERAXISMOTION:
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION:
        case SDL_TEXTINPUT:
            return true;
        default:
            return false;
    }
}

void AdOverlay::draw(World& world, ImDrawList& list, float unit) {
    auto* network = world.findSystem<ads::AdNetwork>();
    if (!network) return;
    const float w = float(world.screen().width()), h = float(world.screen().height());
    const float scale = Canvas::scaleFactor(world.screen());
    const std::vector<AdRect> controls = drivingControls(world);
    for (const auto& banner : network->banners()) {
        if (!banner->isVisible()) continue;
        AdRect r = ads::placeAd(banner->size(), banner->position(), w, h, scale, controls);
        picture(list, textures_, fonts_, banner->ad(), r, unit);
    }
    // This part comes after the banners because a draw list paints in order, so the backdrop
    // covers them.
    const ads::FullScreenShow* show = network->fullScreen();
    if (!show) return;
    list.AddRectFilled(ImVec2(0, 0), ImVec2(w * unit, h * unit), IM_COL32(8, 10, 16, 235));
    // The picture as large as fits with a margin, 16:9.
    float pw = w * 0.8f, ph = pw * 9 / 16;
    // On 1920x1080 the width gives 1536x864, which is over the 756 px limit, so the picture
    // becomes 1344x756.
    if (ph > h * 0.7f) {
        ph = h * 0.7f;
        pw = ph * 16 / 9;
    }
    AdRect pic{(w - pw) / 2, h * 0.08f, pw, ph};
    picture(list, textures_, fonts_, show->ad, pic, unit);
    const float linePx = 26 * scale;
    if (show->rewarded) {
        // This only words the label; no reward is granted here. Rounding up shows 4.2 seconds as
        // 5, so the countdown never reads 0 before it changes to the earned text.
        const double left =
            network->settings().rewardAfterSeconds - (world.time().unscaledTime - show->shownAt);
        std::string s =
            left > 0 ? "Reward in " + std::to_string(int(std::ceil(left))) + " s" : "Reward earned";
        text(list, fonts_, s, linePx, 20 * scale, 24 * scale, unit, IM_COL32(255, 215, 80, 255));
    }
    AdRect c = ads::closeButtonRect(w, h, scale);
    list.AddCircleFilled(ImVec2((c.x + c.width / 2) * unit, (c.y + c.height / 2) * unit),
                         c.width / 2 * unit, IM_COL32(240, 240, 240, 230));
    // The cross is inset by 30% on each side: in a 50 px button its strokes run from 15 to 35.
    const float m = c.width * 0.3f;
    const ImU32 ink = IM_COL32(20, 20, 28, 255);
    list.AddLine(ImVec2((c.x + m) * unit, (c.y + m) * unit),
                 ImVec2((c.right() - m) * unit, (c.bottom() - m) * unit), ink, 4 * scale * unit);
    list.AddLine(ImVec2((c.right() - m) * unit, (c.y + m) * unit),
                 ImVec2((c.x + m) * unit, (c.bottom() - m) * unit), ink, 4 * scale * unit);
    const float hintPx = 20 * scale;
    text(list, fonts_, "Esc / B to close", hintPx, pic.x, h - hintPx * 2, unit,
         IM_COL32(200, 200, 200, 200));
}

}  // namespace hp
