#pragma once
// Draws the ad network's ads in the window: banners and the medium rectangle at their positions
// (kept off the driving controls), and a shown full-screen ad over everything with a close
// button that the mouse, Escape and the gamepad's B button press. While a full-screen ad is up
// it takes every pointer, key and pad event, so nothing reaches the game beneath.
union SDL_Event;
struct ImDrawList;

namespace hp {

class TextureCache;
class UiFonts;
class World;

class AdOverlay {
  public:
    AdOverlay(TextureCache& textures, const UiFonts& fonts) : textures_(textures), fonts_(fonts) {}
    // True when the event was the overlay's.
    bool handleEvent(const SDL_Event& e, World& world, float pixelRatio);
    // `unit`: draw-list units per screen pixel.
    void draw(World& world, ImDrawList& list, float unit);

  private:
    TextureCache& textures_;
    const UiFonts& fonts_;
};

}  // namespace hp
