// Scene file reader: JSON → SceneDocument, with every problem located by file, object path
// and field. Values are read by the registered field's type, so "@x" in a text field stays text.
#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <unordered_set>

#include "engine/reflect/registry.hpp"
#include "engine/scene/scene_document.hpp"

namespace hp {
namespace {

using Type = JsonValue::Type;

// What a JSON value is, for "expected X, found Y".
std::string found(const JsonValue& j) {
    auto shortDump = [&] {
        std::string s = j.dump();
        return s.size() > 40 ? s.substr(0, 37) + "..." : s;
    };
    switch (j.type()) {
        case Type::missing:
            return "nothing";
        case Type::null:
            return "null";
        case Type::boolean:
            return j.boolean() ? "true" : "false";
        case Type::string:
            return "text " + shortDump();
        case Type::integer:
        case Type::unsignedInteger:
            return "integer " + shortDump();
        case Type::real:
            return "number " + shortDump();
        case Type::array:
            return fmt::format("an array of {}", j.size());
        case Type::object:
            return "an object";
    }
    return "?";
}

bool isObjectKey(std::string_view k) {
    static constexpr std::string_view keys[] = {"id",         "name",     "active",   "tag",
                                                "layer",      "position", "rotation", "scale",
                                                "components", "children"};
    return std::find(std::begin(keys), std::end(keys), k) != std::end(keys);
}

const TypeDesc& boolType() {
    static const TypeDesc t{ValueKind::boolean};
    return t;
}

bool needsResolving(const TypeDesc& t) {
    if (t.kind == ValueKind::ref || t.kind == ValueKind::call) return true;
    return t.kind == ValueKind::list && t.element && needsResolving(*t.element);
}

// A field's name in problems, put together only when there is one: "Type.field", then "[i]"
// for a list element and ".arg" for a call's argument.
struct Label {
    std::string_view type;  // with `name`: "Type.name"
    std::string_view name;
    const Label* parent = nullptr;
    long index = -1;
    std::string str() const {
        std::string s = parent ? parent->str() : std::string(type);
        if (index >= 0) s += fmt::format("[{}]", index);
        if (!name.empty()) {
            if (!s.empty()) s += ".";
            s += name;
        }
        return s;
    }
};

class Parser {
  public:
    explicit Parser(SceneDocument& d) : doc_(d) {}

    void run(JsonValue root);

  private:
    void problem(std::string path, std::string field, std::string message) {
        doc_.problems.push_back({doc_.file, std::move(path), std::move(field), std::move(message)});
    }
    void problem(const std::string& path, const Label& field, std::string message) {
        problem(path, field.str(), std::move(message));
    }

    void checkKeys(JsonValue object, const std::string& path);
    void readAssets(JsonValue j);
    void readObjects(JsonValue list, int parent, const std::string& parentPath);
    void readObject(JsonValue j, int parent, const std::string& parentPath, size_t sibling);
    void readComponents(JsonValue list, DocObject& o);
    static bool readVec3(JsonValue j, Vec3& out);
    static bool readQuat(JsonValue j, Quat& out, std::string& why);

    // Pass 2, once every id and component type is known.
    void readFields(JsonValue entry, const ClassInfo& cls, const std::string& path,
                    std::vector<DocField>& out, bool isComponent);
    bool readValue(JsonValue j, const TypeDesc& t, const std::string& path, const Label& field,
                   DocValue& out);
    bool readRef(std::string_view s, const TypeDesc& t, const std::string& path, const Label& field,
                 DocRef& out);
    bool readCall(JsonValue j, const std::string& path, const Label& field, DocValue& out);
    void checkAccepts(const ClassInfo& target, const TypeDesc& t, const std::string& path,
                      const Label& field, std::string_view what);
    int firstComponent(const DocObject& o, const ClassInfo& type) const;
    const DocObject* objectById(std::string_view id) const;
    const std::vector<const FieldInfo*>& fieldsOf(const ClassInfo& cls);

