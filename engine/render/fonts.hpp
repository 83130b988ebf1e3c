#pragma once
// Fonts for the UI and the developer overlay, baked into Dear ImGui's font atlas, and the text
// layout UI Text uses: rich-text runs of several sizes, word-wrapped to the element's rect and
// aligned in it. Needs a current ImGui context; no GL (the atlas is built on the CPU).
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/text.hpp"

struct ImFont;

namespace hp {

// One stretch of laid-out text: draw `text` with `font` at `size` pixels, top-left at `pos`.
struct PlacedText {
    ImFont* font = nullptr;
    float size = 0;
    Vec2 pos{0, 0};
    std::string text;
};

class UiFonts {
  public:
    // Adds the fonts to the current context's atlas and builds it. DejaVu comes from the search
    // folders (fonts/ below each) or the system's font folder; without it ImGui's built-in font
    // stands in, with an error logged.
    void load(const std::vector<std::filesystem::path>& assetDirs);

    ImFont* overlay() const { return overlay_; }
    // The baked UI font closest above a pixel size (drawn scaled to the exact size).
    ImFont* pick(float pixels) const;
    float width(std::string_view text, float pixels) const;
    // Top of the line box to the baseline, and the whole line height, at a pixel size.
    float ascent(float pixels) const;
    float lineHeight(float pixels) const;
    bool hasDejaVu() const { return dejaVu_; }

  private:
    std::vector<std::pair<float, ImFont*>> ui_;  // by baked size, ascending
    ImFont* overlay_ = nullptr;
    bool dejaVu_ = false;
};

// Lays out runs (sizes in reference units, times `scale` for pixels) inside a pixel rect. Words
// wrap at the rect's width (a word longer than a line stays whole); "\n" breaks lines; runs of
// different sizes share a baseline. Text that does not fit overflows, as on the phone.
std::vector<PlacedText> layoutText(const UiFonts& fonts, const std::vector<TextRun>& runs,
                                   float scale, const Rect& rect, TextAlignment alignment);

}  // namespace hp
