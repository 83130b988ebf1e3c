#include "engine/scene/json_tree.hpp"

#include <fmt/format.h>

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

std::shared_ptr<const JsonTree> JsonTree::parse(std::string_view text, std::string& error) {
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
