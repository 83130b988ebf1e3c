/*
 * Draws the game's UI into a Dear ImGui draw list, in the order collectUiElements() gives, later
 * elements over earlier ones. For each element draw() paints the image, then slider, scrollbar and
 * text; the focus ring and the GuiLabels follow on top of them all. Rects stay in screen units
 * until a helper multiplies them by unit_, which draw() must set first, while scale is the canvas
 * factor that sizes decoration such as corners and knobs. Pictures come from the texture cache,
 * and partly filled images are written as raw triangles.
 */
#include "engine/render/ui_renderer.hpp"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/world.hpp"
#include "engine/platform/application.hpp"
#include "engine/render/fonts.hpp"
#include "engine/render/textures.hpp"
#include "engine/ui/controls.hpp"
#include "engine/ui/gui_labels.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/text.hpp"
#include "engine/ui/ui_focus.hpp"

namespace hp {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Channels are clamped before packing, since a value past 1 would spill into its neighbour's bits.
// Rounding makes 0.5 a 128.
ImU32 col(Color c) {
    auto b = [](float v) { return static_cast<int>(std::lround(clamp01(v) * 255.f)); };
    return IM_COL32(b(c.r), b(c.g), b(c.b), b(c.a));
}

Color times(Color a, Color b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

// The first enabled component that is a T or derives from it, so asking for Selectable can find a
// Button. Disabled ones are passed over and the search goes on. The object keeps ownership.
template <class T>
T* enabledOn(const GameObject& o) {
    for (auto& c : o.components())
        if (auto* t = dynamic_cast<T*>(c.get()); t && t->enabled()) return t;
    return nullptr;
}

// The visible part of a radial fill: a fan around the centre, through the rect's corners that
// the sweep passes. Points are fractions of the rect (0..1, y down).
std::vector<Vec2> radialFan(float amount, int origin, bool clockwise) {
    // Screen angles (y down): 0 right, pi/2 bottom. Clockwise on screen = increasing angle.
    const float starts[4] = {kPi / 2, 0, -kPi / 2, kPi};  // bottom, right, top, left
    float a0 = starts[std::clamp(origin, 0, 3)];
    // The sign carries the direction: a quarter clockwise from the top runs from -pi/2 to 0, the
    // upper right of the screen.
    float sweep = amount * 2 * kPi * (clockwise ? 1.f : -1.f);
    // Stretches the direction until its longer component is 0.5, which puts the point on the
    // rect's border: angle 0 gives (1, 0.5) and pi/4 gives (1, 1).
    auto edge = [](float a) {
        Vec2 d{std::cos(a), std::sin(a)};
        float t = 0.5f / std::max(std::abs(d.x), std::abs(d.y));
        return Vec2(0.5f, 0.5f) + d * t;
    };
    std::vector<Vec2> pts{{0.5f, 0.5f}, edge(a0)};
    // Corners sit at odd multiples of pi/4; add those strictly inside the sweep, in order.
    float lo = std::min(a0, a0 + sweep), hi = std::max(a0, a0 + sweep);
    std::vector<float> corners;
    // These k reach from -15pi/4 to 17pi/4, beyond the furthest sweep of -5pi/2 to 3pi. A
    // clockwise quarter from the top finds only -pi/4, so the points are the centre, (0.5, 0), (1,
    // 0) and (1, 0.5).
    for (int k = -8; k <= 8; ++k) {
        float c = kPi / 4 + static_cast<float>(k) * kPi / 2;
        if (c > lo && c < hi) corners.push_back(c);
    }
    // Corners were gathered by rising angle; a counterclockwise sweep meets them the other way
    // round, and out of order the fan's triangles would overlap.
    if (!clockwise) std::reverse(corners.begin(), corners.end());
    for (float c : corners) pts.push_back(edge(c));
    pts.push_back(edge(a0 + sweep));
    return pts;
}

// A held button and everything on it shrink a little towards its centre, so a press shows.
Rect pressedLook(GameObject& o, Rect r) {
    // Starts at the object itself and climbs, so the nearest held button decides and its children
    // shrink about the button's centre, not their own.
    for (GameObject* up = &o; up; up = up->parent()) {
        const Button* b = enabledOn<Button>(*up);
        if (!b || !b->pressed() || !b->interactable) continue;
        const RectTransform* rt = up->getComponent<RectTransform>();
        if (!rt) return r;
        const Rect br = rt->screenRect();
        // For a button from x 0 to 100, a child at x 10 and 20 wide moves to 12.4 and becomes 18.8
        // wide, keeping its place relative to the button.
        const float cx = br.x + br.width / 2, cy = br.y + br.height / 2, k = 0.94f;
        return {cx + (r.x - cx) * k, cy + (r.y - cy) * k, r.width * k, r.height * k};
    }
    return r;
}

}  // namespace

void UiRenderer::draw(World& world, ImDrawList& list, float unit) {
    unit_ = unit;
    // Counts images, texts and labels, including those a helper then skips as transparent.
    // Sliders, scrollbars and the focus ring are not counted.
    drawn_ = 0;
    const float scale = Canvas::scaleFactor(world.screen());
    // A copy of each element, so the shrunken rect below affects drawing only.
    for (UiElement e : collectUiElements(world)) {
        GameObject& o = *e.object;
        e.rect = pressedLook(o, e.rect);
        Selectable* control = enabledOn<Selectable>(o);
        if (Image* img = enabledOn<Image>(o)) {
            Color tint = control ? control->tint() : Color{};
            bool button = dynamic_cast<Button*>(control) != nullptr;
            // Only a button without a sprite gets round corners; a picture brings its own shape.
            float rounding = button && !img->sprite.alive() ? 8.f * scale : 0.f;
            // A soft drop shadow lifts buttons off the game view, as phone UIs do.
            if (button && img->fillMethod == FillMethod::none && img->color.a * tint.a > 0.5f) {
                // Added before the image, so it lies underneath, and shows only where it sticks
                // out below. A mostly see-through button has none, as the shadow would show
                // through it.
                Rect s{e.rect.x, e.rect.y + 3 * scale, e.rect.width, e.rect.height};
                list.AddRectFilled(ImVec2(s.x * unit, s.y * unit),
                                   ImVec2(s.right() * unit, s.bottom() * unit),
                                   IM_COL32(0, 0, 0, 50), rounding * unit);
            }
            drawImage(list, *img, e.rect, tint, rounding);
            ++drawn_;
        }
        if (enabledOn<Slider>(o)) drawSlider(list, o, e.rect, scale);
        if (enabledOn<Scrollbar>(o)) drawScrollbar(list, o, e.rect, scale);
        if (enabledOn<Text>(o)) {
            drawText(list, o, e.rect, scale);
            ++drawn_;
        }
    }
    // The keyboard and gamepad focus: an amber frame between two dark ones, so it reads on
    // white cards and dark panels alike.
    if (UiFocus* focus = world.findSystem<UiFocus>())
        if (Button* b = focus->focused())
            if (const RectTransform* rt = b->getComponent<RectTransform>())
                drawFocusRing(list, rt->screenRect(), scale);
    // Laid out with scale 1 where Text components use the canvas factor, so a label's font size
    // counts directly in screen units.
    for (const GuiLabel& l : GuiLabels::of(world).labels()) {
        Rect r = l.rect;
        auto placed = layoutText(fonts_, {{l.text, l.fontSize}}, 1.f, r, TextAlignment::upperLeft);
        for (const PlacedText& p : placed)
            list.AddText(p.font, p.size * unit, ImVec2(p.pos.x * unit, p.pos.y * unit),
                         col(l.color), p.text.c_str());
        ++drawn_;
    }
}

void UiRenderer::drawFocusRing(ImDrawList& list, const Rect& r, float scale) {
    const float u = unit_;
    const struct {
        float pad, thickness;
        ImU32 colour;
    } rings[] = {{7, 8, IM_COL32(10, 12, 20, 255)}, {7, 4, IM_COL32(255, 184, 0, 255)}};
    // Both strokes follow the same outline, so the order matters: at scale 1 the dark one covers
    // about 3 to 11 units outside the rect, and the amber one then covers 5 to 9, leaving 2 dark
    // units on either side.
    for (const auto& ring : rings) {
        const float pad = ring.pad * scale;
        list.AddRect(ImVec2((r.x - pad) * u, (r.y - pad) * u),
                     ImVec2((r.right() + pad) * u, (r.bottom() + pad) * u), ring.colour,
                     10.f * scale * u, 0, ring.thickness * scale * u);
    }
}

void UiRenderer::drawImage(ImDrawList& list, const Image& image, const Rect& r, Color tint,
                           float rounding) {
    Color c = times(image.color, tint);
    // Leaves before the texture is asked for, so an invisible image does not cause its picture to
    // load.
    if (c.a <= 0.f || r.width <= 0 || r.height <= 0) return;
    // Stays 0 without a sprite or when its picture cannot be had; the image is then drawn as a
    // plain coloured shape.
    GLuint tex = 0;
    if (const Sprite* s = image.sprite.tryGet())
        tex = s->encoded ? textures_.getEncoded(s->file, *s->encoded) : textures_.get(s->file);
    const float u = unit_;
    ImVec2 a(r.x * u, r.y * u), b(r.right() * u, r.bottom() * u);
    const float fill = image.fillAmount();
    // Only a whole image uses the rounding; a partial fill has square corners.
    if (image.fillMethod == FillMethod::none || fill >= 1.f) {
        if (tex)
            list.AddImageRounded(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(tex)), a, b,
                                 ImVec2(0, 0), ImVec2(1, 1), col(c), rounding * u);
        else
            list.AddRectFilled(a, b, col(c), rounding * u);
        return;
    }
    if (fill <= 0.f) return;
    // The filled part as a polygon in rect fractions, drawn as a triangle fan with matching UVs.
    std::vector<Vec2> pts;
    // The first point is the centre, from which the whole border can be reached in a straight
    // line, so the fan also covers a pie of more than half, which is not convex.
    if (image.fillMethod == FillMethod::radial360) {
        pts = radialFan(fill, image.fillOrigin, image.fillClockwise);
    } else {
        // Fractions of the rect with y down. A vertical fill of 0.25 from the bottom gives y0 =
        // 0.75. The same fractions serve as texture coordinates, so the picture is uncovered
        // rather than squeezed.
        float x0 = 0, x1 = 1, y0 = 0, y1 = 1;
        if (image.fillMethod == FillMethod::horizontal) {
            if (image.fillOrigin == 1)
                x0 = 1 - fill;
            else
                x1 = fill;
        } else {  // vertical: origin 0 bottom, 1 top
            if (image.fillOrigin == 1)
                y1 = fill;
            else
                y0 = 1 - fill;
        }
        pts = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    }
    // Without a picture the list still samples its font atlas, so the vertices point at the
    // atlas's white pixel to show the plain colour.
    const ImVec2 white = ImGui::GetIO().Fonts->TexUvWhitePixel;
    // Must come before the reserve: a change of texture starts a new draw command, and the
    // reserved indexes belong to the current one.
    if (tex) list.PushTextureID(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(tex)));
    const int n = static_cast<int>(pts.size());
    // The counts must match what is written below: n points make n - 2 triangles, so a quad
    // reserves 6 indexes and 4 vertices.
    list.PrimReserve((n - 2) * 3, n);
    // Read after the reserve, which may restart vertex numbering, and before the vertex writes,
    // which advance it.
    auto base = static_cast<ImDrawIdx>(list._VtxCurrentIdx);
    for (const Vec2& p : pts)
        list.PrimWriteVtx(ImVec2((r.x + p.x * r.width) * u, (r.y + p.y * r.height) * u),
                          tex ? ImVec2(p.x, p.y) : white, col(c));
    for (int i = 1; i + 1 < n; ++i) {
        // A quad fans from its first corner; a radial fill from the centre (point 0).
        list.PrimWriteIdx(base);
        list.PrimWriteIdx(static_cast<ImDrawIdx>(base + i));
        list.PrimWriteIdx(static_cast<ImDrawIdx>(base + i + 1));
    }
    if (tex) list.PopTextureID();
}

