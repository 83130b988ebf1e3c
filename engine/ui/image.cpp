/*
 * Exposes the picture types to scene data, keeps an image's fill fraction in range and finds the
 * pixel size of encoded pictures. The size probe touches header bytes only and decodes no pixels.
 * It tells the two formats apart by their leading bytes, not by a file name.
 */
#include "engine/ui/image.hpp"

#include <cmath>

#include "engine/reflect/registry.hpp"

namespace hp {

HP_REGISTER(Sprite)
    .fileName("file", &Sprite::file)
    .field("width", &Sprite::width)
    .field("height", &Sprite::height)
    .field("pixelsPerUnit", &Sprite::pixelsPerUnit);
// fillAmount is a property rather than a field, so values set through the registry pass the clamp
// too.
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

namespace hp {

namespace {

// The caller must have checked that at + bytes fits. The unsigned cast stops bytes from 0x80 up
// being sign-extended; 01 2C gives 300.
uint32_t bigEndian(std::string_view b, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
    return v;
}

}  // namespace

bool pictureSize(std::string_view b, int32_t& width, int32_t& height) {
    static constexpr std::string_view png = "\x89PNG\r\n\x1a\n";
    // 24 bytes cover the signature, the first chunk's length and type, then width and height.
    if (b.size() >= 24 && b.substr(0, 8) == png) {
        width = static_cast<int32_t>(bigEndian(b, 16, 4));
        height = static_cast<int32_t>(bigEndian(b, 20, 4));
        return width > 0 && height > 0;
    }
    if (b.size() < 4 || static_cast<unsigned char>(b[0]) != 0xFF ||
        static_cast<unsigned char>(b[1]) != 0xD8)
        return false;
    // JPEG: walk the marker segments to the first start-of-frame.
    size_t i = 2;
    while (i + 4 <= b.size()) {
        if (static_cast<unsigned char>(b[i]) != 0xFF) return false;
        const unsigned marker = static_cast<unsigned char>(b[i + 1]);
        // Extra FF bytes may pad a marker, so step one byte and look again.
        if (marker == 0xFF) {
            ++i;
            continue;
        }
        const size_t length = bigEndian(b, i + 2, 2);
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            // Marker, length and precision take five bytes; height comes before width.
            if (i + 9 > b.size()) return false;
            height = static_cast<int32_t>(bigEndian(b, i + 5, 2));
            width = static_cast<int32_t>(bigEndian(b, i + 7, 2));
            return width > 0 && height > 0;
        }
        // The length counts its own two bytes: 16 at i = 2 leads to 20.
        if (length < 2) return false;
        i += 2 + length;
    }
    return false;
}

}  // namespace hp
