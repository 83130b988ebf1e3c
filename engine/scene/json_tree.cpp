#include "engine/scene/json_tree.hpp"

#include <fmt/format.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace hp {

using Type = JsonValue::Type;

// Values into the flat arrays, for both readers below. Children are gathered on a scratch
// stack while their container is open and copied to links_ in one piece when it closes.
struct JsonTreeAssembly {
    explicit JsonTreeAssembly(JsonTree& tree) : t(tree) {}

    JsonTree& t;
    std::vector<uint32_t> open;     // containers not yet closed
    std::vector<size_t> starts;     // where each open container's children begin in scratch
    std::vector<uint32_t> scratch;  // children of the open containers
    bool haveKey = false;           // the next value is an object member named by:
    uint32_t keyOff = 0, keyLen = 0;

    JsonTree::Node& add(Type type) {
        const auto index = static_cast<uint32_t>(t.nodes_.size());
        JsonTree::Node& n = t.nodes_.emplace_back();
        n.type = type;
        if (!open.empty()) scratch.push_back(index);
        if (haveKey) {
            n.keyOff = keyOff;
            n.keyLen = keyLen;
            haveKey = false;
        }
        return n;
    }
    void openContainer(Type type) {
        const auto index = static_cast<uint32_t>(t.nodes_.size());
        add(type);
        open.push_back(index);
        starts.push_back(scratch.size());
    }
    void closeContainer() {
        const uint32_t index = open.back();
        const size_t start = starts.back();
        open.pop_back();
        starts.pop_back();
        JsonTree::Node& n = t.nodes_[index];
        n.first = static_cast<uint32_t>(t.links_.size());
        n.count = static_cast<uint32_t>(scratch.size() - start);
        t.links_.insert(t.links_.end(), scratch.begin() + static_cast<long>(start), scratch.end());
        scratch.resize(start);
    }
};

// Turns the library parser's events into the flat arrays.
struct JsonTreeBuilder : nlohmann::json_sax<nlohmann::json>, JsonTreeAssembly {
    explicit JsonTreeBuilder(JsonTree& tree) : JsonTreeAssembly(tree) {}

    std::string error;

    uint32_t store(const std::string& s) {
        const auto off = static_cast<uint32_t>(t.chars_.size());
        t.chars_ += s;
        return off;
    }
    bool close() {
        closeContainer();
        return true;
    }

    bool null() override {
        add(Type::null);
        return true;
    }
    bool boolean(bool v) override {
        add(Type::boolean).b = v;
        return true;
    }
    bool number_integer(number_integer_t v) override {
        add(Type::integer).i = v;
        return true;
    }
    bool number_unsigned(number_unsigned_t v) override {
        add(Type::unsignedInteger).u = v;
        return true;
    }
    bool number_float(number_float_t v, const string_t&) override {
        add(Type::real).d = v;
        return true;
    }
    bool string(string_t& v) override {
        const uint32_t off = store(v);
        JsonTree::Node& n = add(Type::string);
        n.first = off;
        n.len = static_cast<uint32_t>(v.size());
        return true;
    }
    bool binary(binary_t&) override {
        add(Type::null);  // JSON text has no binary values
        return true;
    }
    bool key(string_t& k) override {
        keyOff = store(k);
        keyLen = static_cast<uint32_t>(k.size());
        haveKey = true;
        return true;
    }
    bool start_object(size_t) override { return start(Type::object); }
    bool end_object() override { return close(); }
    bool start_array(size_t) override { return start(Type::array); }
    bool end_array() override { return close(); }
    bool parse_error(size_t position, const std::string&,
                     const nlohmann::detail::exception& ex) override {
        std::string what = ex.what();
        if (auto p = what.find("] "); p != std::string::npos) what = what.substr(p + 2);
        error = fmt::format("malformed JSON at byte {}: {}", position, what);
        return false;
    }

  private:
    bool start(Type type) {
        if (open.size() >= JsonTree::kMaxDepth) {
            error = fmt::format("JSON nested deeper than {} levels", JsonTree::kMaxDepth);
            return false;
        }
        openContainer(type);
        return true;
    }
};