void UiRenderer::drawText(ImDrawList& list, GameObject& o, const Rect& r, float scale) {
    // The caller has checked that an enabled Text exists; the pointer is not tested here.
    const Text& t = *enabledOn<Text>(o);
    if (t.color.a <= 0.f) return;
    auto placed = layoutText(fonts_, t.runs(), scale, r, t.alignment);
    const float u = unit_;
    // Light text gets a faint shadow so it reads over a bright sky or a busy road.
    bool light = 0.3f * t.color.r + 0.55f * t.color.g + 0.15f * t.color.b > 0.6f;
    ImU32 shadow = IM_COL32(0, 0, 0, static_cast<int>(90 * clamp01(t.color.a)));
    for (const PlacedText& p : placed) {
        // A twentieth of the font size, at least one unit: text of size 40 has its shadow 2 down
        // and 1 to the right. It is drawn first, under the text.
        float off = std::max(1.f, p.size * 0.05f);
        if (light)
            list.AddText(p.font, p.size * u,
                         ImVec2((p.pos.x + off * 0.5f) * u, (p.pos.y + off) * u), shadow,
                         p.text.c_str());
        list.AddText(p.font, p.size * u, ImVec2(p.pos.x * u, p.pos.y * u), col(t.color),
                     p.text.c_str());
    }
}

