#pragma once
// UI pictures: a sprite (or a plain colour) with an optional partial fill, e.g. a fuel gauge.
//   "assets": {"gauge": {"type": "Sprite", "file": "ui/gauge.png"}}
//   {"type": "Image", "sprite": "$gauge", "fillMethod": "radial360", "fillAmount": 0.5}
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/component.hpp"
#include "engine/core/math.hpp"
#include "engine/core/scene.hpp"
#include "engine/reflect/value.hpp"

namespace hp {

// A picture file the renderer loads; the path is relative to the assets folder. A sprite made
// at run time from fetched bytes carries them in `encoded` (PNG or JPEG) and `file` is then only
// the key the renderer caches its texture under.
class Sprite : public Asset {
  public:
    std::string file;
    std::shared_ptr<const std::string> encoded;
    int32_t width = 0, height = 0;  // pixels, when known
    Vec2 pivot{0.5f, 0.5f};
    float pixelsPerUnit = 100;
};

// Pixel size of an encoded PNG or JPEG, read from its header; false when it is neither.
bool pictureSize(std::string_view bytes, int32_t& width, int32_t& height);

enum class FillMethod { none, horizontal, vertical, radial360 };

class Image final : public Component {
  public:
    Ref<Sprite> sprite;  // none: a plain rectangle of `color`
    Color color;
    FillMethod fillMethod = FillMethod::none;
    // Where the fill starts: horizontal 0 left, 1 right; vertical 0 bottom, 1 top;
    // radial360 0 bottom, 1 right, 2 top, 3 left.
    int32_t fillOrigin = 0;
    bool fillClockwise = true;
    // Images catch pointer events, hiding what is behind them, unless this is off.
    bool raycastTarget = true;

    float fillAmount() const { return fillAmount_; }
    // Clamped to 0..1; NaN becomes 0.
    void setFillAmount(float v);

  private:
    float fillAmount_ = 1;
};

}  // namespace hp

HP_ENUM(hp::FillMethod, "none", "horizontal", "vertical", "radial360");
