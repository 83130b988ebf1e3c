#pragma once
// UI text with <size=N>...</size> rich-text tags.
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/math.hpp"
#include "engine/reflect/value.hpp"

namespace hp {

enum class TextAlignment {
    upperLeft,
    upperCenter,
    upperRight,
    middleLeft,
    middleCenter,
    middleRight,
    lowerLeft,
    lowerCenter,
    lowerRight
};

// A stretch of text drawn at one size (reference units).
struct TextRun {
    std::string text;
    int32_t fontSize = 0;
    friend bool operator==(const TextRun&, const TextRun&) = default;
};

// Splits text at <size=N> and </size> tags (nestable, N a whole number 1..1000). A tag that is
// malformed or has no partner is kept as literal text, as the player would otherwise lose
// characters. Adjacent runs of the same size are merged and empty runs dropped.
std::vector<TextRun> parseRichText(std::string_view text, int32_t baseSize);

class Text final : public Component {
  public:
    std::string text;
    int32_t fontSize = 14;
    Color color{0.2f, 0.2f, 0.2f, 1};
    TextAlignment alignment = TextAlignment::upperLeft;
    bool richText = true;

    // What the renderer draws: the parsed runs, or the raw text when rich text is off.
    std::vector<TextRun> runs() const;
};

}  // namespace hp

HP_ENUM(hp::TextAlignment, "upper-left", "upper-center", "upper-right", "middle-left",
        "middle-center", "middle-right", "lower-left", "lower-center", "lower-right");