void UiRenderer::drawSlider(ImDrawList& list, GameObject& o, const Rect& r, float scale) {
    const Slider& s = *enabledOn<Slider>(o);
    if (s.fillImage.alive()) return;  // the scene's own images are its look
    const float u = unit_;
    Color tint = s.tint();
    float h = std::min(r.height, 12 * scale), cy = r.y + r.height * 0.5f;
    // The value is used as a fraction of the width: 0.25 on a bar 200 wide starting at 100 puts
    // the knob at 150. At either end the knob reaches past the rect by its radius.
    float x1 = r.x + r.width * s.value();
    // An Image on the same object has already been drawn and serves as the track.
    if (!enabledOn<Image>(o))
        list.AddRectFilled(ImVec2(r.x * u, (cy - h / 2) * u),
                           ImVec2(r.right() * u, (cy + h / 2) * u),
                           col(times({0.1f, 0.12f, 0.15f, 0.55f}, tint)), h / 2 * u);
    list.AddRectFilled(ImVec2(r.x * u, (cy - h / 2) * u), ImVec2(x1 * u, (cy + h / 2) * u),
                       col(times({1, 0.78f, 0.2f, 1}, tint)), h / 2 * u);
    float knob = std::min(r.height * 0.5f, 16 * scale);
    list.AddCircleFilled(ImVec2(x1 * u, (cy + 2 * scale) * u), knob * u, IM_COL32(0, 0, 0, 50));
    list.AddCircleFilled(ImVec2(x1 * u, cy * u), knob * u, col(times({1, 1, 1, 1}, tint)));
}

