// The scene reader's JSON tree: its own reader must read every text exactly as the JSON
// library's parser does, values, key order and refusals (with the library's message) alike.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/scene/json_tree.hpp"
#include "engine/scene/scene_document.hpp"

namespace {

using hp::JsonTree;
using hp::JsonValue;

// The first difference between two values, as a path; empty when they are the same.
std::string difference(JsonValue a, JsonValue b, const std::string& at = "$") {
    if (a.type() != b.type()) return at + " (type)";
    if (a.size() != b.size()) return at + " (size)";
    switch (a.type()) {
        case JsonValue::Type::boolean:
            return a.boolean() == b.boolean() ? "" : at;
        case JsonValue::Type::integer:
        case JsonValue::Type::unsignedInteger:
        case JsonValue::Type::real: {
            const double x = a.number(), y = b.number();
            int64_t i = 0, k = 0;
            const bool ia = a.integer(i), ib = b.integer(k);
            return std::memcmp(&x, &y, sizeof x) == 0 && ia == ib && i == k ? "" : at;
        }
        case JsonValue::Type::string:
            return a.text() == b.text() ? "" : at;
        case JsonValue::Type::array:
        case JsonValue::Type::object:
            for (size_t i = 0; i < a.size(); ++i) {
                const std::string sub = at + "[" + std::to_string(i) + "]";
                if (a.key(i) != b.key(i)) return sub + " (key)";
                if (std::string d = difference(a[i], b[i], sub); !d.empty()) return d;
            }
            return "";
        default:
            return "";
    }
}

// The own reader takes the text (when `taken`) or gives up, and parse agrees with the library
// either way, refusals and their messages included; so does parse keeping the text.
void expectSameAsLibrary(std::string_view text, bool taken, const std::string& what) {
    std::string error, ownedError, libraryError;
    auto own = JsonTree::parseWithOwnReader(text);
    auto tree = JsonTree::parse(text, error);
    auto owned = JsonTree::parseOwned(std::string(text), ownedError);
    auto library = JsonTree::parseWithLibrary(text, libraryError);
    EXPECT_EQ(own != nullptr, taken) << what;
    ASSERT_EQ(tree != nullptr, library != nullptr) << what << ": " << libraryError;
    ASSERT_EQ(owned != nullptr, library != nullptr) << what << ": " << libraryError;
    EXPECT_EQ(error, libraryError) << what;
    EXPECT_EQ(ownedError, libraryError) << what;
    if (own) {
        ASSERT_TRUE(library) << what;
        EXPECT_EQ(difference(own->root(), library->root()), "") << what;
    }
    if (tree) {
        EXPECT_EQ(difference(tree->root(), library->root()), "") << what;
        EXPECT_EQ(difference(owned->root(), library->root()), "") << what;
    }
}

TEST(JsonTree, ReadsEveryTextAsTheLibraryDoes) {
    const std::vector<std::string> taken = {
        // Values and layout.
        R"({"a": 1, "b": [true, false, null], "c": {}, "d": [], "e": "x", "a": 2})",
        " \t\r\n[ 1 , [ [ ] , { } ] , { \"k\" : { \"j\" : [ 0 ] } } ] \n",
        "0",
        "-0",
        "\"\"",
        "null",
        "[[[[[]]]]]",
        "{\"a\":                                           1,\n                    \"b\": 2}",
        // Numbers: the short ones worked out by hand, the edges of each range, and reals the
        // hand path must leave to a full reading.
        "[0.1, 0.5, -1.25, 3.14159, 1e22, 1e23, 1.5e-22, 1e-23, 123456789012345.678]",
        "[9007199254740992.0, 9007199254740993.0, 9007199254740993, 0.30000000000000004]",
        "[1E+2, 1e-0, 2.5E-3, -0.0, 0e0, 1.7976931348623157e308, 4.9e-324, "
        "2.2250738585072014e-308]",
        "[123456789012345678901234567890.5, 0.0000000000000000000000001, 1e0000000000000000001]",
        "[9223372036854775807, -9223372036854775808, 18446744073709551615]",
        "[999999999999999999, -999999999999999999, 1000000000000000000, -1000000000000000000]",
        // Strings: escapes, surrogate pairs, UTF-8 as written.
        R"(["a\"b\\c\/d\be\ff\ng\rh\ti", "\u0041\u00e9\u20ac\ud83d\ude00", "\u0000x"])",
        "[\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 \xed\x9f\xbf \xef\xbf\xbf "
        "\xf4\x8f\xbf\xbf\"]",
        R"({"\u006bey": "v", "k\n": 1, "é\té": "\té"})",
        // Long strings: plain runs are read 16 bytes at a time, so what ends a run lies past one.
        "[\"" + std::string(16, 'a') + "\", \"" + std::string(31, 'b') + "\\n" +
            std::string(20, 'c') + "\", \"" + std::string(17, 'd') + "\xc3\xa9" +
            std::string(15, 'e') + "\\\"" + std::string(32, 'f') + "\"]",
        // Nesting: 512 levels are fine.
        std::string(512, '[') + std::string(512, ']'),
    };
    const std::vector<std::string> leftToLibrary = {
        // Valid, but rare: the library has the last word.
        "[9223372036854775808, -9223372036854775809, 18446744073709551616, 99999999999999999999]",
        "[1e-400, -1e-400]",
        "\xef\xbb\xbf{\"a\": 1}",
        // Refused: syntax.
        "",
        " ",
        "{",
        "[1,]",
        "[1 2]",
        "{\"a\" 1}",
        "{\"a\":}",
        "{1: 2}",
        "{\"a\": 1,}",
        "[}",
        "{]",
        "tru",
        "nul",
        "truex",
        "[true false]",
        "\"abc",
        "[1]x",
        "[1] [2]",
        "'a'",
        "\xef\xbb{}",
        "\xef{}",
        // Refused: numbers.
        "01",
        "-",
        "-a",
        "1.",
        ".5",
        "1e",
        "1e+",
        "+1",
        "0x10",
        "1.e3",
        "-01",
        "1e400",
        "-1e400",
        "[NaN]",
        "[Infinity]",
        // Refused: strings.
        "\"\\x\"",
        "\"\\u12\"",
        "\"\\u12g4\"",
        "\"\\ud800\"",
        "\"\\ud800\\u0041\"",
        "\"\\udc00\"",
        "\"\\ud800x\"",
        "\"a\tb\"",
        "\"a\nb\"",
        std::string("\"a\0b\"", 5),
        "\"\xc0\x80\"",
        "\"\xc1\xbf\"",
        "\"\xe0\x80\xaf\"",
        "\"\xed\xa0\x80\"",
        "\"\xf0\x80\x80\x80\"",
        "\"\xf4\x90\x80\x80\"",
        "\"\xf5\x80\x80\x80\"",
        "\"\x80\"",
        "\"\xc3\"",
        "\"\xe2\x82\"",
        "\"\xff\"",
        "\"" + std::string(18, 'a') + "\tb\"",
        "\"" + std::string(20, 'a') + "\xff\"",
        "\"" + std::string(40, 'a'),
        // Refused: nesting deeper than 512 levels.
        std::string(513, '[') + std::string(513, ']'),
        std::string(600, '[') + "1",
    };
    for (const std::string& text : taken)
        expectSameAsLibrary(text, true, "'" + text.substr(0, 60) + "'");
    for (const std::string& text : leftToLibrary)
        expectSameAsLibrary(text, false, "'" + text.substr(0, 60) + "'");
}

TEST(JsonTree, ReadsEveryGeneratedSceneAsTheLibraryDoes) {
    namespace fs = std::filesystem;
    int scenes = 0;
    for (auto& e : fs::directory_iterator(HP_BUILT_SCENES)) {
        if (!e.path().string().ends_with(".scene.json")) continue;
        std::string text;
        ASSERT_TRUE(hp::readTextFile(e.path().string(), text)) << e.path();
        expectSameAsLibrary(text, true, e.path().string());
        ++scenes;
    }
    EXPECT_GT(scenes, 5);
}

}  // namespace
