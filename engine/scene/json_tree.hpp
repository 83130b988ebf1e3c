#pragma once
// A read-only JSON tree in a few flat arrays: what scene files are parsed into. Read by a
// strict reader of its own (the JSON library's event parser when that one gives up), it costs
// a fraction of a node-per-allocation document to make and to free, which is most of a large
// scene's load time. Object members keep file order.
#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace hp {

class JsonTree;

// A value inside a JsonTree (a cheap handle; the tree must outlive it). A default-made or
// not-found value is "missing": false in a condition, and every accessor gives an empty answer.
class JsonValue {
  public:
    enum class Type : uint8_t {
        missing,
        null,
        boolean,
        integer,
        unsignedInteger,
        real,
        string,
        array,
        object
    };

    JsonValue() = default;
    Type type() const;
    explicit operator bool() const { return tree_ != nullptr; }
    bool isNull() const { return type() == Type::null; }
    bool isBool() const { return type() == Type::boolean; }
    bool isInteger() const { return type() == Type::integer || type() == Type::unsignedInteger; }
    bool isNumber() const { return isInteger() || type() == Type::real; }
    bool isString() const { return type() == Type::string; }
    bool isArray() const { return type() == Type::array; }
    bool isObject() const { return type() == Type::object; }

    bool boolean() const;
    // Integers as written; false when not an integer or out of int64 range.
    bool integer(int64_t& out) const;
    double number() const;  // any number; 0 otherwise
    std::string_view text() const;

    // Elements of an array, members of an object (in file order).
    size_t size() const;
    JsonValue operator[](size_t i) const;
    std::string_view key(size_t i) const;        // member i's key
    JsonValue find(std::string_view key) const;  // first member with that key, or missing

    // Compact JSON text of this value.
    std::string dump() const;
    // The same value as a library document, for code that wants its conveniences.
    nlohmann::json toJson() const;

  private:
    friend class JsonTree;
    JsonValue(const JsonTree* t, uint32_t n) : tree_(t), node_(n) {}
    const JsonTree* tree_ = nullptr;
    uint32_t node_ = 0;
};

class JsonTree {
  public:
    // Containers nested deeper than this are refused: whatever reads the tree may recurse.
    static constexpr size_t kMaxDepth = 512;
    // Parses a whole text; on malformed input returns null and sets `error` (with the byte
    // offset the parser stopped at).
    static std::shared_ptr<const JsonTree> parse(std::string_view text, std::string& error);
    // parse's two halves. Its own reader takes strict JSON and gives up (null) on anything
    // else, and on the rare valid text it leaves to the library: a byte order mark, an integer
    // beyond 64 bits, a real too small for a double. The library's parser is the reference
    // both are held to.
    static std::shared_ptr<const JsonTree> parseWithOwnReader(std::string_view text);
    static std::shared_ptr<const JsonTree> parseWithLibrary(std::string_view text,
                                                            std::string& error);
    // parse, the tree keeping `text` itself instead of a copy (what is left in it is
    // unspecified).
    static std::shared_ptr<const JsonTree> parseOwned(std::string&& text, std::string& error);
    JsonValue root() const { return nodes_.empty() ? JsonValue() : JsonValue(this, 0); }

  private:
    friend class JsonValue;
    friend struct JsonTreeAssembly;
    friend struct JsonTreeBuilder;
    friend struct JsonTreeReader;
    bool readOwn();  // the own reader over the text in chars_
    struct Node {
        JsonValue::Type type = JsonValue::Type::null;
        uint32_t count = 0;  // children of an array or object
        uint32_t first = 0;  // containers: first child in links_; strings: offset in chars_
        uint32_t keyOff = 0, keyLen = 0;  // member key in chars_
        union {
            bool b;
            int64_t i;
            uint64_t u;
            double d;
            uint32_t len;  // strings
        };
        Node() : i(0) {}
    };
    std::vector<Node> nodes_;
    std::vector<uint32_t> links_;  // children of each container, contiguous
    std::string chars_;  // the text itself (strings and keys as written), then unescaped ones
};

// The accessors the scene reader calls per value, inline: they are most of its time otherwise.
inline JsonValue::Type JsonValue::type() const {
    return tree_ ? tree_->nodes_[node_].type : Type::missing;
}

inline size_t JsonValue::size() const {
    const Type t = type();
    return t == Type::array || t == Type::object ? tree_->nodes_[node_].count : 0;
}

inline JsonValue JsonValue::operator[](size_t i) const {
    if (i >= size()) return {};
    return JsonValue(tree_, tree_->links_[tree_->nodes_[node_].first + i]);
}

inline std::string_view JsonValue::key(size_t i) const {
    if (type() != Type::object || i >= size()) return {};
    const auto& n = tree_->nodes_[tree_->links_[tree_->nodes_[node_].first + i]];
    return std::string_view(tree_->chars_.data() + n.keyOff, n.keyLen);
}

inline std::string_view JsonValue::text() const {
    if (type() != Type::string) return {};
    const auto& n = tree_->nodes_[node_];
    return std::string_view(tree_->chars_.data() + n.first, n.len);
}

}  // namespace hp
