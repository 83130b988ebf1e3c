// Draws the splash and consent pictures the first scene fetches at run time:
//   make_pictures FONT.ttf BOLD.ttf OUT_DIR GAME_ID
// writes OUT_DIR/GAME_IDUserSplash.jpg, ...ConsentS1.jpg (box unticked), ...ConsentS2.jpg
// (ticked). The boxes and the OK button sit where the first scene's buttons are.
#include <iostream>
#include <string>

#include "tools/picture/picture.hpp"

namespace {

using hp::picture::Canvas;
using hp::picture::Font;
using hp::picture::Rgb;

// splash and consent place things at fixed pixels of this size, so changing it means moving them
// as well.
constexpr int W = 1280, H = 720;

void centred(Canvas& c, const Font& f, const std::string& s, float y, float size, Rgb col) {
    f.draw(c, s, (W - f.width(s, size)) / 2, y, size, col);
}

void car(Canvas& c, float x, float y) {
    const Rgb body{0.86f, 0.18f, 0.16f}, glass{0.7f, 0.85f, 0.95f}, tyre{0.08f, 0.08f, 0.09f};
    c.box(int(x), int(y), 360, 70, body);
    c.box(int(x + 70), int(y - 60), 200, 64, body);
    c.box(int(x + 88), int(y - 48), 76, 46, glass);
    c.box(int(x + 176), int(y - 48), 76, 46, glass);
    c.box(int(x + 340), int(y + 12), 20, 16, {1, 0.9f, 0.5f});
    for (float wx : {x + 80, x + 280}) {
        c.disc(wx, y + 72, 40, tyre);
        c.disc(wx, y + 72, 18, {0.7f, 0.7f, 0.72f});
    }
}

void splash(Canvas& c, const Font& bold, const Font& regular) {
    c.gradient({0.33f, 0.55f, 0.85f}, {0.75f, 0.86f, 0.95f}, 0, 470, 470);
    c.gradient({0.25f, 0.27f, 0.3f}, {0.15f, 0.16f, 0.18f}, 470, H, H);
    for (int i = 0; i < 7; ++i) c.box(60 + i * 190, 590, 110, 12, {0.95f, 0.85f, 0.2f});
    car(c, 460, 420);
    centred(c, bold, "haulpark", 190, 150, {1, 1, 1});
    centred(c, regular, "park - deliver - drive off-road", 260, 40, {0.1f, 0.15f, 0.3f});
}

// The card sits in the middle 700 x 620 so it stays whole on a portrait screen. Box at
// (320, 470) 56 x 56, NO THANKS at (320, 590) and OK at (540, 590), both 200 x 76, privacy
// link from (760, 650), all in
// 1280 x 720 picture pixels: the first scene's buttons lie over them.
void consent(Canvas& c, const Font& bold, const Font& regular, bool ticked) {
    c.gradient({0.08f, 0.12f, 0.22f}, {0.04f, 0.06f, 0.12f}, 0, H, H);
    c.box(290, 60, 700, 620, {0.96f, 0.96f, 0.97f});
    centred(c, bold, "Your privacy", 150, 56, {0.1f, 0.14f, 0.3f});
    const char* lines[] = {
        "haulpark is free because it shows ads.",    "With your agreement, our ad partner may",
        "use an identifier of this device to pick",  "ads that suit you. You can change your",
        "mind at any time in the privacy settings.",
    };
    float y = 225;
    for (const char* l : lines) {
        centred(c, regular, l, y, 30, {0.15f, 0.15f, 0.18f});
        y += 42;
    }
    c.box(320, 470, 56, 56, {1, 1, 1});
    c.frame(320, 470, 56, 56, 5, {0.1f, 0.14f, 0.3f});
    if (ticked) {
        c.line(332, 498, 346, 514, 8, {0.1f, 0.6f, 0.25f});
        c.line(346, 514, 368, 478, 8, {0.1f, 0.6f, 0.25f});
    }
    regular.draw(c, "I agree to personalised ads", 396, 510, 32, {0.15f, 0.15f, 0.18f});
    // The way on without agreeing, on both pages.
    c.box(320, 590, 200, 76, {1, 1, 1});
    c.frame(320, 590, 200, 76, 4, {0.1f, 0.14f, 0.3f});
    bold.draw(c, "NO THANKS", 420 - bold.width("NO THANKS", 28) / 2, 638, 28, {0.1f, 0.14f, 0.3f});
    c.box(540, 590, 200, 76, ticked ? Rgb{0.16f, 0.45f, 0.85f} : Rgb{0.55f, 0.6f, 0.7f});
    centred(c, bold, "OK", 642, 44, {1, 1, 1});
    regular.draw(c, "Privacy policy", 770, 650, 24, {0.16f, 0.35f, 0.75f});
    c.box(770, 656, int(regular.width("Privacy policy", 24)), 2, {0.16f, 0.35f, 0.75f});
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
    const auto depth = hp::picture::Depth::floats;
    Canvas s(W, H, depth), c1(W, H, depth), c2(W, H, depth);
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
