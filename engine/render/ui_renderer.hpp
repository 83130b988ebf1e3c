#pragma once
// Draws the UI model into a Dear ImGui draw list: every element collectUiElements returns, in
// its order (so what is drawn on top is what hit testing finds on top), then this frame's
// immediate-mode labels. Layout and hit testing stay in engine/ui; nothing here decides where
// an element is.
//
// Per element: its Image (sprite or plain colour, times the tint of a control on the same
// object, with horizontal, vertical or radial fill), a default look for a Slider without a fill
// image and for a Scrollbar's handle, then its Text.
#include "engine/core/math.hpp"
#include "engine/ui/canvas.hpp"

struct ImDrawList;

namespace hp {

class GameObject;
class Image;
class TextureCache;
class UiFonts;
class World;

class UiRenderer {
  public:
    UiRenderer(TextureCache& textures, const UiFonts& fonts) : textures_(textures), fonts_(fonts) {}

    // `unit`: draw-list units per screen pixel (1 unless the display scales).
    void draw(World& world, ImDrawList& list, float unit = 1);
    int elementsDrawn() const { return drawn_; }

  private:
    void drawFocusRing(ImDrawList& list, const Rect& r, float scale);
    void drawImage(ImDrawList& list, const Image& image, const Rect& r, Color tint, float rounding);
    void drawText(ImDrawList& list, GameObject& o, const Rect& r, float scale);
    void drawSlider(ImDrawList& list, GameObject& o, const Rect& r, float scale);
    void drawScrollbar(ImDrawList& list, GameObject& o, const Rect& r, float scale);

    TextureCache& textures_;
    const UiFonts& fonts_;
    float unit_ = 1;
    int drawn_ = 0;
};

}  // namespace hp
