/*
 * Paints shapes and text into an RGB pixel buffer and writes it out as an image. Rectangles,
 * discs, lines, gradients and glyphs all end in Canvas::blend(), which alone checks the canvas
 * bounds and knows how pixels are stored. A Font must have loaded successfully before it measures
 * or draws. The two macros compile the stb libraries' code into this source, so they must come
 * before the headers and be defined in just one source of a program.
 */
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_TRUETYPE_IMPLEMENTATION
#include "tools/picture/picture.hpp"

#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

namespace hp::picture {

// Only the buffer that matches `depth` is filled; the other stays empty.
Canvas::Canvas(int width, int height, Depth depth) : w_(width), h_(height), depth_(depth) {
    const size_t n = size_t(width) * height * 3;
    if (depth == Depth::bytes)
        bytes_.assign(n, 0);
    else
        floats_.assign(n, 0.f);
}

void Canvas::blend(int x, int y, Rgb c, float a) {
    if (x < 0 || y < 0 || x >= w_ || y >= h_ || a <= 0) return;
    const size_t at = (size_t(y) * w_ + x) * 3;
    if (depth_ == Depth::floats) {
        float* p = &floats_[at];
        p[0] += (c.r - p[0]) * a;
        p[1] += (c.g - p[1]) * a;
        p[2] += (c.b - p[2]) * a;
        return;
    }
    unsigned char* p = &bytes_[at];
    const float k = std::min(a, 1.f);
    // The cast drops the fraction: white at half cover over black gives 127.5, stored as 127.
    // Colours must stay within 0..1 to fit a byte.
    p[0] = static_cast<unsigned char>(p[0] * (1 - k) + c.r * 255 * k);
    p[1] = static_cast<unsigned char>(p[1] * (1 - k) + c.g * 255 * k);
    p[2] = static_cast<unsigned char>(p[2] * (1 - k) + c.b * 255 * k);
}

// Widens to whole pixels: x from 1.5 to 3.2 fills columns 1, 2 and 3.
void Canvas::rect(float x0, float y0, float x1, float y1, Rgb c, float a) {
    for (int y = int(y0); y < int(std::ceil(y1)); ++y)
        for (int x = int(x0); x < int(std::ceil(x1)); ++x) blend(x, y, c, a);
}

void Canvas::frame(int x, int y, int w, int h, int t, Rgb c) {
    box(x, y, w, t, c);
    box(x, y + h - t, w, t, c);
    box(x, y, t, h, c);
    box(x + w - t, y, t, h, c);
}

// Cover falls from 1 to 0 across one pixel at the rim; a pixel centre exactly r away gets 0.5.
void Canvas::disc(float cx, float cy, float r, Rgb c) {
    for (int y = int(cy - r - 1); y <= int(cy + r + 1); ++y)
        for (int x = int(cx - r - 1); x <= int(cx + r + 1); ++x) {
            const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
            blend(x, y, c, std::clamp(r - d + 0.5f, 0.f, 1.f));
        }
}

// Stamps a disc every half pixel, so the ends are round and reach width / 2 past the end points.
void Canvas::line(float x0, float y0, float x1, float y1, float width, Rgb c) {
    const float len = std::hypot(x1 - x0, y1 - y0);
    for (float t = 0; t <= len; t += 0.5f)
        disc(x0 + (x1 - x0) * t / len, y0 + (y1 - y0) * t / len, width / 2, c);
}

void Canvas::gradient(Rgb top, Rgb bottom, int y0, int y1, int bottomRow) {
    for (int y = y0; y < y1; ++y) {
        // `bottomRow` must differ from y0. If it equals y1, the last painted row stops just short
        // of `bottom`.
        const float t = float(y - y0) / float(bottomRow - y0);
        const Rgb c{top.r + (bottom.r - top.r) * t, top.g + (bottom.g - top.g) * t,
                    top.b + (bottom.b - top.b) * t};
        for (int x = 0; x < w_; ++x) blend(x, y, c, 1);
    }
}

std::vector<unsigned char> Canvas::rgb() const {
    if (depth_ == Depth::bytes) return bytes_;
    std::vector<unsigned char> out(floats_.size());
    for (size_t i = 0; i < floats_.size(); ++i)
        out[i] = static_cast<unsigned char>(std::clamp(floats_[i], 0.f, 1.f) * 255.f + 0.5f);
    return out;
}

bool Canvas::save(const std::string& file) const {
    const std::vector<unsigned char> px = rgb();
    // The match is case-sensitive, so ".PNG" is written as JPEG.
    if (file.size() > 4 && file.substr(file.size() - 4) == ".png")
        return stbi_write_png(file.c_str(), w_, h_, 3, px.data(), w_ * 3) != 0;
    return stbi_write_jpg(file.c_str(), w_, h_, 3, px.data(), 90) != 0;
}

bool Font::load(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    // `info_` keeps a pointer into `data_`, so these bytes must outlive its use. A file that
    // cannot be opened leaves them empty, and load() returns false.
    data_.assign(std::istreambuf_iterator<char>(in), {});
    return !data_.empty() && stbtt_InitFont(&info_, data_.data(), 0);
}

// Adds up the same advances as draw(), without kerning, so text centred by this width lands as
// measured.
float Font::width(const std::string& s, float size) const {
    const float scale = stbtt_ScaleForPixelHeight(&info_, size);
    float x = 0;
    for (unsigned char ch : s) {
        int adv = 0, lsb = 0;
        stbtt_GetCodepointHMetrics(&info_, ch, &adv, &lsb);
        x += adv * scale;
    }
    return x;
}

void Font::draw(Canvas& c, const std::string& s, float x, float y, float size, Rgb col) const {
    const float scale = stbtt_ScaleForPixelHeight(&info_, size);
    for (unsigned char ch : s) {
        int w = 0, h = 0, xo = 0, yo = 0;
        unsigned char* bmp = stbtt_GetCodepointBitmap(&info_, scale, scale, ch, &w, &h, &xo, &yo);
        // The glyph bitmap holds cover from 0 to 255; xo and yo shift it from the pen position on
        // the baseline.
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i)
                c.blend(int(x) + xo + i, int(y) + yo + j, col, bmp[j * w + i] / 255.f);
        stbtt_FreeBitmap(bmp, nullptr);
        int adv = 0, lsb = 0;
        stbtt_GetCodepointHMetrics(&info_, ch, &adv, &lsb);
        x += adv * scale;
    }
}

}  // namespace hp::picture
