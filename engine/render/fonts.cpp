/*
 * Loads the UI and overlay fonts and turns rich-text runs into positioned draws. UiFonts::load
 * fills the atlas and the list of baked sizes; pick chooses from that list, and width, ascent and
 * lineHeight measure through pick, so measuring and drawing use the same font. layoutText passes
 * its runs through three steps: splitWords measures words, wrapLines gathers them into lines, and
 * placeLines turns lines into pixel positions. The fonts must be loaded, and their ImGui context
 * alive, before any text is laid out, because PlacedText carries plain pointers into the atlas.
 */
#include "engine/render/fonts.hpp"

#include <imgui.h>

#include <algorithm>
#include <cfloat>

#include "engine/core/log.hpp"

namespace hp {
namespace {

constexpr float kUiSizes[] = {16, 24, 36, 54, 80, 120};
constexpr float kOverlaySize = 15;
// Latin-1 plus the arrows and triangles the HUD points with and the stars of a level's result.
constexpr ImWchar kUiGlyphs[] = {0x0020, 0x00FF, 0x2190, 0x2193, 0x25B2, 0x25C0, 0x2605, 0x2606, 0};

// The first folder holding the file wins, with the system folder as the last resort; an empty path
// means it was found nowhere. The error_code overload makes a folder that cannot be read count as
// a miss instead of throwing.
std::filesystem::path findFont(const std::vector<std::filesystem::path>& dirs,
                               const std::string& name) {
    std::error_code ec;
    for (const auto& d : dirs)
        if (std::filesystem::exists(d / "fonts" / name, ec)) return d / "fonts" / name;
    std::filesystem::path system = std::filesystem::path("/usr/share/fonts/truetype/dejavu") / name;
    return std::filesystem::exists(system, ec) ? system : std::filesystem::path();
}

}  // namespace

void UiFonts::load(const std::vector<std::filesystem::path>& assetDirs) {
    ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    // Clearing destroys the fonts of an earlier load, so font pointers obtained before this call
    // must not be used after it.
    atlas.Clear();
    atlas.Flags |= ImFontAtlasFlags_NoPowerOfTwoHeight;
    ui_.clear();
    std::filesystem::path regular = findFont(assetDirs, "DejaVuSans.ttf");
    std::filesystem::path bold = findFont(assetDirs, "DejaVuSans-Bold.ttf");
    // Bold alone may be missing, and the UI is then baked from the regular face. A missing regular
    // face leads to the fallback below even if bold was found.
    if (bold.empty()) bold = regular;
    dejaVu_ = !regular.empty();
    if (!dejaVu_) {
        log::error("render: DejaVu fonts not found (install fonts-dejavu-core); using a fallback");
        overlay_ = atlas.AddFontDefault();
        // One entry is enough for pick to answer every size: the 13-pixel built-in font is then
        // scaled to whatever is asked.
        ui_.assign(1, {13.f, overlay_});
        atlas.Build();
        return;
    }
    overlay_ = atlas.AddFontFromFileTTF(regular.c_str(), kOverlaySize);
    for (float s : kUiSizes) {
        ImFontConfig cfg;
        cfg.OversampleH = s < 40 ? 2 : 1;  // small text gains from it, big text does not
        cfg.OversampleV = 1;
        // kUiSizes ascends and entries are appended in that order, which keeps ui_ sorted as pick
        // requires. A size that yields no font is left out.
        if (ImFont* f = atlas.AddFontFromFileTTF(bold.c_str(), s, &cfg, kUiGlyphs))
            ui_.emplace_back(s, f);
    }
    if (!overlay_ || ui_.empty() || !atlas.Build()) {
        log::error("render: cannot build the font atlas from {}; using a fallback", bold.string());
        // This frees whatever fonts did load, so overlay_ and ui_ must both be replaced before
        // anything reads them.
        atlas.Clear();
        overlay_ = atlas.AddFontDefault();
        ui_.assign(1, {13.f, overlay_});
        dejaVu_ = false;
        atlas.Build();
    }
}

// A baked font may be up to about 5% smaller than asked before the next one is taken. At 25 pixels
// the limit is 23.75, so 24 serves; at 26 it is 24.7, so 36 does. Past the largest size, the last
// font is scaled up.
ImFont* UiFonts::pick(float pixels) const {
    if (ui_.empty()) return ImGui::GetFont();
    for (const auto& [size, font] : ui_)
        if (size >= pixels * 0.95f) return font;
    return ui_.back().second;
}

float UiFonts::width(std::string_view text, float pixels) const {
    ImFont* f = pick(pixels);
    return f->CalcTextSizeA(pixels, FLT_MAX, 0, text.data(), text.data() + text.size()).x;
}

float UiFonts::ascent(float pixels) const {
    ImFont* f = pick(pixels);
    return f->Ascent * pixels / f->FontSize;
}

// ImGui stores Descent as a negative number, so subtracting it adds the part below the baseline.
float UiFonts::lineHeight(float pixels) const {
    ImFont* f = pick(pixels);
    return (f->Ascent - f->Descent) * pixels / f->FontSize;
}

namespace {

// A word together with the spaces after it, or a line break, whose text is empty and whose size
// still sets the height of a blank line.
struct Piece {
    std::string text;
    float size, width, trailing;  // trailing: width of the spaces at its end
    bool lineBreak;
};
struct Line {
    std::vector<Piece> pieces;
    float width = 0, ascent = 0, height = 0;
};

// Words with the spaces after them, and explicit breaks.
std::vector<Piece> splitWords(const UiFonts& fonts, const std::vector<TextRun>& runs, float scale) {
    std::vector<Piece> pieces;
    for (const TextRun& run : runs) {
        float px = std::max(1.f, static_cast<float>(run.fontSize) * scale);
        const std::string& t = run.text;
        size_t i = 0;
        while (i < t.size()) {
            if (t[i] == '\n') {
                pieces.push_back({"", px, 0, 0, true});
                ++i;
                continue;
            }
            // "Hi  all" gives "Hi  " and "all". Spaces at the start of a run form a piece of their
            // own whose whole width is trailing. Since t[i] is not a newline here, at least one
            // character is consumed and the loop advances.
            size_t end = i;
            while (end < t.size() && t[end] != ' ' && t[end] != '\n') ++end;
            size_t spaces = end;
            while (spaces < t.size() && t[spaces] == ' ') ++spaces;
            std::string word = t.substr(i, spaces - i);
            float full = fonts.width(word, px);
            float bare = fonts.width(std::string_view(t).substr(i, end - i), px);
            pieces.push_back({std::move(word), px, full, full - bare, false});
            i = spaces;
        }
    }
    return pieces;
}

// Lines no wider than `width` (a word wider than that has a line to itself); `lastSize` is
// the height of an empty last line.
std::vector<Line> wrapLines(const UiFonts& fonts, std::vector<Piece> pieces, float width,
                            float lastSize) {
    // Starting with one line means that empty text still yields a line with a height.
    std::vector<Line> lines(1);
    auto finish = [&](Line& l, float px) {
        if (l.pieces.empty()) {  // an empty line still takes room
            l.ascent = fonts.ascent(px);
            l.height = fonts.lineHeight(px);
        }
    };
    for (Piece& p : pieces) {
        Line* line = &lines.back();
        if (p.lineBreak) {
            finish(*line, p.size);
            lines.emplace_back();
            continue;
        }
        // Spaces at the end may hang over the edge, so they are left out of the test: a line at 50
        // plus a piece of 30 with 4 trailing needs 76. The half pixel of slack keeps rounding from
        // wrapping text that just fits.
        float trimmed = line->width + p.width - p.trailing;
        if (!line->pieces.empty() && trimmed > width + 0.5f) {
            lines.emplace_back();
            line = &lines.back();
        }
        line->width += p.width;
        line->ascent = std::max(line->ascent, fonts.ascent(p.size));
        line->height = std::max(line->height, fonts.lineHeight(p.size));
        line->pieces.push_back(std::move(p));
    }
    finish(lines.back(), lastSize);
    return lines;
}

// The lines aligned in `rect`; neighbouring pieces of one size on a line become one draw.
std::vector<PlacedText> placeLines(const UiFonts& fonts, const std::vector<Line>& lines,
                                   const Rect& rect, TextAlignment alignment) {
    float total = 0;
    for (const Line& l : lines) total += l.height;
    // The alignment is read as a 3 by 3 grid, row by row, so the enum's order matters: 5 gives
    // column 2 and row 1, right and middle.
    auto a = static_cast<int>(alignment);
    int column = a % 3, row = a / 3;  // 0 left/upper, 1 centre/middle, 2 right/lower
    float y = rect.y;
    // Text taller than the rect spills out evenly at both ends: 140 in a height of 100 starts 20
    // above the top.
    if (row == 1) y = rect.y + (rect.height - total) * 0.5f;
    if (row == 2) y = rect.bottom() - total;

    std::vector<PlacedText> out;
    for (const Line& l : lines) {
        // Trailing spaces do not count, or centred and right-aligned lines would sit too far left.
        float width = l.width - (l.pieces.empty() ? 0 : l.pieces.back().trailing);
        float x = rect.x;
        if (column == 1) x = rect.x + (rect.width - width) * 0.5f;
        if (column == 2) x = rect.right() - width;
        for (const Piece& p : l.pieces) {
            ImFont* f = fonts.pick(p.size);
            // Smaller pieces move down to share the baseline: with a line ascent of 30, a piece
            // whose ascent is 20 starts 10 lower.
            Vec2 pos{x, y + l.ascent - fonts.ascent(p.size)};
            if (!out.empty() && out.back().font == f && out.back().size == p.size &&
                out.back().pos.y == pos.y)
                out.back().text += p.text;  // same line, same size: one draw
            else
                out.push_back({f, p.size, pos, p.text});
            x += p.width;
        }
        y += l.height;
    }
    return out;
}

}  // namespace

std::vector<PlacedText> layoutText(const UiFonts& fonts, const std::vector<TextRun>& runs,
                                   float scale, const Rect& rect, TextAlignment alignment) {
    // A text ending in a newline has an empty last line, sized by the last run. Without runs, 14
    // units stand in, and no draws come out.
    float lastSize = runs.empty() ? 14.f * scale : static_cast<float>(runs.back().fontSize) * scale;
    std::vector<Line> lines =
        wrapLines(fonts, splitWords(fonts, runs, scale), rect.width, lastSize);
    return placeLines(fonts, lines, rect, alignment);
}

}  // namespace hp
