// Writes the house-ad pictures: for every ad a full-screen (16:9), a banner (32:5) and a medium
// rectangle (6:5) picture, drawn from a colour, a simple vehicle or star figure and its words.
//   hp_adgen OUTPUT_DIR FONT.ttf
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_image_write.h>
#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct Rgb {
    float r, g, b;
};

// Three bytes a pixel, row by row from the top, starting out black. Every shape goes through
// blend, so later shapes cover earlier ones.
struct Canvas {
    int w, h;
    std::vector<unsigned char> px;
    Canvas(int w_, int h_) : w(w_), h(h_), px(size_t(w_) * h_ * 3) {}
    // Mixes c over the pixel with weight a. Points off the canvas are dropped here, so callers may
    // draw past the edges, and a weight above 1 counts as 1. White at 0.5 over black gives 127,
    // since the cast cuts the fraction.
    void blend(int x, int y, Rgb c, float a) {
        if (x < 0 || y < 0 || x >= w || y >= h || a <= 0) return;
        unsigned char* p = &px[(size_t(y) * w + x) * 3];
        const float k = std::min(a, 1.f);
        p[0] = static_cast<unsigned char>(p[0] * (1 - k) + c.r * 255 * k);
        p[1] = static_cast<unsigned char>(p[1] * (1 - k) + c.g * 255 * k);
        p[2] = static_cast<unsigned char>(p[2] * (1 - k) + c.b * 255 * k);
    }
    // t goes from 0 on the first row to 1 on the last, so both colours appear exactly. The
    // division by h - 1 needs a canvas of at least two rows.
    void gradient(Rgb top, Rgb bottom) {
        for (int y = 0; y < h; ++y) {
            const float t = float(y) / float(h - 1);
            Rgb c{top.r + (bottom.r - top.r) * t, top.g + (bottom.g - top.g) * t,
                  top.b + (bottom.b - top.b) * t};
            for (int x = 0; x < w; ++x) blend(x, y, c, 1);
        }
    }
    // Partly covered pixels are painted in full: x from 10.3 to 12.2 fills columns 10, 11 and 12.
    void rect(float x0, float y0, float x1, float y1, Rgb c, float a = 1) {
        for (int y = int(y0); y < int(std::ceil(y1)); ++y)
            for (int x = int(x0); x < int(std::ceil(x1)); ++x) blend(x, y, c, a);
    }
    void disc(float cx, float cy, float r, Rgb c) {
        for (int y = int(cy - r - 1); y <= int(cy + r + 1); ++y)
            for (int x = int(cx - r - 1); x <= int(cx + r + 1); ++x) {
                // Measured from the pixel's centre, so the weight falls from 1 to 0 over one pixel
                // at the rim. With r = 10 a distance of 9.5 gives 1, 10 gives 0.5 and 10.5 gives
                // 0.
                const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
                blend(x, y, c, std::clamp(r - d + 0.5f, 0.f, 1.f));
            }
    }
};

// info keeps a pointer into data, so the bytes must stay in place while the font is used. A copied
// Font would still read the first one's buffer.
struct Font {
    std::vector<unsigned char> data;
    stbtt_fontinfo info{};
    bool load(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        data.assign(std::istreambuf_iterator<char>(in), {});
        // stbtt_InitFont is given no length, so an empty or unreadable file has to be turned away
        // before it.
        return !data.empty() && stbtt_InitFont(&info, data.data(), 0);
    }
    // Adds up the same advances that draw moves by, without kerning, so the result is how far
    // draw's pen travels.
    float width(const std::string& s, float px) const {
        const float k = stbtt_ScaleForPixelHeight(&info, px);
        float x = 0;
        // Unsigned, because a plain char may be negative and would not be a code point. Each byte
        // is one glyph, so the text has to be ASCII.
        for (unsigned char ch : s) {
            int adv = 0, lsb = 0;
            stbtt_GetCodepointHMetrics(&info, ch, &adv, &lsb);
            x += adv * k;
        }
        return x;
    }
    void draw(Canvas& c, const std::string& s, float px, float x, float baseline, Rgb col) const {
        const float k = stbtt_ScaleForPixelHeight(&info, px);
        for (unsigned char ch : s) {
            int w = 0, h = 0, xo = 0, yo = 0;
            // xo and yo lead from the pen on the baseline to the bitmap's top-left; yo is usually
            // negative as y grows downwards. A space has no pixels: w and h are 0, the loops do
            // nothing, and freeing null is harmless.
            unsigned char* bmp = stbtt_GetCodepointBitmap(&info, k, k, ch, &w, &h, &xo, &yo);
            for (int j = 0; j < h; ++j)
                for (int i = 0; i < w; ++i)
                    c.blend(int(x) + xo + i, int(baseline) + yo + j, col, bmp[j * w + i] / 255.f);
            stbtt_FreeBitmap(bmp, nullptr);
            int adv = 0, lsb = 0;
            stbtt_GetCodepointHMetrics(&info, ch, &adv, &lsb);
            // x stays a float and is cut to a pixel only when drawing, so the cuts don't add up
            // along the line.
            x += adv * k;
        }
    }
};

