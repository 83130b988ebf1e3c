// Draws the splash and consent pictures the first scene fetches at run time:
//   make_pictures FONT.ttf BOLD.ttf OUT_DIR GAME_ID
// writes OUT_DIR/GAME_IDUserSplash.jpg, ...ConsentS1.jpg (box unticked), ...ConsentS2.jpg
// (ticked). The boxes and the OK button sit where the first scene's buttons are.
#define STB_TRUETYPE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#include <stb/stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int W = 1280, H = 720;

struct Rgb {
    float r, g, b;
};

struct Canvas {
    std::vector<float> px = std::vector<float>(W * H * 3, 0.f);
    void blend(int x, int y, Rgb c, float a) {
        if (x < 0 || y < 0 || x >= W || y >= H || a <= 0) return;
        float* p = &px[(y * W + x) * 3];
        p[0] += (c.r - p[0]) * a;
        p[1] += (c.g - p[1]) * a;
        p[2] += (c.b - p[2]) * a;
    }
    void rect(int x, int y, int w, int h, Rgb c, float a = 1) {
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i) blend(i, j, c, a);
    }
    void frame(int x, int y, int w, int h, int t, Rgb c) {
        rect(x, y, w, t, c);
        rect(x, y + h - t, w, t, c);
        rect(x, y, t, h, c);
        rect(x + w - t, y, t, h, c);
    }
    void disc(float cx, float cy, float r, Rgb c) {
        for (int j = int(cy - r - 1); j <= int(cy + r + 1); ++j)
            for (int i = int(cx - r - 1); i <= int(cx + r + 1); ++i) {
                float d = std::hypot(i + 0.5f - cx, j + 0.5f - cy);
                blend(i, j, c, std::clamp(r - d + 0.5f, 0.f, 1.f));
            }
    }
    void line(float x0, float y0, float x1, float y1, float width, Rgb c) {
        const float len = std::hypot(x1 - x0, y1 - y0);
        for (float t = 0; t <= len; t += 0.5f)
            disc(x0 + (x1 - x0) * t / len, y0 + (y1 - y0) * t / len, width / 2, c);
    }
    void gradient(Rgb top, Rgb bottom, int y0, int y1) {
        for (int j = y0; j < y1; ++j) {
            float t = float(j - y0) / float(y1 - y0);
            rect(0, j, W, 1,
                 {top.r + (bottom.r - top.r) * t, top.g + (bottom.g - top.g) * t,
                  top.b + (bottom.b - top.b) * t});
        }
    }
    // JPEG, or PNG for a file ending in .png (to look at).
    bool save(const std::string& file) const {
        std::vector<unsigned char> out(px.size());
        for (size_t i = 0; i < px.size(); ++i)
            out[i] = static_cast<unsigned char>(std::clamp(px[i], 0.f, 1.f) * 255.f + 0.5f);
        if (file.size() > 4 && file.substr(file.size() - 4) == ".png")
            return stbi_write_png(file.c_str(), W, H, 3, out.data(), W * 3) != 0;
        return stbi_write_jpg(file.c_str(), W, H, 3, out.data(), 90) != 0;
    }
};

struct Font {
    std::vector<unsigned char> data;
    stbtt_fontinfo info{};
    bool load(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        data.assign(std::istreambuf_iterator<char>(in), {});
        return !data.empty() && stbtt_InitFont(&info, data.data(), 0);
    }
    float width(const std::string& s, float size) const {
        float scale = stbtt_ScaleForPixelHeight(&info, size), x = 0;
        for (unsigned char ch : s) {
            int adv = 0, lsb = 0;
            stbtt_GetCodepointHMetrics(&info, ch, &adv, &lsb);
            x += adv * scale;
        }
        return x;
    }
    // Baseline at y; ASCII only.
    void draw(Canvas& c, const std::string& s, float x, float y, float size, Rgb col) const {
        float scale = stbtt_ScaleForPixelHeight(&info, size);
        for (unsigned char ch : s) {
            int w = 0, h = 0, xo = 0, yo = 0;
            unsigned char* bmp =
                stbtt_GetCodepointBitmap(&info, scale, scale, ch, &w, &h, &xo, &yo);
            for (int j = 0; j < h; ++j)
                for (int i = 0; i < w; ++i)
                    c.blend(int(x) + xo + i, int(y) + yo + j, col, bmp[j * w + i] / 255.f);
            stbtt_FreeBitmap(bmp, nullptr);
            int adv = 0, lsb = 0;
            stbtt_GetCodepointHMetrics(&info, ch, &adv, &lsb);
            x += adv * scale;
        }
    }
    void centred(Canvas& c, const std::string& s, float y, float size, Rgb col) const {
        draw(c, s, (W - width(s, size)) / 2, y, size, col);
    }
};

