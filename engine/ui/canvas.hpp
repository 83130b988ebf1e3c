#pragma once
// UI layout: canvases and rect transforms, laid out against a 1280×720 reference screen.
//
// A root Canvas (one with no Canvas above it) covers the whole screen. The reference area is
// 1280×720 on a landscape screen and 720×1280 on a portrait one, scaled by
// s = min(W/refW, H/refH), so a canvas measures (W/s, H/s) reference units and anchored elements
// stay on the screen edges whatever the aspect ratio: a portrait phone keeps controls the same
// size as a landscape one instead of shrinking them to fit 1280 units across. Screen coordinates
// are pixels with the origin at the top-left and y growing downwards.
//
// RectTransform in a scene file:
//   {"type": "RectTransform", "anchor": "top-right", "rect": [-90, 10, 80, 80]}
// "rect" is four numbers [x, y, width, height] in reference units:
//   - point anchors ("top-left" ... "bottom-right", "center"): x, y is the offset of the rect's
//     top-left corner from the anchor point of the parent rect, width and height its size;
//   - "stretch": the four numbers are insets from the parent's left, top, right and bottom edges.
// The parent rect is the nearest ancestor's RectTransform, or the canvas; objects without a
// RectTransform pass their parent's rect on unchanged. An element may give a second layout for
// portrait screens, "portraitAnchor" and "portraitRect", used when the screen is taller than wide.
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/math.hpp"
#include "engine/reflect/value.hpp"

namespace hp {

class GameObject;
class Screen;
class World;

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    float right() const { return x + width; }
    float bottom() const { return y + height; }
    Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    // Half-open, so a zero-size rect contains nothing.
    bool contains(Vec2 p) const { return p.x >= x && p.x < right() && p.y >= y && p.y < bottom(); }
    friend bool operator==(const Rect&, const Rect&) = default;
};

class Canvas final : public Component {
  public:
    static constexpr float kReferenceWidth = 1280;
    static constexpr float kReferenceHeight = 720;

    // Canvases with a higher sort order are drawn later, on top.
    int32_t sortOrder = 0;

    // Pixels per reference unit on this screen.
    static float scaleFactor(const Screen& screen);
    static bool portrait(const Screen& screen);
    // The canvas area in reference units.
    static Vec2 referenceSize(const Screen& screen);
};

enum class Anchor {
    topLeft,
    top,
    topRight,
    left,
    center,
    right,
    bottomLeft,
    bottom,
    bottomRight,
    stretch
};

class RectTransform final : public Component {
  public:
    Anchor anchor = Anchor::center;
    float x = 0, y = 0, width = 100, height = 100;
    // The layout on a portrait screen; empty: the same as landscape.
    Anchor portraitAnchor = Anchor::center;
    std::vector<float> portraitRect;

    // [x, y, width, height]; any other length is logged and ignored.
    std::vector<float> rect() const { return {x, y, width, height}; }
    void setRect(std::vector<float> r);
    std::vector<float> portraitLayout() const { return portraitRect; }
    void setPortraitLayout(std::vector<float> r);

    // Where this element lands, in reference units and in screen pixels.
    Rect referenceRect() const;
    Rect screenRect() const;

    // Lays this rect out inside `parent` (both in reference units), on a landscape or a
    // portrait screen.
    Rect layoutIn(const Rect& parent, bool portrait = false) const;
};

// One laid-out element of an enabled canvas, in draw order (later ones on top).
struct UiElement {
    GameObject* object = nullptr;
    Canvas* canvas = nullptr;  // the root canvas it is drawn on
    Rect rect;                 // screen pixels
};

// Every active object under an enabled root canvas, in draw order: canvases by sort order (ties
// in hierarchy order), then depth first in child order. Subtrees under an inactive object or a
// disabled nested canvas are left out. The renderer draws this list; hit tests walk it backwards.
std::vector<UiElement> collectUiElements(World& world);

}  // namespace hp

HP_ENUM(hp::Anchor, "top-left", "top", "top-right", "left", "center", "right", "bottom-left",
        "bottom", "bottom-right", "stretch");