enum class Figure { car, bike, truck, star };

// file is a name without ending; main adds the size's suffix and ".png".
struct Ad {
    const char* file;
    const char* title;
    const char* line;
    Rgb top, bottom;
    Figure figure;
};

// A side view in a box of height s with its bottom-left at (x, y).
void figure(Canvas& c, Figure f, float x, float y, float s) {
    // Sizes are shares of s, and heights are subtracted from y because y is the bottom edge. Parts
    // drawn later lie on top.
    const Rgb body{0.97f, 0.97f, 0.97f}, tyre{0.1f, 0.1f, 0.12f}, glass{0.55f, 0.75f, 0.95f};
    switch (f) {
        case Figure::car:
            c.rect(x, y - s * 0.55f, x + s * 1.6f, y - s * 0.2f, body);
            c.rect(x + s * 0.35f, y - s * 0.85f, x + s * 1.15f, y - s * 0.55f, body);
            c.rect(x + s * 0.45f, y - s * 0.8f, x + s * 1.05f, y - s * 0.58f, glass);
            // Centre height and radius are both 0.2 s, so the tyre just touches the ground line at
            // y.
            c.disc(x + s * 0.35f, y - s * 0.2f, s * 0.2f, tyre);
            c.disc(x + s * 1.25f, y - s * 0.2f, s * 0.2f, tyre);
            break;
        case Figure::bike:
            c.disc(x + s * 0.3f, y - s * 0.3f, s * 0.3f, tyre);
            c.disc(x + s * 1.3f, y - s * 0.3f, s * 0.3f, tyre);
            c.rect(x + s * 0.3f, y - s * 0.7f, x + s * 1.3f, y - s * 0.5f, body);
            c.rect(x + s * 0.55f, y - s * 0.95f, x + s * 0.8f, y - s * 0.7f, body);
            break;
        case Figure::truck:
            c.rect(x, y - s * 0.9f, x + s * 0.5f, y - s * 0.25f, body);
            c.rect(x + s * 0.55f, y - s * 0.5f, x + s * 1.9f, y - s * 0.3f, body);
            c.rect(x + s * 0.7f, y - s * 0.8f, x + s * 1.4f, y - s * 0.5f, glass);
            for (float wx : {0.25f, 1.0f, 1.6f}) c.disc(x + s * wx, y - s * 0.2f, s * 0.18f, tyre);
            break;
        case Figure::star:
            for (int i = 0; i < 5; ++i) {
                // Centres are 0.38 s apart with a radius of 0.17 s, which leaves gaps of 0.04 s;
                // the row ends at 1.94 s.
                const float cx = x + s * (0.25f + i * 0.38f);
                c.disc(cx, y - s * 0.5f, s * 0.17f, Rgb{1, 0.82f, 0.2f});
            }
            break;
    }
}

