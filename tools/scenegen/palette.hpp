#pragma once
// The menus' and panels' colours and text sizes, in one place. White text reads on every
// button colour here at 4.5:1 or better; gold is kept for stars, padlocks and the focus flare.
#include "scene_json.hpp"

namespace scenegen::palette {

inline Json page(float a = 1) {  // full-screen menu pages
    return rgba(0.07f, 0.1f, 0.19f, a);
}
inline Json window(float a = 0.97f) {  // panels and dialogs over a page or a level
    return rgba(0.1f, 0.13f, 0.24f, a);
}
inline Json shade(float a = 0.75f) {  // dims what is behind a panel
    return rgba(0.03f, 0.04f, 0.08f, a);
}
inline Json hud(float a = 0.75f) {  // readouts and banners over a level
    return rgba(0.05f, 0.06f, 0.09f, a);
}
inline Json primary() {  // the usual button
    return rgba(0.12f, 0.4f, 0.82f);
}
inline Json go() {  // the button that starts play
    return rgba(0.1f, 0.52f, 0.27f);
}
inline Json danger() {  // leaving, quitting, failure
    return rgba(0.7f, 0.19f, 0.16f);
}
inline Json neutral() {  // back, arrows, secondary choices
    return rgba(0.3f, 0.34f, 0.45f);
}
inline Json locked() {  // covers over what cannot be pressed yet
    return rgba(0.05f, 0.07f, 0.13f);
}
inline Json track() {  // the empty part of bars and sliders
    return rgba(0.2f, 0.22f, 0.3f);
}
inline Json fill() {  // the full part of bars and sliders
    return rgba(0.2f, 0.75f, 0.35f);
}
inline Json text() {
    return rgba(1, 1, 1);
}
inline Json muted() {  // subtitles, best times, lock texts
    return rgba(0.8f, 0.86f, 0.97f);
}
inline Json gold() {
    return rgba(1, 0.8f, 0.18f);
}
inline Json flare() {  // the chosen mode's glow
    return rgba(1, 0.62f, 0.1f, 0.95f);
}

}  // namespace scenegen::palette

namespace scenegen::textSize {

inline constexpr int logo = 110;    // the game's name on the main menu
inline constexpr int display = 64;  // one word over a whole screen (loading)
inline constexpr int title = 52;    // a page's or panel's heading
inline constexpr int heading = 40;  // a big button's caption, a sub-heading
inline constexpr int button = 28;   // a button's caption
inline constexpr int hud = 26;      // the small square buttons over a level (II, ?, CAM)
inline constexpr int body = 22;     // lines of text
inline constexpr int small = 18;    // notes under a caption

}  // namespace scenegen::textSize