    SceneDocument& doc_;
    std::unordered_map<const ClassInfo*, std::vector<const FieldInfo*>> fields_;
};

void Parser::run(JsonValue root) {
    if (!root.isObject()) {
        problem("", "",
                "a scene file is a JSON object {\"name\", \"assets\", \"objects\"}, found " +
                    found(root));
        return;
    }
    checkKeys(root, "");
    for (size_t i = 0; i < root.size(); ++i) {
        std::string_view key = root.key(i);
        if (key != "name" && key != "assets" && key != "objects")
            problem("", std::string(key),
                    fmt::format("unknown key '{}' (a scene has name, assets, objects)", key));
    }
    JsonValue name = root.find("name");
    if (!name)
        problem("", "name", "missing scene name");
    else if (!name.isString())
        problem("", "name", "expected text, found " + found(name));
    else
        doc_.name = std::string(name.text());

    if (JsonValue a = root.find("assets")) readAssets(a);

    JsonValue objects = root.find("objects");
    if (!objects)
        problem("", "objects", "missing object list");
    else if (!objects.isArray())
        problem("", "objects", "expected an array, found " + found(objects));
    else
        readObjects(objects, -1, "");

    for (auto& a : doc_.assets)
        if (a.cls) readFields(a.raw, *a.cls, "$" + a.name, a.fields, false);
    for (auto& o : doc_.objects)
        for (auto& c : o.components)
            if (c.cls) readFields(c.raw, *c.cls, o.path, c.fields, true);
}

// The JSON library would keep the last of two equal keys without a word; a scene says so.
void Parser::checkKeys(JsonValue object, const std::string& path) {
    const size_t n = object.size();
    if (n < 2) return;
    if (n <= 16) {
        for (size_t i = 1; i < n; ++i)
            for (size_t k = 0; k < i; ++k)
                if (object.key(i) == object.key(k)) {
                    problem(path, std::string(object.key(i)),
                            fmt::format("duplicate key '{}'", object.key(i)));
                    break;
                }
        return;
    }
    std::unordered_set<std::string_view> seen;
    for (size_t i = 0; i < n; ++i)
        if (!seen.insert(object.key(i)).second)
            problem(path, std::string(object.key(i)),
                    fmt::format("duplicate key '{}'", object.key(i)));
}

void Parser::readAssets(JsonValue j) {
    if (!j.isObject()) {
        problem("", "assets", "expected an object of named assets, found " + found(j));
        return;
    }
    checkKeys(j, "");
    for (size_t i = 0; i < j.size(); ++i) {
        const std::string name(j.key(i));
        JsonValue entry = j[i];
        const std::string path = "$" + name;
        if (!entry.isObject()) {
            problem(path, "", "an asset is an object {\"type\": ...}, found " + found(entry));
            continue;
        }
        checkKeys(entry, path);
        JsonValue type = entry.find("type");
        if (!type.isString()) {
            problem(path, "type",
                    type ? "expected text, found " + found(type) : "missing asset type");
            continue;
        }
        DocAsset a;
        a.name = name;
        a.type = std::string(type.text());
        a.raw = entry;
        a.cls = Registry::global().find(a.type);
        if (!a.cls) {
            problem(path, "type", fmt::format("unknown asset type '{}'", a.type));
        } else if (!a.cls->isAsset()) {
            problem(path, "type", fmt::format("'{}' is a component, not an asset", a.type));
            a.cls = nullptr;
        }
        if (doc_.assetIds.emplace(name, static_cast<int>(doc_.assets.size())).second)
            doc_.assets.push_back(std::move(a));
    }
}

void Parser::readObjects(JsonValue list, int parent, const std::string& parentPath) {
    for (size_t i = 0; i < list.size(); ++i) readObject(list[i], parent, parentPath, i);
}

void Parser::readObject(JsonValue j, int parent, const std::string& parentPath, size_t sibling) {
    auto unnamed = [&] { return fmt::format("{}/[{}]", parentPath, sibling); };
    if (!j.isObject()) {
        problem(unnamed(), "", "an object entry is a JSON object, found " + found(j));
        return;
    }
    DocObject o;
    o.raw = j;
    o.parent = parent;
    JsonValue name = j.find("name");
    if (!name.isString()) {
        problem(unnamed(), "name", name ? "expected text, found " + found(name) : "missing name");
        o.path = unnamed();
    } else {
        o.name = std::string(name.text());
        o.path.reserve(parentPath.size() + 1 + o.name.size());
        o.path += parentPath;
        o.path += '/';
        o.path += o.name;
    }
    checkKeys(j, o.path);
    for (size_t i = 0; i < j.size(); ++i)
        if (!isObjectKey(j.key(i)))
            problem(o.path, std::string(j.key(i)), fmt::format("unknown key '{}'", j.key(i)));

    if (JsonValue id = j.find("id")) {
        if (!id.isString() || id.text().empty()) {
            problem(o.path, "id", "expected a non-empty text, found " + found(id));
        } else {
            o.id = std::string(id.text());
            auto [it, fresh] = doc_.ids.emplace(o.id, static_cast<int>(doc_.objects.size()));
            if (!fresh)
                problem(o.path, "id",
                        fmt::format("duplicate id '{}' (also on {})", o.id,
                                    doc_.objects[static_cast<size_t>(it->second)].path));
        }
    }
    if (JsonValue a = j.find("active")) {
        if (a.isBool())
            o.active = a.boolean();
        else
            problem(o.path, "active", "expected bool, found " + found(a));
    }
    if (JsonValue t = j.find("tag")) {
        if (t.isString())
            o.tag = std::string(t.text());
        else
            problem(o.path, "tag", "expected text, found " + found(t));
    }
    if (JsonValue l = j.find("layer")) {
        int64_t v = -1;
        if (l.integer(v) && v >= 0 && v <= 31)
            o.layer = static_cast<int>(v);
        else
            problem(o.path, "layer", "expected a layer number 0..31, found " + found(l));
    }
    if (JsonValue p = j.find("position"); p && !readVec3(p, o.position))
        problem(o.path, "position", "expected vec3 [x, y, z], found " + found(p));
    if (JsonValue sc = j.find("scale"); sc && !readVec3(sc, o.scale))
        problem(o.path, "scale", "expected vec3 [x, y, z], found " + found(sc));
    if (JsonValue r = j.find("rotation")) {
        std::string why;
        if (!readQuat(r, o.rotation, why)) problem(o.path, "rotation", why);
        // A unit quaternion is kept bit for bit, so writing the scene again gives the same text.
        else if (std::abs(glm::length(o.rotation) - 1.f) > 1e-5f)
            o.rotation = glm::normalize(o.rotation);
    }
    if (JsonValue c = j.find("components")) {
        if (c.isArray())
            readComponents(c, o);
        else
            problem(o.path, "components", "expected an array, found " + found(c));
    }

    const int index = static_cast<int>(doc_.objects.size());
    const std::string path = o.path;
    doc_.objects.push_back(std::move(o));
    if (parent < 0)
        doc_.roots.push_back(index);
    else
        doc_.objects[static_cast<size_t>(parent)].children.push_back(index);

    if (JsonValue ch = j.find("children")) {
        if (ch.isArray())
            readObjects(ch, index, path);
        else
            problem(path, "children", "expected an array, found " + found(ch));
    }
}

void Parser::readComponents(JsonValue list, DocObject& o) {
    o.components.reserve(list.size());
    for (size_t k = 0; k < list.size(); ++k) {
        JsonValue entry = list[k];
        auto where = [k] { return fmt::format("components[{}]", k); };
        if (!entry.isObject()) {
            problem(o.path, where(),
                    "a component is an object {\"type\": ...}, found " + found(entry));
            continue;
        }
        checkKeys(entry, o.path);
        DocComponent c;
        c.raw = entry;
        JsonValue type = entry.find("type");
        if (!type.isString()) {
            problem(
                o.path, where(),
                type ? "expected a type name, found " + found(type) : "component without a type");
        } else {
            c.type = std::string(type.text());
            c.cls = Registry::global().find(c.type);
            if (!c.cls) {
                problem(o.path, where(), fmt::format("unknown component type '{}'", c.type));
            } else if (!c.cls->isComponent()) {
                problem(o.path, where(),
                        fmt::format("'{}' is an asset type, not a component", c.type));
                c.cls = nullptr;
            }
        }
        if (JsonValue e = entry.find("enabled")) {
            if (e.isBool())
                c.enabled = e.boolean();
            else
                problem(o.path, (c.type.empty() ? where() : c.type) + ".enabled",
                        "expected bool, found " + found(e));
        }
        // An entry with a bad type still counts, so component indexes stay as in the file.
        o.components.push_back(std::move(c));
    }
}

bool Parser::readVec3(JsonValue j, Vec3& out) {
    if (!j.isArray() || j.size() != 3) return false;
    for (size_t i = 0; i < 3; ++i) {
        JsonValue n = j[i];
        if (!n.isNumber()) return false;
        const float f = static_cast<float>(n.number());
        if (!std::isfinite(f)) return false;
        out[static_cast<int>(i)] = f;
    }
    return true;
}

bool Parser::readQuat(JsonValue j, Quat& out, std::string& why) {
    float v[4] = {0, 0, 0, 0};
    bool ok = j.isArray() && (j.size() == 3 || j.size() == 4);
    for (size_t i = 0; ok && i < j.size(); ++i) {
        ok = j[i].isNumber();
        v[i] = static_cast<float>(j[i].number());
        ok = ok && std::isfinite(v[i]);
    }
    if (!ok) {
        why = "expected quat [x, y, z, w] or Euler degrees [x, y, z], found " + found(j);
        return false;
    }
    if (j.size() == 3) {
        out = quatFromEuler(Vec3(v[0], v[1], v[2]));
        return true;
    }
    out.x = v[0];
    out.y = v[1];
    out.z = v[2];
    out.w = v[3];
    if (glm::length(out) < 1e-6f) {
        why = "a quaternion of length 0 is no rotation";
        return false;
    }
    return true;
}

const std::vector<const FieldInfo*>& Parser::fieldsOf(const ClassInfo& cls) {
    auto it = fields_.find(&cls);
    if (it == fields_.end()) it = fields_.emplace(&cls, cls.fields()).first;
    return it->second;
}

void Parser::readFields(JsonValue entry, const ClassInfo& cls, const std::string& path,
                        std::vector<DocField>& out, bool isComponent) {
    const auto& fields = fieldsOf(cls);
    auto orderOf = [&](const FieldInfo* f) {
        return std::find(fields.begin(), fields.end(), f) - fields.begin();
    };
    out.reserve(entry.size());
    for (size_t i = 0; i < entry.size(); ++i) {
        const std::string_view key = entry.key(i);
        if (key == "type" || (isComponent && key == "enabled")) continue;
        const Label label{cls.name(), key};
        auto f = std::find_if(fields.begin(), fields.end(),
                              [&](const FieldInfo* fi) { return fi->name == key; });
        if (f == fields.end()) {
            problem(path, label, fmt::format("unknown field '{}' on {}", key, cls.name()));
            continue;
        }
        DocField df;
        df.info = *f;
        df.raw = entry[i];
        if (readValue(df.raw, df.info->type, path, label, df.value)) out.push_back(std::move(df));
    }
    // Set in registry order: the class decides which field goes first, not the file.
    auto byOrder = [&](const DocField& a, const DocField& b) {
        return orderOf(a.info) < orderOf(b.info);
    };
    if (!std::is_sorted(out.begin(), out.end(), byOrder))
        std::stable_sort(out.begin(), out.end(), byOrder);
}

bool Parser::readValue(JsonValue j, const TypeDesc& t, const std::string& path, const Label& field,
                       DocValue& out) {
    auto wrong = [&](std::string_view detail = {}) {
        problem(path, field,
                fmt::format("expected {}, found {}{}", t.describe(), found(j), detail));
        return false;
    };
    switch (t.kind) {
        case ValueKind::none:
            return wrong();
        case ValueKind::boolean:
            if (!j.isBool()) return wrong();
            out.plain = Value(j.boolean());
            return true;
        case ValueKind::integer: {
            if (j.isInteger()) {
                int64_t i = 0;
                if (!j.integer(i) || i < INT32_MIN || i > INT32_MAX)
                    return wrong(" (out of range)");
                out.plain = Value(static_cast<int32_t>(i));
                return true;
            }
            if (!j.isNumber()) return wrong();
            const double d = j.number();
            if (d != std::floor(d)) return wrong(" (not a whole number)");
            if (d < INT32_MIN || d > INT32_MAX) return wrong(" (out of range)");
            out.plain = Value(static_cast<int32_t>(d));
            return true;
        }
        case ValueKind::real: {
            if (!j.isNumber()) return wrong();
            const float f = static_cast<float>(j.number());
            if (!std::isfinite(f)) return wrong(" (out of range)");
            out.plain = Value(f);
            return true;
        }
        case ValueKind::text:
            if (!j.isString()) return wrong();
            out.plain = Value(std::string(j.text()));
            return true;
        case ValueKind::vec3: {
            Vec3 v;
            if (!readVec3(j, v)) return wrong();
            out.plain = Value(v);
            return true;
        }
        case ValueKind::quat: {
            Quat q;
            std::string why;
            if (!readQuat(j, q, why)) {
                problem(path, field, why);
                return false;
            }
            out.plain = Value(q);
            return true;
        }
        case ValueKind::color: {
            float v[4] = {1, 1, 1, 1};
            bool ok = j.isArray() && (j.size() == 3 || j.size() == 4);
            for (size_t i = 0; ok && i < j.size(); ++i) {
                v[i] = static_cast<float>(j[i].number());
                ok = j[i].isNumber() && std::isfinite(v[i]);
            }
            if (!ok) return wrong(" ([r, g, b] or [r, g, b, a])");
            out.plain = Value(Color{v[0], v[1], v[2], v[3]});
            return true;
        }
        case ValueKind::enumeration: {
            const EnumInfo* e = t.enumInfo;
            if (!e) return wrong();
            int n = -1;
            if (j.isString()) {
                n = e->find(j.text());
                if (n < 0) {
                    problem(path, field,
                            fmt::format("unknown {} value '{}' (one of: {})", e->name, j.text(),
                                        fmt::join(e->names, ", ")));
                    return false;
                }
            } else if (j.isInteger()) {
                int64_t i = -1;
                if (!j.integer(i) || i < 0 || i >= static_cast<int64_t>(e->names.size())) {
                    problem(path, field,
                            fmt::format("{} value {} out of range (0..{})", e->name, j.dump(),
                                        e->names.size() - 1));
                    return false;
                }
                n = static_cast<int>(i);
            } else {
                return wrong(" (a name or a number)");
            }
            out.plain = Value(EnumValue{n, e});
            return true;
        }
        case ValueKind::ref:
            out.kind = DocValue::Kind::ref;
            if (j.isNull()) return true;
            if (!j.isString()) return wrong(" ('@id', '@id:Type', '$asset' or null)");
            return readRef(j.text(), t, path, field, out.ref);
        case ValueKind::list: {
            if (!j.isArray() || !t.element) return wrong();
            bool ok = true;
            if (!needsResolving(*t.element)) {
                Value::List items(j.size());
                for (size_t i = 0; i < j.size(); ++i) {
                    DocValue e;
                    const Label at{{}, {}, &field, static_cast<long>(i)};
                    if (readValue(j[i], *t.element, path, at, e))
                        items[i] = std::move(e.plain);
                    else
                        ok = false;
                }
                out.plain = Value(std::move(items));
                return ok;
            }
            out.kind = DocValue::Kind::list;
            out.items.resize(j.size());
            for (size_t i = 0; i < j.size(); ++i) {
                const Label at{{}, {}, &field, static_cast<long>(i)};
                ok = readValue(j[i], *t.element, path, at, out.items[i]) && ok;
            }
            return ok;
        }
        case ValueKind::call:
            return readCall(j, path, field, out);
    }
    return wrong();
}

int Parser::firstComponent(const DocObject& o, const ClassInfo& type) const {
    for (size_t k = 0; k < o.components.size(); ++k)
        if (o.components[k].cls && o.components[k].cls->isA(type)) return static_cast<int>(k);
    return -1;
}

const DocObject* Parser::objectById(std::string_view id) const {
    auto it = doc_.ids.find(std::string(id));
    return it == doc_.ids.end() ? nullptr : &doc_.objects[static_cast<size_t>(it->second)];
}

void Parser::checkAccepts(const ClassInfo& target, const TypeDesc& t, const std::string& path,
                          const Label& field, std::string_view what) {
    auto message = [&] {
        return fmt::format("'{}' is a {}, expected {}", what, target.name(), t.describe());
    };
    if (const ClassInfo* want = Registry::global().find(t.refType)) {
        if (!target.isA(*want))
            problem(path, field,
                    message() + fmt::format(" (a subclass is registered with .inherits<{}>())",
                                            want->name()));
        return;
    }
    if (t.refType == typeid(Object)) return;
    if (t.refType == typeid(Component) && target.isComponent()) return;
    if (t.refType == typeid(Asset) && target.isAsset()) return;
    // A base class only C++ knows: a live instance will tell.
    doc_.pending.push_back({&target, &t, {doc_.file, path, field.str(), message()}});
}

bool Parser::readRef(std::string_view s, const TypeDesc& t, const std::string& path,
                     const Label& field, DocRef& out) {
    auto fail = [&](std::string message) {
        problem(path, field, std::move(message));
        return false;
    };
    if (s.starts_with('$')) {
        if (!t.refIsAsset)
            return fail(fmt::format("expected {}, found asset reference '{}'", t.describe(), s));
        auto it = doc_.assetIds.find(std::string(s.substr(1)));
        if (it == doc_.assetIds.end())
            return fail(
                fmt::format("dangling reference '{}': no asset named '{}'", s, s.substr(1)));
        const DocAsset& a = doc_.assets[static_cast<size_t>(it->second)];
        if (a.cls) checkAccepts(*a.cls, t, path, field, s);
        out.kind = DocRef::Kind::asset;
        out.asset = it->second;
        return true;
    }
    if (!s.starts_with('@'))
        return fail(
            fmt::format("expected {} ('@id', '@id:Type', '$asset' or null), found text \"{}\"",
                        t.describe(), s));
    if (t.refIsAsset)
        return fail(fmt::format("expected {}, found object reference '{}'", t.describe(), s));
    const std::string_view rest = s.substr(1);
    const auto colon = rest.find(':');
    const std::string_view id = rest.substr(0, colon);
    auto it = doc_.ids.find(std::string(id));
    if (it == doc_.ids.end())
        return fail(fmt::format("dangling reference '{}': no object has id '{}'", s, id));
    const DocObject& o = doc_.objects[static_cast<size_t>(it->second)];
    out.object = it->second;
    if (t.refIsGameObject()) {
        if (colon != std::string_view::npos)
            return fail(fmt::format("a GameObject reference is '@{}', found '{}'", id, s));
        out.kind = DocRef::Kind::object;
        return true;
    }
    const ClassInfo* type = nullptr;
    if (colon != std::string_view::npos) {
        const std::string_view typeName = rest.substr(colon + 1);
        type = Registry::global().find(typeName);
        if (!type || !type->isComponent())
            return fail(fmt::format("unknown component type '{}' in '{}'", typeName, s));
    } else {
        // "@id" on a component field: the first component of the field's own class.
        type = Registry::global().find(t.refType);
        if (!type)
            return fail(fmt::format("name the component: '@{}:Type' for {}", id, t.describe()));
    }
    const int k = firstComponent(o, *type);
    if (k < 0) return fail(fmt::format("no {} component on {} ('{}')", type->name(), o.path, s));
    checkAccepts(*o.components[static_cast<size_t>(k)].cls, t, path, field, s);
    out.kind = DocRef::Kind::component;
    out.component = k;
    return true;
}

bool Parser::readCall(JsonValue j, const std::string& path, const Label& field, DocValue& out) {
    if (!j.isObject()) {
        problem(path, field,
                "expected call {\"target\": \"@id\", \"op\": \"Name\"}, found " + found(j));
        return false;
    }
    bool shapeOk = true;
    for (size_t i = 0; i < j.size(); ++i) {
        const std::string_view key = j.key(i);
        if (key != "target" && key != "op" && key != "arg") {
            problem(path, field, fmt::format("unknown key '{}' in a call", key));
            shapeOk = false;
        }
    }
    const Label argLabel{{}, "arg", &field};
    JsonValue target = j.find("target");
    JsonValue op = j.find("op");
    JsonValue arg = j.find("arg");
    const bool hasArg = arg && !arg.isNull();
    if (!(target.isString() || target.isNull()) || !op.isString()) {
        problem(path, field, "a call needs a \"target\" ('@id' or null) and a text \"op\"");
        return false;
    }
    out.kind = DocValue::Kind::call;
    out.op = std::string(op.text());
    if (target.isNull()) {
        // A binding whose target is gone: kept, and it logs when it fires.
        if (hasArg) problem(path, argLabel, "a call without a target takes no argument");
        return shapeOk && !hasArg;
    }
    std::string_view rest = target.text();
    if (rest.starts_with('@')) rest.remove_prefix(1);
    const auto colon = rest.find(':');
    const DocObject* o = objectById(rest.substr(0, colon));
    if (!o) {
        problem(path, field,
                fmt::format("dangling call target '{}': no object has id '{}'", target.text(),
                            rest.substr(0, colon)));
        return false;
    }
    out.ref.object = static_cast<int>(o - doc_.objects.data());

    const TypeDesc* argType = nullptr;
    if (colon != std::string_view::npos) {
        const std::string_view typeName = rest.substr(colon + 1);
        const ClassInfo* type = Registry::global().find(typeName);
        if (!type || !type->isComponent()) {
            problem(path, field,
                    fmt::format("unknown component type '{}' in '{}'", typeName, target.text()));
            return false;
        }
        const int k = firstComponent(*o, *type);
        if (k < 0) {
            problem(path, field, fmt::format("no {} component on {}", type->name(), o->path));
            return false;
        }
        const OpInfo* info = o->components[static_cast<size_t>(k)].cls->op(out.op);
        if (!info) {
            problem(
                path, field,
                fmt::format("unknown operation '{}' on {} of {}", out.op, type->name(), o->path));
            return false;
        }
        out.ref.kind = DocRef::Kind::component;
        out.ref.component = k;
        argType = &info->arg;
    } else {
        out.ref.kind = DocRef::Kind::object;
        if (out.op == "SetActive") argType = &boolType();
        // The runtime picks the first component that has the operation; so do we.
        for (size_t k = 0; !argType && k < o->components.size(); ++k)
            if (const ClassInfo* c = o->components[k].cls)
                if (const OpInfo* info = c->op(out.op)) argType = &info->arg;
        if (!argType) {
            problem(path, field, fmt::format("unknown operation '{}' on {}", out.op, o->path));
            return false;
        }
    }
    if (argType->kind == ValueKind::none) {
        if (hasArg) {
            problem(path, argLabel, fmt::format("operation '{}' takes no argument", out.op));
            return false;
        }
        return shapeOk;
    }
    if (!hasArg) {
        problem(path, argLabel,
                fmt::format("operation '{}' needs an argument ({})", out.op, argType->describe()));
        return false;
    }
    out.arg = std::make_shared<DocValue>();
    return readValue(arg, *argType, path, argLabel, *out.arg) && shapeOk;
}

}  // namespace

std::string SceneProblem::toString() const {
    std::string s = file;
    for (const std::string* part : {&objectPath, &field, &message}) {
        if (part->empty()) continue;
        if (!s.empty()) s += ": ";
        s += *part;
    }
    return s;
}

const std::string& DocField::name() const {
    static const std::string none;
    return info ? info->name : none;
}

const DocField* DocComponent::field(std::string_view n) const {
    for (auto& f : fields)
        if (f.name() == n) return &f;
    return nullptr;
}

const DocComponent* DocObject::component(std::string_view type) const {
    const ClassInfo* want = Registry::global().find(type);
    for (auto& c : components)
        if (want ? (c.cls && c.cls->isA(*want)) : c.type == type) return &c;
    return nullptr;
}

const DocObject* SceneDocument::object(std::string_view id) const {
    auto it = ids.find(std::string(id));
    return it == ids.end() ? nullptr : &objects[static_cast<size_t>(it->second)];
}

const DocObject* SceneDocument::objectAt(std::string_view path) const {
    for (auto& o : objects)
        if (o.path == path) return &o;
    return nullptr;
}

SceneDocument parseScene(std::string_view text, std::string file) {
    SceneDocument doc;
    doc.file = std::move(file);
    std::string error;
    doc.json = JsonTree::parse(text, error);
    if (!doc.json) {
        doc.problems.push_back({doc.file, "", "", error});
        return doc;
    }
    Parser(doc).run(doc.json->root());
    return doc;
}

void finishChecks(SceneDocument& doc) {
    // One throwaway instance per class: whether it can be made, and what it converts to.
    std::unordered_map<const ClassInfo*, std::unique_ptr<Object>> protos;
    auto proto = [&](const ClassInfo* c) -> Object* {
        auto it = protos.find(c);
        if (it == protos.end()) it = protos.emplace(c, c->create()).first;
        return it->second.get();
    };
    for (auto& a : doc.assets) {
        if (!a.cls) continue;
        Object* p = proto(a.cls);
        if (!p)
            doc.problems.push_back({doc.file, "$" + a.name, "type",
                                    fmt::format("{} cannot be created (abstract?)", a.type)});
        else if (!dynamic_cast<Asset*>(p))
            doc.problems.push_back({doc.file, "$" + a.name, "type",
                                    fmt::format("{} does not derive from Asset", a.type)});
    }
    for (auto& o : doc.objects)
        for (size_t k = 0; k < o.components.size(); ++k)
            if (o.components[k].cls && !proto(o.components[k].cls))
                doc.problems.push_back(
                    {doc.file, o.path, fmt::format("components[{}]", k),
                     fmt::format("{} cannot be created (abstract?)", o.components[k].type)});
    for (auto& check : doc.pending) {
        Object* p = proto(check.target);
        if (!p || !check.type->accepts || !check.type->accepts(*p))
            doc.problems.push_back(std::move(check.problem));
    }
    doc.pending.clear();
}

SceneDocument readSceneDocument(std::string_view text, std::string file) {
    SceneDocument doc = parseScene(text, std::move(file));
    finishChecks(doc);
    return doc;
}

bool readTextFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    if (in.bad()) return false;
    out = std::move(s).str();
    return true;
}

SceneDocument readSceneDocumentFile(const std::string& path) {
    std::string text;
    if (!readTextFile(path, text)) {
        SceneDocument doc;
        doc.file = path;
        doc.problems.push_back(
            {path, "", "", fmt::format("cannot read the file: {}", std::strerror(errno))});
        return doc;
    }
    return readSceneDocument(text, path);
}

}  // namespace hp