// The scene reader's own pass over the text: strict JSON straight into the flat arrays, no
// per-value allocations. It takes exactly what the library takes, or less: on anything it does
// not take (a syntax error, a number out of range, nesting too deep) it gives up and the
// library's parser reads the text again, so every verdict and message stays the library's.
struct JsonTreeReader : JsonTreeAssembly {
    // Reads the text the tree's chars_ holds.
    explicit JsonTreeReader(JsonTree& tree)
        : JsonTreeAssembly(tree),
          base(tree.chars_.data()),
          p(base),
          end(base + tree.chars_.size()) {}

    const char* base;  // the text's first byte
    const char* p;
    const char* end;

    bool read() {
        if (!readText()) return false;
        t.chars_ += escaped;  // the text is not read any more: it may move
        return true;
    }

  private:
    bool firstPending = false;  // a container just opened, its first value not read yet
    std::string escaped;        // strings with escapes, unescaped; they follow the text in chars_

    bool readText() {
        // The library skips a byte order mark; rare enough to leave to it.
        if (!value()) return false;
        while (!open.empty()) {
            if (firstPending) {
                firstPending = false;
                if (!value()) return false;
                continue;
            }
            skipSpace();
            if (p == end) return false;
            const JsonTree::Node& top = t.nodes_[open.back()];
            const char c = *p++;
            if (c == ',') {
                if (top.type == Type::object && !key()) return false;
                if (!value()) return false;
            } else if (c == (top.type == Type::object ? '}' : ']')) {
                closeContainer();
            } else {
                return false;
            }
        }
        skipSpace();
        return p == end;
    }

    static bool space(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }
    // Half a generated scene's bytes are indentation: runs of blanks go 16 at a time.
    void skipSpace() {
        while (p != end && space(*p)) {
            ++p;
#ifdef __SSE2__
            while (end - p >= 16) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
                const auto blanks =
                    static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(' '))));
                if (blanks != 0xFFFF) {
                    p += std::countr_one(blanks);
                    break;
                }
                p += 16;
            }
