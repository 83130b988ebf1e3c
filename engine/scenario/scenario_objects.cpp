// How scenario scripts name objects, components, fields and values.
#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <ostream>
#include <sstream>

#include "engine/core/world.hpp"
#include "engine/reflect/registry.hpp"
#include "engine/scenario/scenario.hpp"
#include "engine/scenario/scenario_words.hpp"

namespace hp {
namespace {

// Turns the words of a scenario script into live objects, components, fields and typed values, and
// prints object trees. References and fields resolve through each other: an object reference may
// go through a field that holds a reference, and a field reference may begin with an object
// reference, with the text getting shorter at each turn. resolveField yields a component, a field
// and an optional list index, which readField then turns into a value. parseValue goes the other
// way, from text to a value of a wanted type, and uses resolveObject for references. Failures come
// back as false, null or an empty value, with the message in `error`.
bool numbers(std::string s, std::vector<float>& out) {
    for (char& c : s)
        if (c == '(' || c == ')' || c == '[' || c == ']' || c == ',') c = ' ';
    std::istringstream in(s);
    std::string w;
    while (in >> w) {
        char* end = nullptr;
        double d = std::strtod(w.c_str(), &end);
        if (end != w.c_str() + w.size() || !std::isfinite(d)) return false;
        out.push_back(static_cast<float>(d));
    }
    return true;
}

// Always returns false, so a failing parser can set the message and return in one statement.
bool bad(const std::string& text, const char* what, std::string& error) {
    error = fmt::format("'{}' is not {}", text, what);
    return false;
}

// Null both when the value is not a reference and when its reference yields no object, so
// resolveObject reports the two cases with the same message.
Object* refTarget(const Value& v) {
    if (auto* r = v.as<ObjectRef>()) return r->ref.tryGet();
    return nullptr;
}

}  // namespace

Component* ScenarioRunner::componentOn(GameObject& o, const std::string& type) {
    return o.getComponent(type);
}

// Null for an unknown class or one that is not a component. With `preferInstance` the class's
// current instance wins if it is a component; otherwise the first match in the world's visiting
// order is taken, so with several matches the result depends on that order.
Component* ScenarioRunner::findComponentOfType(const std::string& type, bool preferInstance) {
    const ClassInfo* c = Registry::global().find(type);
    if (!c || !c->isComponent()) return nullptr;
    if (preferInstance && c->hasInstance()) {
        if (auto* inst = dynamic_cast<Component*>(c->currentInstance())) return inst;
    }
    Component* found = nullptr;
    world_.forEachObject([&](GameObject& o) {
        // The visit goes on after a match, so this keeps a later object from replacing the first
        // one found.
        if (found) return;
        for (auto& comp : o.components())
            if (c->matches(*comp)) {
                found = comp.get();
                return;
            }
    });
    return found;
}

// Splits off the child indexes, finds the base object, then walks down. "/A/B#0#2" gives base
// "/A/B" and indexes 0 and 2: the third child of the first child of /A/B. The base is a path if it
// starts with '/', a field holding a reference if it contains a dot, and otherwise a component
// type or root object name. `error` must be empty on entry, because the field branch tests it.
GameObject* ScenarioRunner::resolveObject(const std::string& ref, std::string& error) {
    // Trailing "#k" parts pick children.
    std::string base = ref;
    std::vector<long long> childIndexes;
    auto hash = ref.find('#');
    if (hash != std::string::npos) {
        base = ref.substr(0, hash);
        std::string rest = ref.substr(hash);
        size_t i = 0;
        while (i < rest.size()) {
            // Digits end at the first other character, and that has to be the next '#': "#1x" is
            // refused here on the second round.
            if (rest[i] != '#') {
                error = fmt::format("bad child index in '{}'", ref);
                return nullptr;
            }
            size_t j = i + 1;
            while (j < rest.size() && std::isdigit(static_cast<unsigned char>(rest[j]))) ++j;
            long long k = 0;
            auto [p, ec] = std::from_chars(rest.data() + i + 1, rest.data() + j, k);
            // Catches a '#' with no digits after it as well as a number too large for long long.
            if (ec != std::errc() || j == i + 1) {
                error = fmt::format("bad child index in '{}'", ref);
                return nullptr;
            }
            childIndexes.push_back(k);
            i = j;
        }
    }
    GameObject* o = nullptr;
    // Refuses a reference made only of indexes, such as "#0", and keeps base[0] below from looking
    // at an empty string.
    if (base.empty()) {
        error = fmt::format("empty object reference '{}'", ref);
        return nullptr;
    }
    if (base[0] == '/') {
        o = world_.find(base);
        if (!o) error = fmt::format("no object at {}", base);
    } else if (base.find('.') != std::string::npos) {
        FieldTarget t;
        if (!resolveField(base, t, error)) return nullptr;
        Value v = readField(t, error);
        // readField has no other sign of failure than `error`, so a message left over from an
        // earlier call would be taken for a failed read.
        if (!error.empty()) return nullptr;
        Object* target = refTarget(v);
        // A reference to a component stands for the object that carries it.
        if (auto* g = dynamic_cast<GameObject*>(target))
            o = g;
        else if (auto* c = dynamic_cast<Component*>(target))
            o = &c->gameObject();
        else
            error = fmt::format("{} holds {}, not an object", base, v.toString());
    } else {
        // A component type wins over a root object of the same name. The current instance is not
        // preferred here, unlike in resolveField.
        if (Component* c = findComponentOfType(base, false))
            o = &c->gameObject();
        else if ((o = world_.find(base)) == nullptr)
            error = fmt::format("no component of type {} (nor a root object so named)", base);
    }
    if (!o) return nullptr;
    // Each index applies to the child picked by the one before it, so the order written is the
    // order of descent.
    for (long long k : childIndexes) {
        if (k < 0 || static_cast<size_t>(k) >= o->childCount()) {
            error = fmt::format("{} has no child {} ({} children)", o->path(), k, o->childCount());
            return nullptr;
        }
        o = &o->child(k);
    }
    return o;
}

// Accepts "Type.field" or "OBJ:Type.field", either with a "[n]" at the end. `out` is filled only
// on success.
bool ScenarioRunner::resolveField(const std::string& ref, FieldTarget& out, std::string& error) {
    std::string rest = ref;
    Component* comp = nullptr;
    std::string type;
    // The last colon separates the object, so the object part may be a field reference itself:
    // "A:T.f:U.g" reads field g of the U on the object that "A:T.f" refers to.
    auto colon = ref.rfind(':');
    if (colon != std::string::npos) {
        GameObject* o = resolveObject(ref.substr(0, colon), error);
        if (!o) return false;
        rest = ref.substr(colon + 1);
        auto dot = rest.find('.');
        if (dot == std::string::npos) {
            error = fmt::format("expected OBJ:Type.field, got '{}'", ref);
            return false;
        }
        type = rest.substr(0, dot);
        comp = componentOn(*o, type);
        if (!comp) {
            error = fmt::format("{} has no {}", o->path(), type);
            return false;
        }
        rest = rest.substr(dot + 1);
    } else {
        auto dot = rest.find('.');
        if (dot == std::string::npos) {
            error = fmt::format("expected Type.field, got '{}'", ref);
            return false;
        }
        type = rest.substr(0, dot);
        // Checked apart from the search below so that a misspelt class gets a different message
        // from a class with no component present.
        if (!Registry::global().find(type)) {
            error = fmt::format("unknown class {}", type);
            return false;
        }
        // Without an object the current instance is preferred, so "Type.field" means that one even
        // when other components of the type exist.
        comp = findComponentOfType(type, true);
        if (!comp) {
            const ClassInfo* c = Registry::global().find(type);
            error = c && c->hasInstance()
                        ? fmt::format("{} has no live current instance and no component", type)
                        : fmt::format("no component of type {} in the loaded scenes", type);
            return false;
        }
        rest = rest.substr(dot + 1);
    }
    // -1 stands for the whole field, which is why a written negative index has to be refused
    // below.
    int index = -1;
    if (auto br = rest.find('['); br != std::string::npos) {
        if (rest.back() != ']') {
            error = fmt::format("bad index in '{}'", ref);
            return false;
        }
        // Takes what lies between the brackets: in "items[2]" the bracket is at 5 and the size is
        // 8, so one character is taken, "2".
        std::string num = rest.substr(br + 1, rest.size() - br - 2);
        auto [p, ec] = std::from_chars(num.data(), num.data() + num.size(), index);
        // The end pointer check refuses trailing characters such as "2x"; empty brackets fail in
        // from_chars.
        if (ec != std::errc() || p != num.data() + num.size() || index < 0) {
            error = fmt::format("bad index in '{}'", ref);
            return false;
        }
        rest = rest.substr(0, br);
    }
    // The field is looked up in the class of the component found, not in the class named in the
    // script.
    const ClassInfo* info = comp->classInfo();
    const FieldInfo* f = info ? info->field(rest) : nullptr;
    if (!f) {
        error = fmt::format("{} has no field {}", comp->typeName(), rest);
        return false;
    }
    // Only the kind is checked here. The index is compared with the list's size in readField, when
    // the value is read.
    if (index >= 0 && f->type.kind != ValueKind::list) {
        error = fmt::format("{}.{} is not a list", comp->typeName(), rest);
        return false;
    }
    out = {comp, f, index};
    return true;
}

// Leaves `error` alone on success and returns an empty value with a message when the index is
// outside the list.
Value ScenarioRunner::readField(const FieldTarget& t, std::string& error) {
    Value v = t.field->get(*t.component);
    if (t.index < 0) return v;
    const auto* l = v.as<Value::List>();
    if (!l || static_cast<size_t>(t.index) >= l->size()) {
        error =
            fmt::format("{}[{}] out of range (size {})", t.field->name, t.index, l ? l->size() : 0);
        return {};
    }
    return (*l)[static_cast<size_t>(t.index)];
}

namespace {

// A value written as numbers: a number, a vector, a rotation or a colour. False with `what` the
// value should have been.
bool parseNumbers(const std::string& text, ValueKind kind, Value& out, const char*& what) {
    // Each case sets `what` before its checks, so the caller can name the expected form after a
    // failure.
    std::vector<float> n;
    const bool read = numbers(text, n);
    switch (kind) {
        case ValueKind::real:
            what = "a number";
            if (!read || n.size() != 1) return false;
            out = Value(n[0]);
            return true;
        case ValueKind::vec3:
            what = "a vector x,y,z";
            if (!read || n.size() != 3) return false;
            out = Value(Vec3(n[0], n[1], n[2]));
            return true;
        case ValueKind::quat:
            what = "a rotation (Euler x,y,z or quaternion x,y,z,w)";
            if (!read || (n.size() != 3 && n.size() != 4)) return false;
            // Scripts write w last but the constructor takes it first: "0,0,0,1" becomes Quat(1,
            // 0, 0, 0).
            out = n.size() == 3 ? Value(quatFromEuler({n[0], n[1], n[2]}))
                                : Value(Quat(n[3], n[0], n[1], n[2]));
            return true;
        default:  // a colour
            what = "a colour r,g,b[,a]";
            if (!read || (n.size() != 3 && n.size() != 4)) return false;
            // Alpha defaults to 1 when only three numbers are given.
            out = Value(Color{n[0], n[1], n[2], n.size() == 4 ? n[3] : 1.f});
            return true;
    }
}

// An enumeration value by name or by number.
bool parseEnum(const std::string& text, const EnumInfo* info, Value& out, std::string& error) {
    // Names are tried before numbers. Without enum info nothing matches and the message lists no
    // names.
    int i = info ? info->find(text) : -1;
    long long num;
    // `num` is read only after toInt has succeeded. With three names, 0 to 2 are accepted and 3 is
    // refused.
    if (i < 0 && scenario::toInt(text, num) && info && num >= 0 &&
        num < static_cast<long long>(info->names.size()))
        i = static_cast<int>(num);
    if (i < 0) {
        std::string names;
        if (info)
            for (auto& n : info->names) names += (names.empty() ? "" : ", ") + n;
        error = fmt::format("'{}' is not one of: {}", text, names);
        return false;
    }
    out = Value(EnumValue{i, info});
    return true;
}

}  // namespace

// Chooses the parser by the wanted type, not by the look of the text: "1" is a number for a real
// field and plain text for a text field. `out` is assigned only on success.
bool ScenarioRunner::parseValue(const std::string& text, const TypeDesc& type, Value& out,
                                std::string& error) {
    switch (type.kind) {
        case ValueKind::boolean:
            if (text == "true")
                out = Value(true);
            else if (text == "false")
                out = Value(false);
            else
                return bad(text, "true or false", error);
            return true;
        case ValueKind::integer: {
            int32_t v;
            if (!scenario::toInt32(text, v, error)) return false;
            out = Value(v);
            return true;
        }
        case ValueKind::real:
        case ValueKind::vec3:
        case ValueKind::quat:
        case ValueKind::color: {
            const char* what = "";
            // `what` is filled in by the left side before bad() uses it on the right.
            return parseNumbers(text, type.kind, out, what) || bad(text, what, error);
        }
        case ValueKind::text:
            out = Value(text);
            return true;
        case ValueKind::enumeration:
            return parseEnum(text, type.enumInfo, out, error);
        case ValueKind::ref:
            return parseRef(text, type, out, error);
        default:
            error = fmt::format("values of type {} cannot be written in a script", type.describe());
            return false;
    }
}

bool ScenarioRunner::parseRef(const std::string& text, const TypeDesc& type, Value& out,
                              std::string& error) {
    // Tested before any lookup, so the bare word never reaches an asset of that name; "$none"
    // still does.
    if (text == "none") {
        out = Value(ObjectRef{});
        return true;
    }
    if (type.refIsAsset) {
        std::string name = text[0] == '$' ? text.substr(1) : text;
        // An asset with the right name but an unaccepted type does not end the search; the next
        // scene is tried. A type without an `accepts` test matches nothing.
        for (auto& s : world_.scenes())
            if (Asset* a = s->asset(name); a && type.accepts && type.accepts(*a)) {
                out = Value(ObjectRef{Ref<Object>(a)});
                return true;
            }
        error = fmt::format("no {} asset named {}", type.refClassName(), name);
        return false;
    }
    GameObject* o = resolveObject(text, error);
    if (!o) return false;
    if (type.refIsGameObject()) {
        out = Value(ObjectRef{Ref<Object>(o)});
        return true;
    }
    // When several components are accepted, the first in the object's order is taken.
    for (auto& c : o->components())
        if (type.accepts && type.accepts(*c)) {
            out = Value(ObjectRef{Ref<Object>(c.get())});
            return true;
        }
    error = fmt::format("{} has no {}", o->path(), type.refClassName());
    return false;
}

// Prints the object, its components with their field values, then its children one level deeper.
// `depth` must not be negative, as it is cast to an unsigned size; depth 2 indents by four spaces.
void ScenarioRunner::dump(GameObject& o, int depth) {
    std::string pad(static_cast<size_t>(depth) * 2, ' ');
    // The note about a parent appears only when the object's own flag is on but it is still
    // inactive in the hierarchy.
    out_ << fmt::format(
        "{}{} [{}{}] tag={} layer={}\n", pad, o.name(), o.activeSelf() ? "active" : "inactive",
        o.activeSelf() && !o.activeInHierarchy() ? ", hidden by a parent" : "", o.tag(), o.layer());
    for (auto& c : o.components()) {
        out_ << fmt::format("{}  - {}{}", pad, c->typeName(), c->enabled() ? "" : " (disabled)");
        // A component without class info is still listed, by type name and without fields.
        if (const ClassInfo* info = c->classInfo()) {
            for (const FieldInfo* f : info->fields())
                out_ << fmt::format(" {}={}", f->name, f->get(*c).toString());
        }
        out_ << "\n";
    }
    for (auto& ch : o.children()) dump(*ch, depth + 1);
}

}  // namespace hp
