// Writes the house-ad pictures: for every ad a full-screen (16:9), a banner (32:5) and a medium
// rectangle (6:5) picture, drawn from a colour, a simple vehicle or star figure and its words.
//   hp_adgen OUTPUT_DIR FONT.ttf
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "tools/picture/picture.hpp"

namespace {

using hp::picture::Canvas;
using hp::picture::Font;
using hp::picture::Rgb;

// Each value selects a case in figure(). The switch there has no default, so a value without a
// case leaves the picture with words and no figure.
enum class Figure { car, bike, truck, star };

// One row of the table in main(), which fills it by position, so the order of the fields matters.
// `file` is a base name without folder or extension; main() adds both.
struct Ad {
    const char* file;
    const char* title;
    const char* line;
    Rgb top, bottom;
    Figure figure;
};

// A side view in a box of height s with its bottom-left at (x, y).
void figure(Canvas& c, Figure f, float x, float y, float s) {
    // Rows count downwards, so every part subtracts from y to rise above the base line. Later
    // shapes cover earlier ones: glass goes on after the body behind it.
    const Rgb body{0.97f, 0.97f, 0.97f}, tyre{0.1f, 0.1f, 0.12f}, glass{0.55f, 0.75f, 0.95f};
    switch (f) {
        case Figure::car:
            c.rect(x, y - s * 0.55f, x + s * 1.6f, y - s * 0.2f, body);
            c.rect(x + s * 0.35f, y - s * 0.85f, x + s * 1.15f, y - s * 0.55f, body);
            c.rect(x + s * 0.45f, y - s * 0.8f, x + s * 1.05f, y - s * 0.58f, glass);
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
            // Five discs in a row, centres from 0.25 s to 1.77 s. The last one ends at 1.94 s, the
            // widest reach of the four figures.
            for (int i = 0; i < 5; ++i) {
                const float cx = x + s * (0.25f + i * 0.38f);
                c.disc(cx, y - s * 0.5f, s * 0.17f, Rgb{1, 0.82f, 0.2f});
            }
            break;
    }
}

bool write(const std::filesystem::path& out, const Ad& ad, const Font& font, int w, int h) {
    Canvas c(w, h, hp::picture::Depth::bytes);
    // Row h - 1 is the last one painted, so the bottom colour is reached exactly there.
    c.gradient(ad.top, ad.bottom, 0, h, h - 1);
    // Splits the layouts by shape: 640 x 100 is wide since 640 > 300, while 960 x 540 and 600 x
    // 500 are not.
    const bool wide = w > h * 3;
    const float s = wide ? h * 0.8f : h * 0.28f;
    const Rgb white{1, 1, 1}, soft{0.88f, 0.9f, 0.95f}, ink{0.08f, 0.08f, 0.1f};
    if (wide) {
        figure(c, ad.figure, h * 0.2f, h * 0.92f, s);
        // The words start 2.1 s after the figure's left edge, clear of the widest figure at 1.94
        // s. In a 640 x 100 banner s is 80, so the text begins at 20 + 168 = 188.
        const float tx = h * 0.2f + s * 2.1f;
        font.draw(c, ad.title, tx, h * 0.52f, h * 0.42f, white);
        font.draw(c, ad.line, tx, h * 0.85f, h * 0.24f, soft);
    } else {
        figure(c, ad.figure, w * 0.08f, h * 0.52f, s);
        // The smaller limit wins, so a narrow picture gets smaller words: 960 x 540 gives
        // min(75.6, 86.4) = 75.6, and 600 x 500 gives min(70, 54) = 54.
        const float title = std::min(h * 0.14f, w * 0.09f);
        font.draw(c, ad.title, w * 0.08f, h * 0.68f, title, white);
        font.draw(c, ad.line, w * 0.08f, h * 0.68f + title * 0.75f, title * 0.45f, soft);
        // The button is as wide as its label plus half a title height on each side, which is why
        // the label is drawn at bx + title * 0.5.
        const float bw = font.width("PLAY NOW", title * 0.5f) + title;
        // Placed from the right: the button ends at 92% of the width whatever the label measures
        // in the given font.
        const float bx = w * 0.92f - bw, by = h * 0.86f;
        c.rect(bx, by - title * 0.75f, bx + bw, by + title * 0.15f, Rgb{1, 0.8f, 0.15f});
        font.draw(c, "PLAY NOW", bx + title * 0.5f, by - title * 0.1f, title * 0.5f, ink);
    }
    return c.save(out.string());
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
    // Makes missing parent folders too and accepts a folder that already exists. It has to come
    // before the first write(), as saving a picture creates no folders.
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
        const std::string name = (dir / ad.file).string();
        // Stops at the first picture that fails; those already written stay in the folder.
        if (!write(name + ".png", ad, font, 960, 540) ||
            !write(name + "_banner.png", ad, font, 640, 100) ||
            !write(name + "_mrec.png", ad, font, 600, 500)) {
            std::fprintf(stderr, "hp_adgen: cannot write into %s\n", argv[1]);
            return 1;
        }
    }
    return 0;
}
