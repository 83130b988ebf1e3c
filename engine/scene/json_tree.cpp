#include "engine/scene/json_tree.hpp"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

namespace hp {

using Type = JsonValue::Type;

// Turns parser events into the flat arrays. Children are gathered on a scratch stack while
// their container is open and copied to links_ in one piece when it closes.
struct JsonTreeBuilder : nlohmann::json_sax<nlohmann::json> {
    explicit JsonTreeBuilder(JsonTree& tree) : t(tree) {}

    JsonTree& t;
    std::vector<uint32_t> open;     // containers not yet closed
    std::vector<size_t> starts;     // where each open container's children begin in scratch
    std::vector<uint32_t> scratch;  // children of the open containers
    bool haveKey = false;
    uint32_t keyOff = 0, keyLen = 0;
    std::string error;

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
    uint32_t store(const std::string& s) {
        const auto off = static_cast<uint32_t>(t.chars_.size());
        t.chars_ += s;
        return off;
    }
    bool close() {
        const uint32_t index = open.back();
        const size_t start = starts.back();
        open.pop_back();
        starts.pop_back();
        JsonTree::Node& n = t.nodes_[index];
        n.first = static_cast<uint32_t>(t.links_.size());
        n.count = static_cast<uint32_t>(scratch.size() - start);
        t.links_.insert(t.links_.end(), scratch.begin() + static_cast<long>(start), scratch.end());
        scratch.resize(start);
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
    bool start_object(size_t) override { return openContainer(Type::object); }
    bool end_object() override { return close(); }
    bool start_array(size_t) override { return openContainer(Type::array); }
    bool end_array() override { return close(); }
    bool parse_error(size_t position, const std::string&,
                     const nlohmann::detail::exception& ex) override {
        std::string what = ex.what();
        if (auto p = what.find("] "); p != std::string::npos) what = what.substr(p + 2);
        error = fmt::format("malformed JSON at byte {}: {}", position, what);
        return false;
    }

  private:
    bool openContainer(Type type) {
        if (open.size() >= JsonTree::kMaxDepth) {
            error = fmt::format("JSON nested deeper than {} levels", JsonTree::kMaxDepth);
            return false;
        }
        const auto index = static_cast<uint32_t>(t.nodes_.size());
        add(type);
        open.push_back(index);
        starts.push_back(scratch.size());
        return true;
    }
};

// The scene reader's own pass over the text: strict JSON straight into the flat arrays, no
// per-value allocations. It takes exactly what the library takes, or less: on anything it does
// not take (a syntax error, a number out of range, nesting too deep) it gives up and the
// library's parser reads the text again, so every verdict and message stays the library's.
struct JsonTreeReader {
    explicit JsonTreeReader(JsonTree& tree, std::string_view text)
        : t(tree), p(text.data()), end(text.data() + text.size()) {}

    JsonTree& t;
    const char* p;
    const char* end;
    std::vector<uint32_t> open;     // containers not yet closed
    std::vector<size_t> starts;     // where each open container's children begin in scratch
    std::vector<uint32_t> scratch;  // children of the open containers

    bool read() {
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
                close();
            } else {
                return false;
            }
        }
        skipSpace();
        return p == end;
    }

  private:
    uint32_t keyOff = 0, keyLen = 0;
    bool haveKey = false;
    bool firstPending = false;  // a container just opened, its first value not read yet

