#include "engine/ui/image.hpp"

#include <cmath>

#include "engine/reflect/registry.hpp"

namespace hp {

HP_REGISTER(Sprite).field("file", &Sprite::file);
HP_REGISTER(Image)
    .field("sprite", &Image::sprite)
    .field("color", &Image::color)
    .field("fillMethod", &Image::fillMethod)
    .field("fillOrigin", &Image::fillOrigin)
    .field("fillClockwise", &Image::fillClockwise)
    .property("fillAmount", &Image::fillAmount, &Image::setFillAmount)
    .field("raycastTarget", &Image::raycastTarget);

void Image::setFillAmount(float v) {
    fillAmount_ = std::isnan(v) ? 0.f : clamp01(v);
}

}  // namespace hp