void UiRenderer::drawScrollbar(ImDrawList& list, GameObject& o, const Rect& r, float scale) {
    const Scrollbar& s = *enabledOn<Scrollbar>(o);
    const float u = unit_;
    // The shape alone decides the direction; a square bar counts as horizontal.
    bool vertical = r.height > r.width;
    if (!enabledOn<Image>(o))
        list.AddRectFilled(ImVec2(r.x * u, r.y * u), ImVec2(r.right() * u, r.bottom() * u),
                           IM_COL32(20, 25, 30, 110), 4 * scale * u);
    // At least a twentieth of the bar, so the handle stays visible for very long content. With a
    // height of 200 and size 0.25 the handle is 50 long and travels 150: value 1 puts it at 0 and
    // value 0 at 150.
    float len = (vertical ? r.height : r.width) * std::clamp(s.size(), 0.05f, 1.f);
    float travel = (vertical ? r.height : r.width) - len;
    // A vertical bar's value 1 is the top, as the scrolled list's start.
    float at = vertical ? (1 - s.value()) * travel : s.value() * travel;
    Rect h = vertical ? Rect{r.x, r.y + at, r.width, len} : Rect{r.x + at, r.y, len, r.height};
    float pad = 2 * scale;
    list.AddRectFilled(ImVec2((h.x + pad) * u, (h.y + pad) * u),
                       ImVec2((h.right() - pad) * u, (h.bottom() - pad) * u),
                       col(times({0.95f, 0.95f, 0.95f, 0.9f}, s.tint())), 4 * scale * u);
}

}  // namespace hp