#endif
        }
    }

    // `"key" :` after an object's `{` or `,`.
    bool key() {
        skipSpace();
        if (p == end || *p != '"') return false;
        ++p;
        uint32_t len = 0;
        const uint32_t off = string(len);
        if (off == kBad) return false;
        skipSpace();
        if (p == end || *p != ':') return false;
        ++p;
        keyOff = off;
        keyLen = len;
        haveKey = true;
        return true;
    }

    // One value; of a container only the opening (and the end, when it is empty): read() goes
    // on with its members.
    bool value() {
        skipSpace();
        if (p == end) return false;
        switch (*p) {
            case '{':
            case '[': {
                const bool object = *p == '{';
                ++p;
                if (open.size() >= JsonTree::kMaxDepth) return false;
                openContainer(object ? Type::object : Type::array);
                skipSpace();
                if (p != end && *p == (object ? '}' : ']')) {
                    ++p;
                    closeContainer();
                    return true;
                }
                firstPending = true;
                return object ? key() : true;
            }
            case '"': {
                ++p;
                uint32_t len = 0;
                const uint32_t off = string(len);
                if (off == kBad) return false;
                JsonTree::Node& n = add(Type::string);
                n.first = off;
                n.len = len;
                return true;
            }
            case 't':
                if (!literal("true")) return false;
                add(Type::boolean).b = true;
                return true;
            case 'f':
                if (!literal("false")) return false;
                add(Type::boolean).b = false;
                return true;
            case 'n':
                if (!literal("null")) return false;
                add(Type::null);
                return true;
            default:
                return number();
        }
    }

    bool literal(std::string_view word) {
        if (static_cast<size_t>(end - p) < word.size() || std::string_view(p, word.size()) != word)
            return false;
        p += word.size();
        return true;
    }

    static bool digit(char c) {
        return c >= '0' && c <= '9';
    }

    // The library's number grammar. Short numbers are worked out here (a real with at most
    // 2^53 as its digits and a power of ten up to 22 is one exact division or product, so
    // rounded as a correct reading is); longer ones go to from_chars, and integers that do not
    // fit and reals that under- or overflow are left to the library (it makes big integers
    // reals).
    bool number() {
        const char* s = p;
        const bool negative = p != end && *p == '-';
        if (negative) ++p;
        if (p == end) return false;
        uint64_t m = 0;
        int digits = 0, fraction = 0;
        const auto more = [&] {
            if (digits < 19) m = m * 10 + static_cast<uint64_t>(*p - '0');
            ++digits;
            ++p;
        };
        if (*p == '0') {
            more();
        } else if (digit(*p)) {
            while (p != end && digit(*p)) more();
        } else {
            return false;
        }
        bool real = false;
        if (p != end && *p == '.') {
            ++p;
            if (p == end || !digit(*p)) return false;
            while (p != end && digit(*p)) more(), ++fraction;
            real = true;
        }
        int exponent = 0;
        if (p != end && (*p == 'e' || *p == 'E')) {
            ++p;
            const bool down = p != end && *p == '-';
            if (p != end && (*p == '+' || *p == '-')) ++p;
            if (p == end || !digit(*p)) return false;
            for (; p != end && digit(*p); ++p)
                if (exponent < 100000) exponent = exponent * 10 + (*p - '0');
            if (down) exponent = -exponent;
            real = true;
        }
        if (real) {
            static constexpr double kTens[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                               1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                               1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
            const int e10 = exponent - fraction;
            double d = 0;
            if (digits <= 19 && m <= (uint64_t{1} << 53) && e10 >= -22 && e10 <= 22) {
                d = static_cast<double>(m);
                d = e10 < 0 ? d / kTens[-e10] : d * kTens[e10];
                if (negative) d = -d;
            } else {
                auto [q, ec] = std::from_chars(s, p, d);
                if (ec != std::errc() || q != p || !std::isfinite(d)) return false;
            }
            add(Type::real).d = d;
        } else if (negative) {
            if (digits <= 18) {
                add(Type::integer).i = -static_cast<int64_t>(m);
                return true;
            }
            int64_t i = 0;
            auto [q, ec] = std::from_chars(s, p, i);
            if (ec != std::errc() || q != p) return false;
            add(Type::integer).i = i;
        } else if (digits <= 19) {
            add(Type::unsignedInteger).u = m;
        } else {
            uint64_t u = 0;
            auto [q, ec] = std::from_chars(s, p, u);
            if (ec != std::errc() || q != p) return false;
            add(Type::unsignedInteger).u = u;
        }
        return true;
    }

    static constexpr uint32_t kBad = UINT32_MAX;

    static int hex(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }
    // The four hex digits of a unicode escape; -1 when they are not.
    int hex4() {
        if (end - p < 4) return -1;
        int v = 0;
        for (int i = 0; i < 4; ++i) {
            const int h = hex(p[i]);
            if (h < 0) return -1;
            v = v * 16 + h;
        }
        p += 4;
        return v;
    }
    void putUtf8(uint32_t c) {
        std::string& out = escaped;
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    // Length of the well-formed UTF-8 sequence at p (a lead byte of 0x80 or more), or 0.
    size_t utf8Length() const {
        const auto b = [&](ptrdiff_t i) { return static_cast<unsigned char>(p[i]); };
        const auto in = [&](ptrdiff_t i, unsigned lo, unsigned hi) {
            return i < end - p && b(i) >= lo && b(i) <= hi;
        };
        const unsigned c = b(0);
        if (c >= 0xC2 && c <= 0xDF) return in(1, 0x80, 0xBF) ? 2 : 0;
        if (c >= 0xE0 && c <= 0xEF) {
            const unsigned lo = c == 0xE0 ? 0xA0 : 0x80, hi = c == 0xED ? 0x9F : 0xBF;
            return in(1, lo, hi) && in(2, 0x80, 0xBF) ? 3 : 0;
        }
        if (c >= 0xF0 && c <= 0xF4) {
            const unsigned lo = c == 0xF0 ? 0x90 : 0x80, hi = c == 0xF4 ? 0x8F : 0xBF;
            return in(1, lo, hi) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF) ? 4 : 0;
        }
        return 0;
    }

    // Past the plain bytes at p, up to the first one string() has to look at: a quote, a
    // backslash, a control byte or a byte of 0x80 or more.
    void skipPlain() {
#ifdef __SSE2__
        // 16 at a time (bytes of 0x80 or more are negative as signed).
        while (end - p >= 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const __m128i stop = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')),
                                                           _mm_cmpeq_epi8(v, _mm_set1_epi8('\\'))),
                                              _mm_cmplt_epi8(v, _mm_set1_epi8(0x20)));
            const auto at = static_cast<unsigned>(_mm_movemask_epi8(stop));
            if (at != 0) {
                p += std::countr_zero(at);
                return;
            }
            p += 16;
        }
