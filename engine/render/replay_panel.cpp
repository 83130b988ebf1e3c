#include "engine/render/replay_panel.hpp"

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <string>

#include "engine/render/fonts.hpp"

namespace hp {
namespace {

// In reference units (the canvas's 1280x720 or 720x1280), by the screen's shape; with
// `centred`, y from the middle of the screen and x from the left of a 720 wide middle column,
// as the centred panels it keeps clear of.
struct PanelPlace {
    Rect box, text, back;
    bool centred = false;
};
// Wide: under the level and hits boxes (from the top), left of where the centred completion
// panel starts (x 380 of 1280). Tall: under the centred end panels (the failure window, the
// tallest, ends 246 under the middle), above the driving buttons at the bottom.
constexpr PanelPlace kWide{{20, 156, 190, 132}, {20, 156, 190, 68}, {30, 228, 170, 50}};
constexpr PanelPlace kTall{{100, 262, 520, 76}, {100, 262, 360, 76}, {466, 275, 144, 50}, true};

Rect toPixels(const Rect& r, Vec2 shift, float scale) {
    return {(r.x + shift.x) * scale, (r.y + shift.y) * scale, r.width * scale, r.height * scale};
}

ImVec2 points(Vec2 p, float toPoints) {
    return {p.x * toPoints, p.y * toPoints};
}

// A line of text centred in `area` at about `pixels`, smaller when it would not fit.
void centredLine(ImDrawList& draw, const UiFonts& fonts, const std::string& text, Rect area,
                 float pixels, ImU32 colour, float toPoints) {
    pixels = std::min(pixels, pixels * area.width * 0.92f / fonts.width(text, pixels));
    const float w = fonts.width(text, pixels), h = fonts.lineHeight(pixels);
    const Vec2 at{area.x + (area.width - w) / 2, area.y + (area.height - h) / 2};
    draw.AddText(fonts.pick(pixels * toPoints), pixels * toPoints, points(at, toPoints), colour,
                 text.c_str());
}

void filled(ImDrawList& draw, const Rect& r, ImU32 colour, float rounding, float toPoints) {
    draw.AddRectFilled(points({r.x, r.y}, toPoints), points({r.right(), r.bottom()}, toPoints),
                       colour, rounding * toPoints);
}

}  // namespace

ReplayPanelLayout replayPanelLayout(float width, float height, float scale) {
    const PanelPlace& p = height > width ? kTall : kWide;
    const Vec2 shift =
        p.centred ? Vec2{(width / scale - Canvas::kReferenceHeight) / 2, height / scale / 2}
                  : Vec2{0, 0};
    return {toPixels(p.box, shift, scale), toPixels(p.text, shift, scale),
            toPixels(p.back, shift, scale), scale};
}

ReplayTap replayTapAt(const ReplayPanelLayout& layout, Vec2 pixel) {
    return layout.back.contains(pixel) ? ReplayTap::back : ReplayTap::nextSpeed;
}

void drawReplayPanel(ImDrawList& draw, const UiFonts& fonts, const ReplayPanelLayout& layout,
                     int speed, float toPoints) {
    const float u = layout.scale;
    filled(draw, layout.box, IM_COL32(16, 20, 32, 215), 8 * u, toPoints);
    Rect title = layout.text, hint = layout.text;
    title.height *= 0.58f;
    hint.y += title.height;
    hint.height -= title.height;
    centredLine(draw, fonts, fmt::format("REPLAY {}x", speed), title, 28 * u,
                IM_COL32(255, 216, 64, 255), toPoints);
    centredLine(draw, fonts, "TAP OR 1 2 4: SPEED", hint, 15 * u, IM_COL32(220, 224, 235, 255),
                toPoints);
    filled(draw, layout.back, IM_COL32(32, 102, 212, 255), 8 * u, toPoints);
    centredLine(draw, fonts, "BACK", layout.back, 24 * u, IM_COL32(255, 255, 255, 255), toPoints);
}

}  // namespace hp
