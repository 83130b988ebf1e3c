/*
 * Turns text with size tags into runs in three passes: cut it into tokens, pair closing tags with
 * opening ones, then emit the text under a stack of sizes. Tokens are views into the input, which
 * must outlive them, while the runs own copies of their text.
 */
#include "engine/ui/text.hpp"

#include <optional>

#include "engine/reflect/registry.hpp"

namespace hp {

HP_REGISTER(Text)
    .field("text", &Text::text)
    .field("fontSize", &Text::fontSize)
    .field("color", &Text::color)
    .field("alignment", &Text::alignment)
    .field("richText", &Text::richText);

namespace {

constexpr int32_t kMaxTagSize = 1000;

struct Token {
    enum Kind { text, open, close } kind;
    std::string_view raw;
    int32_t size = 0;
    bool matched = false;
};

// "<size=N>" with N in 1..kMaxTagSize, or nothing.
std::optional<int32_t> openTagSize(std::string_view tag) {
    constexpr std::string_view prefix = "<size=";
    if (tag.size() <= prefix.size() + 1 || tag.substr(0, prefix.size()) != prefix) return {};
    std::string_view digits = tag.substr(prefix.size(), tag.size() - prefix.size() - 1);
    // Four digits are enough for the limit and keep n from overflowing. Leading zeros count
    // towards them, so 0012 is read as 12 but 00012 is refused.
    if (digits.empty() || digits.size() > 4) return {};
    int32_t n = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return {};
        n = n * 10 + (c - '0');
    }
    if (n < 1 || n > kMaxTagSize) return {};
    return n;
}

std::vector<Token> tokenize(std::string_view s) {
    std::vector<Token> out;
    size_t i = 0;
    while (i < s.size()) {
        size_t lt = s.find('<', i);
        if (lt == std::string_view::npos) {
            out.push_back({Token::text, s.substr(i)});
            break;
        }
        if (lt > i) out.push_back({Token::text, s.substr(i, lt - i)});
        size_t gt = s.find('>', lt);
        if (gt == std::string_view::npos) {
            out.push_back({Token::text, s.substr(lt)});
            break;
        }
        std::string_view tag = s.substr(lt, gt - lt + 1);
        if (tag == "</size>")
            out.push_back({Token::close, tag});
        else if (auto n = openTagSize(tag))
            out.push_back({Token::open, tag, *n});
        else {
            // Not a tag: keep the '<' and look for tags after it.
            out.push_back({Token::text, s.substr(lt, 1)});
            // The '>' just found may end a real tag that starts later in this slice, so scanning
            // resumes one character after the '<' instead of after the '>'.
            gt = lt;
        }
        i = gt + 1;
    }
    return out;
}

}  // namespace

std::vector<TextRun> parseRichText(std::string_view text, int32_t baseSize) {
    std::vector<Token> tokens = tokenize(text);
    // Pair tags first, so an unclosed opening tag stays literal instead of resizing the rest.
    std::vector<size_t> open;
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i].kind == Token::open)
            open.push_back(i);
        else if (tokens[i].kind == Token::close && !open.empty()) {
            // A closing tag takes the latest opening tag still waiting, which is what makes
            // nesting work. One that finds none waiting stays unmatched and is shown as text.
            tokens[open.back()].matched = tokens[i].matched = true;
            open.pop_back();
        }
    }

    std::vector<TextRun> runs;
    // The base size stays at the bottom: each matched close follows its own matched open, so the
    // pops below can't empty the stack. With base 14, an 'a', then a 'b' inside a size 20 pair,
    // then a 'c' give runs of 14, 20 and 14.
    std::vector<int32_t> sizes{baseSize};
    auto append = [&](std::string_view piece) {
        if (piece.empty()) return;
        if (!runs.empty() && runs.back().fontSize == sizes.back())
            runs.back().text += piece;
        else
            runs.push_back({std::string(piece), sizes.back()});
    };
    for (const Token& t : tokens) {
        if (t.kind == Token::text || !t.matched)
            append(t.raw);
        else if (t.kind == Token::open)
            sizes.push_back(t.size);
        else
            sizes.pop_back();
    }
    return runs;
}

std::vector<TextRun> Text::runs() const {
    if (richText) return parseRichText(text, fontSize);
    if (text.empty()) return {};
    return {{text, fontSize}};
}

}  // namespace hp