#endif
        while (p != end && *p != '"' && *p != '\\' && static_cast<unsigned char>(*p) >= 0x20 &&
               static_cast<unsigned char>(*p) < 0x80)
            ++p;
    }

    // A unicode escape's code point after its `\u`, a surrogate pair joined; -1 when it is not
    // one.
    int unicodeEscape() {
        int cp = hex4();
        if (cp < 0 || (cp >= 0xDC00 && cp <= 0xDFFF)) return -1;
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (end - p < 2 || p[0] != '\\' || p[1] != 'u') return -1;
            p += 2;
            const int low = hex4();
            if (low < 0xDC00 || low > 0xDFFF) return -1;
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        }
        return cp;
    }

    // The escape after a backslash, unescaped into `escaped`; false when it is not one.
    bool escape() {
        if (p == end) return false;
        char c = 0;
        switch (*p++) {
            case '"':
                c = '"';
                break;
            case '\\':
                c = '\\';
                break;
            case '/':
                c = '/';
                break;
            case 'b':
                c = '\b';
                break;
            case 'f':
                c = '\f';
                break;
            case 'n':
                c = '\n';
                break;
            case 'r':
                c = '\r';
                break;
            case 't':
                c = '\t';
                break;
            case 'u': {
                const int cp = unicodeEscape();
                if (cp < 0) return false;
                putUtf8(static_cast<uint32_t>(cp));
                return true;
            }
            default:
                return false;
        }
        escaped += c;
        return true;
    }

    // The rest of a string after its opening quote: its offset in chars_, or kBad. chars_
    // starts as the text, so a string without escapes is where it was in the file; one with
    // escapes is written out after it.
    uint32_t string(uint32_t& len) {
        std::string& out = escaped;
        const char* start = p;
        size_t off = kBad;  // in the copy until the first escape
        for (;;) {
            const char* run = p;
            skipPlain();
            if (p == end) return kBad;
            const auto c = static_cast<unsigned char>(*p);
            if (c >= 0x80) {
                const size_t n = utf8Length();
                if (n == 0) return kBad;
                p += n;
                if (off != kBad) out.append(run, p);
                continue;
            }
            if (off != kBad) out.append(run, p);
            if (c == '"') {
                ++p;
                break;
            }
            if (c < 0x20) return kBad;
            if (off == kBad) {
                off = out.size();
                out.append(start, p);
            }
            ++p;
            if (!escape()) return kBad;
        }
        if (off == kBad) {
            len = static_cast<uint32_t>(p - 1 - start);
            return static_cast<uint32_t>(start - base);
        }
        const auto size = static_cast<size_t>(end - base);
        if (size + out.size() >= kBad) return kBad;
        len = static_cast<uint32_t>(out.size() - off);
        return static_cast<uint32_t>(size + off);
    }
};

std::shared_ptr<const JsonTree> JsonTree::parse(std::string_view text, std::string& error) {
    if (auto tree = parseWithOwnReader(text)) return tree;
    return parseWithLibrary(text, error);
}