    void skipSpace() {
        while (p != end && (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t')) ++p;
    }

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

    void close() {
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
                const auto index = static_cast<uint32_t>(t.nodes_.size());
                add(object ? Type::object : Type::array);
                open.push_back(index);
                starts.push_back(scratch.size());
                skipSpace();
                if (p != end && *p == (object ? '}' : ']')) {
                    ++p;
                    close();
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

    static bool digit(char c) { return c >= '0' && c <= '9'; }

    // The library's number grammar; integers that do not fit and reals that under- or
    // overflow are left to it (it turns big integers into reals).
    bool number() {
        const char* s = p;
        if (p != end && *p == '-') ++p;
        if (p == end) return false;
        if (*p == '0') {
            ++p;
        } else if (digit(*p)) {
            while (p != end && digit(*p)) ++p;
        } else {
            return false;
        }
        bool real = false;
        if (p != end && *p == '.') {
            ++p;
            if (p == end || !digit(*p)) return false;
            while (p != end && digit(*p)) ++p;
            real = true;
        }
        if (p != end && (*p == 'e' || *p == 'E')) {
            ++p;
            if (p != end && (*p == '+' || *p == '-')) ++p;
            if (p == end || !digit(*p)) return false;
            while (p != end && digit(*p)) ++p;
            real = true;
        }
        if (real) {
            double d = 0;
            auto [q, ec] = std::from_chars(s, p, d);
            if (ec != std::errc() || q != p || !std::isfinite(d)) return false;
            add(Type::real).d = d;
        } else if (*s == '-') {
            int64_t i = 0;
            auto [q, ec] = std::from_chars(s, p, i);
            if (ec != std::errc() || q != p) return false;
            add(Type::integer).i = i;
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
        std::string& out = t.chars_;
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

    // The rest of a string after its opening quote, into chars_: its offset there, or kBad.
    uint32_t string(uint32_t& len) {
        std::string& out = t.chars_;
        const size_t off = out.size();
        for (;;) {
            const char* run = p;
            while (p != end && *p != '"' && *p != '\\' && static_cast<unsigned char>(*p) >= 0x20 &&
                   static_cast<unsigned char>(*p) < 0x80)
                ++p;
            out.append(run, p);
            if (p == end) return kBad;
            const auto c = static_cast<unsigned char>(*p);
            if (c == '"') {
                ++p;
                break;
            }
            if (c < 0x20) return kBad;
            if (c >= 0x80) {
                const size_t n = utf8Length();
                if (n == 0) return kBad;
                out.append(p, n);
                p += n;
                continue;
            }
            // An escape.
            ++p;
            if (p == end) return kBad;
            switch (*p++) {
                case '"':
                    out += '"';
                    break;
                case '\\':
                    out += '\\';
                    break;
                case '/':
                    out += '/';
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'u': {
                    int cp = hex4();
                    if (cp < 0 || (cp >= 0xDC00 && cp <= 0xDFFF)) return kBad;
                    if (cp >= 0xD800 && cp <= 0xDBFF) {
                        if (end - p < 2 || p[0] != '\\' || p[1] != 'u') return kBad;
                        p += 2;
                        const int low = hex4();
                        if (low < 0xDC00 || low > 0xDFFF) return kBad;
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    }
                    putUtf8(static_cast<uint32_t>(cp));
                    break;
                }
                default:
                    return kBad;
            }
        }
        if (out.size() >= kBad) return kBad;
        len = static_cast<uint32_t>(out.size() - off);
        return static_cast<uint32_t>(off);
    }
};

std::shared_ptr<const JsonTree> JsonTree::parse(std::string_view text, std::string& error) {
    // Offsets into the arrays are 32 bits.
    if (text.size() < UINT32_MAX / 2) {
        auto tree = std::make_shared<JsonTree>();
        tree->nodes_.reserve(text.size() / 10 + 16);
        tree->links_.reserve(text.size() / 10 + 16);
        tree->chars_.reserve(text.size() / 3 + 16);
        if (JsonTreeReader(*tree, text).read()) return tree;
    }
    return parseWithLibrary(text, error);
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

Type JsonValue::type() const {
    return tree_ ? tree_->nodes_[node_].type : Type::missing;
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

std::string_view JsonValue::text() const {
    if (type() != Type::string) return {};
    const auto& n = tree_->nodes_[node_];
    return std::string_view(tree_->chars_).substr(n.first, n.len);
}

size_t JsonValue::size() const {
    Type t = type();
    return t == Type::array || t == Type::object ? tree_->nodes_[node_].count : 0;
}

JsonValue JsonValue::operator[](size_t i) const {
    if (i >= size()) return {};
    return JsonValue(tree_, tree_->links_[tree_->nodes_[node_].first + i]);
}

std::string_view JsonValue::key(size_t i) const {
    if (type() != Type::object || i >= size()) return {};
    const auto& n = tree_->nodes_[tree_->links_[tree_->nodes_[node_].first + i]];
    return std::string_view(tree_->chars_).substr(n.keyOff, n.keyLen);
}

JsonValue JsonValue::find(std::string_view k) const {
    if (type() != Type::object) return {};
    for (size_t i = 0, n = size(); i < n; ++i)
        if (key(i) == k) return (*this)[i];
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