void car(Canvas& c, float x, float y) {
    const Rgb body{0.86f, 0.18f, 0.16f}, glass{0.7f, 0.85f, 0.95f}, tyre{0.08f, 0.08f, 0.09f};
    c.rect(int(x), int(y), 360, 70, body);
    c.rect(int(x + 70), int(y - 60), 200, 64, body);
    c.rect(int(x + 88), int(y - 48), 76, 46, glass);
    c.rect(int(x + 176), int(y - 48), 76, 46, glass);
    c.rect(int(x + 340), int(y + 12), 20, 16, {1, 0.9f, 0.5f});
    for (float wx : {x + 80, x + 280}) {
        c.disc(wx, y + 72, 40, tyre);
        c.disc(wx, y + 72, 18, {0.7f, 0.7f, 0.72f});
    }
}

void splash(Canvas& c, const Font& bold, const Font& regular) {
    c.gradient({0.33f, 0.55f, 0.85f}, {0.75f, 0.86f, 0.95f}, 0, 470);
    c.gradient({0.25f, 0.27f, 0.3f}, {0.15f, 0.16f, 0.18f}, 470, H);
    for (int i = 0; i < 7; ++i) c.rect(60 + i * 190, 590, 110, 12, {0.95f, 0.85f, 0.2f});
    car(c, 460, 420);
    bold.centred(c, "haulpark", 190, 150, {1, 1, 1});
    regular.centred(c, "park - deliver - drive off-road", 260, 40, {0.1f, 0.15f, 0.3f});
}

// The card sits in the middle 700 x 620 so it stays whole on a portrait screen. Box at
// (320, 470) 56 x 56, NO THANKS at (320, 590) and OK at (540, 590), both 200 x 76, privacy
// link from (760, 650), all in
// 1280 x 720 picture pixels: the first scene's buttons lie over them.
void consent(Canvas& c, const Font& bold, const Font& regular, bool ticked) {
    c.gradient({0.08f, 0.12f, 0.22f}, {0.04f, 0.06f, 0.12f}, 0, H);
    c.rect(290, 60, 700, 620, {0.96f, 0.96f, 0.97f});
    bold.centred(c, "Your privacy", 150, 56, {0.1f, 0.14f, 0.3f});
    const char* lines[] = {
        "haulpark is free because it shows ads.",    "With your agreement, our ad partner may",
        "use an identifier of this device to pick",  "ads that suit you. You can change your",
        "mind at any time in the privacy settings.",
    };
    float y = 225;
    for (const char* l : lines) {
        regular.centred(c, l, y, 30, {0.15f, 0.15f, 0.18f});
        y += 42;
    }
    c.rect(320, 470, 56, 56, {1, 1, 1});
    c.frame(320, 470, 56, 56, 5, {0.1f, 0.14f, 0.3f});
    if (ticked) {
        c.line(332, 498, 346, 514, 8, {0.1f, 0.6f, 0.25f});
        c.line(346, 514, 368, 478, 8, {0.1f, 0.6f, 0.25f});
    }
    regular.draw(c, "I agree to personalised ads", 396, 510, 32, {0.15f, 0.15f, 0.18f});
    // The way on without agreeing, on both pages.
    c.rect(320, 590, 200, 76, {1, 1, 1});
    c.frame(320, 590, 200, 76, 4, {0.1f, 0.14f, 0.3f});
    bold.draw(c, "NO THANKS", 420 - bold.width("NO THANKS", 28) / 2, 638, 28, {0.1f, 0.14f, 0.3f});
    c.rect(540, 590, 200, 76, ticked ? Rgb{0.16f, 0.45f, 0.85f} : Rgb{0.55f, 0.6f, 0.7f});
    bold.centred(c, "OK", 642, 44, {1, 1, 1});
    regular.draw(c, "Privacy policy", 770, 650, 24, {0.16f, 0.35f, 0.75f});
    c.rect(770, 656, int(regular.width("Privacy policy", 24)), 2, {0.16f, 0.35f, 0.75f});
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5 && argc != 6) {
        std::cerr << "usage: make_pictures FONT.ttf BOLD.ttf OUT_DIR GAME_ID [.png]\n";
        return 2;
    }
    Font regular, bold;
    if (!regular.load(argv[1]) || !bold.load(argv[2])) {
        std::cerr << "make_pictures: cannot read the fonts\n";
        return 1;
    }
    const std::string prefix = std::string(argv[3]) + "/" + argv[4];
    Canvas s, c1, c2;
    splash(s, bold, regular);
    consent(c1, bold, regular, false);
    consent(c2, bold, regular, true);
    const std::string ext = argc == 6 ? argv[5] : ".jpg";
    if (!s.save(prefix + "UserSplash" + ext) || !c1.save(prefix + "ConsentS1" + ext) ||
        !c2.save(prefix + "ConsentS2" + ext)) {
        std::cerr << "make_pictures: cannot write into " << argv[3] << "\n";
        return 1;
    }
    return 0;
}