void write(const std::filesystem::path& out, const Ad& ad, const Font& font, int w, int h) {
    Canvas c(w, h);
    c.gradient(ad.top, ad.bottom);
    // Of the sizes main asks for only 640 x 100 passes (640 > 300) and gets the figure beside the
    // words. The other two stack the figure above them.
    const bool wide = w > h * 3;
    const float s = wide ? h * 0.8f : h * 0.28f;
    const Rgb white{1, 1, 1}, soft{0.88f, 0.9f, 0.95f}, ink{0.08f, 0.08f, 0.1f};
    if (wide) {
        figure(c, ad.figure, h * 0.2f, h * 0.92f, s);
        // The words start 2.1 s after the figure's left edge, clear of the widest figure. For h =
        // 100, s is 80 and tx is 188.
        const float tx = h * 0.2f + s * 2.1f;
        font.draw(c, ad.title, h * 0.42f, tx, h * 0.52f, white);
        font.draw(c, ad.line, h * 0.24f, tx, h * 0.85f, soft);
    } else {
        figure(c, ad.figure, w * 0.08f, h * 0.52f, s);
        // The smaller of the two limits keeps the title within narrow pictures: 960 x 540 gives
        // 75.6 from the height, 600 x 500 gives 54 from the width.
        const float title = std::min(h * 0.14f, w * 0.09f);
        font.draw(c, ad.title, title, w * 0.08f, h * 0.68f, white);
        font.draw(c, ad.line, title * 0.45f, w * 0.08f, h * 0.68f + title * 0.75f, soft);
        // Text width plus half a title size of padding on each side; the text below starts at that
        // same half. bx then leaves 8% of the width free on the right.
        const float bw = font.width("PLAY NOW", title * 0.5f) + title;
        const float bx = w * 0.92f - bw, by = h * 0.86f;
        c.rect(bx, by - title * 0.75f, bx + bw, by + title * 0.15f, Rgb{1, 0.8f, 0.15f});
        font.draw(c, "PLAY NOW", title * 0.5f, bx + title * 0.5f, by - title * 0.1f, ink);
    }
    stbi_write_png(out.string().c_str(), w, h, 3, c.px.data(), w * 3);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: hp_adgen OUTPUT_DIR FONT.ttf\n");
        return 2;
    }
    Font font;
    if (!font.load(argv[2])) {
        std::fprintf(stderr, "hp_adgen: cannot read font %s\n", argv[2]);
        return 1;
    }
    const std::filesystem::path dir = argv[1];
    // Makes missing parent folders too and accepts a folder that already exists.
    std::filesystem::create_directories(dir);
    const Ad ads[] = {
        {"car_transport",
         "Car Transport",
         "Drive the cars onto the truck",
         {0.1f, 0.35f, 0.7f},
         {0.05f, 0.15f, 0.35f},
         Figure::truck},
        {"bike_transport",
         "Bike Transport",
         "Bikes and cars to the truck",
         {0.45f, 0.2f, 0.65f},
         {0.2f, 0.08f, 0.35f},
         Figure::bike},
        {"car_parking",
         "Car Parking",
         "Fifty bays, three scratches",
         {0.15f, 0.55f, 0.35f},
         {0.05f, 0.25f, 0.15f},
         Figure::car},
        {"bike_parking",
         "Bike Parking",
         "Park it without a fall",
         {0.75f, 0.3f, 0.15f},
         {0.35f, 0.1f, 0.05f},
         Figure::bike},
        {"offroad",
         "Off-road",
         "Rough ground, short clock",
         {0.55f, 0.4f, 0.2f},
         {0.25f, 0.17f, 0.08f},
         Figure::car},
        {"rate_us",
         "Rate us",
         "Enjoying haulpark? Tell us",
         {0.2f, 0.2f, 0.28f},
         {0.06f, 0.06f, 0.1f},
         Figure::star},
    };
    for (const Ad& ad : ads) {
        write(dir / (std::string(ad.file) + ".png"), ad, font, 960, 540);
        write(dir / (std::string(ad.file) + "_banner.png"), ad, font, 640, 100);
        write(dir / (std::string(ad.file) + "_mrec.png"), ad, font, 600, 500);
    }
    return 0;
}