std::shared_ptr<const JsonTree> JsonTree::parseOwned(std::string&& text, std::string& error) {
    auto tree = std::make_shared<JsonTree>();
    tree->chars_ = std::move(text);
    if (tree->readOwn()) return tree;
    text = std::move(tree->chars_);  // as it was: the reader adds to it only when it succeeds
    return parseWithLibrary(text, error);
}

std::shared_ptr<const JsonTree> JsonTree::parseWithOwnReader(std::string_view text) {
    auto tree = std::make_shared<JsonTree>();
    tree->chars_.assign(text);
    return tree->readOwn() ? tree : nullptr;
}

bool JsonTree::readOwn() {
    const size_t size = chars_.size();
    if (size >= UINT32_MAX / 2) return false;  // offsets into the arrays are 32 bits
    nodes_.reserve(size / 10 + 16);
    links_.reserve(size / 10 + 16);
    return JsonTreeReader(*this).read();
}

std::shared_ptr<const JsonTree> JsonTree::parseWithLibrary(std::string_view text,
                                                           std::string& error) {
    auto tree = std::make_shared<JsonTree>();
    tree->nodes_.reserve(text.size() / 10 + 16);
    tree->links_.reserve(text.size() / 10 + 16);
    tree->chars_.reserve(text.size() / 3 + 16);
    JsonTreeBuilder b(*tree);
    bool ok = false;
    try {
        ok = nlohmann::json::sax_parse(text.begin(), text.end(), &b);
    } catch (const std::exception& e) {
        b.error = std::string("malformed JSON: ") + e.what();
    }
    if (!ok || tree->nodes_.empty()) {
        error = b.error.empty() ? "malformed JSON" : b.error;
        return nullptr;
    }
    return tree;
}

bool JsonValue::boolean() const {
    return type() == Type::boolean && tree_->nodes_[node_].b;
}

bool JsonValue::integer(int64_t& out) const {
    if (type() == Type::integer) {
        out = tree_->nodes_[node_].i;
        return true;
    }
    if (type() == Type::unsignedInteger &&
        tree_->nodes_[node_].u <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
        out = static_cast<int64_t>(tree_->nodes_[node_].u);
        return true;
    }
    return false;
}

double JsonValue::number() const {
    switch (type()) {
        case Type::integer:
            return static_cast<double>(tree_->nodes_[node_].i);
        case Type::unsignedInteger:
            return static_cast<double>(tree_->nodes_[node_].u);
        case Type::real:
            return tree_->nodes_[node_].d;
        default:
            return 0;
    }
}

JsonValue JsonValue::find(std::string_view k) const {
    if (type() != Type::object) return {};
    const JsonTree::Node& self = tree_->nodes_[node_];
    for (uint32_t i = 0; i < self.count; ++i) {
        const uint32_t child = tree_->links_[self.first + i];
        const JsonTree::Node& n = tree_->nodes_[child];
        if (std::string_view(tree_->chars_.data() + n.keyOff, n.keyLen) == k)
            return JsonValue(tree_, child);
    }
    return {};
}

std::string JsonValue::dump() const {
    return toJson().dump();
}

nlohmann::json JsonValue::toJson() const {
    switch (type()) {
        case Type::missing:
        case Type::null:
            return nullptr;
        case Type::boolean:
            return boolean();
        case Type::integer:
            return tree_->nodes_[node_].i;
        case Type::unsignedInteger:
            return tree_->nodes_[node_].u;
        case Type::real:
            return tree_->nodes_[node_].d;
        case Type::string:
            return std::string(text());
        case Type::array: {
            nlohmann::json a = nlohmann::json::array();
            for (size_t i = 0; i < size(); ++i) a.push_back((*this)[i].toJson());
            return a;
        }
        case Type::object: {
            nlohmann::json o = nlohmann::json::object();
            for (size_t i = 0; i < size(); ++i) o[std::string(key(i))] = (*this)[i].toJson();
            return o;
        }
    }
    return nullptr;
}

}  // namespace hp
