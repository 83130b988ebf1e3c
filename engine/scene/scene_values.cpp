// Scene file values: type-directed, so "@x" in a text field stays text, and every mismatch is
// a problem naming the field.
#include "engine/scene/scene_values.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <cmath>
#include <cstdint>

#include "engine/reflect/registry.hpp"

namespace hp::sceneio {
namespace {

using Type = JsonValue::Type;

// Turns the JSON values of a scene file into DocValues, steered by the field's TypeDesc and not by
// the shape of the JSON. ValueReader::read picks a path by kind: plain kinds go through free
// helpers that only hand back a detail text, while references and calls are looked up in the
// document and the class registry, and lists and call arguments come back into read. Failures are
// appended to the document's problems and reading goes on where it can, so one pass may report
// several. References become indices into the document's objects, components and assets, so those
// must be filled in first and keep their order afterwards.
const TypeDesc& boolType() {
    static const TypeDesc t{ValueKind::boolean};
    return t;
}

// True when a value of this type holds a reference or a call at any list depth: a list of lists of
// refs qualifies, a list of integers does not. readList uses it to choose between one plain Value
// and separate DocValue items.
bool needsResolving(const TypeDesc& t) {
    if (t.kind == ValueKind::ref || t.kind == ValueKind::call) return true;
    return t.kind == ValueKind::list && t.element && needsResolving(*t.element);
}

}  // namespace

std::string found(const JsonValue& j) {
    auto shortDump = [&] {
        std::string s = j.dump();
        // The cut text is 37 characters plus three dots, so the result never exceeds 40: a dump of
        // 50 comes out as 40, a dump of exactly 40 stays whole.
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

// Reports nothing itself; the caller words the problem. A false return may leave the first
// components of `out` already written, so use `out` only after true.
bool readVec3(JsonValue j, Vec3& out) {
    if (!j.isArray() || j.size() != 3) return false;
    for (size_t i = 0; i < 3; ++i) {
        JsonValue n = j[i];
        if (!n.isNumber()) return false;
        const float f = static_cast<float>(n.number());
        // Tested after narrowing to float, because a finite double can still be too large for one.
        if (!std::isfinite(f)) return false;
        out[static_cast<int>(i)] = f;
    }
    return true;
}

// The array length picks the meaning: three numbers are Euler degrees, four are the quaternion's
// x, y, z, w. `why` is set only when it returns false.
bool readQuat(JsonValue j, Quat& out, std::string& why) {
    float v[4] = {0, 0, 0, 0};
    bool ok = j.isArray() && (j.size() == 3 || j.size() == 4);
    // `ok` in the loop condition stops at the first bad element and also keeps the index within
    // `v`, since a length other than 3 or 4 never enters the loop.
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
    // Assigned by member name, so the file's x, y, z, w order does not depend on the argument
    // order of the quaternion's constructor.
    out.x = v[0];
    out.y = v[1];
    out.z = v[2];
    out.w = v[3];
    // [0, 0, 0, 0] passes the number checks but has no direction to normalise. Other lengths are
    // kept as given; nothing is normalised here. `out` has already been overwritten when this
    // fails.
    if (glm::length(out) < 1e-6f) {
        why = "a quaternion of length 0 is no rotation";
        return false;
    }
    return true;
}

namespace {

// "expected X, found Y" reading `j` as a plain integer; the detail after Y, or null when it reads.
const char* readInteger(JsonValue j, Value& out) {
    // JSON integers are compared as 64-bit before narrowing, so 3000000000 is reported as out of
    // range and does not wrap to a negative number.
    if (j.isInteger()) {
        int64_t i = 0;
        if (!j.integer(i) || i < INT32_MIN || i > INT32_MAX) return " (out of range)";
        out = Value(static_cast<int32_t>(i));
        return nullptr;
    }
    if (!j.isNumber()) return "";
    const double d = j.number();
    // Reals are accepted when they are whole: 3.0 reads as 3 and 2.5 is refused. NaN is refused
    // here too, as it differs from itself, so it never reaches the cast below.
    if (d != std::floor(d)) return " (not a whole number)";
    if (d < INT32_MIN || d > INT32_MAX) return " (out of range)";
    out = Value(static_cast<int32_t>(d));
    return nullptr;
}

// Alpha starts at 1, so [0.5, 0, 0] reads as an opaque color. Components need only be finite;
// values above 1 or below 0 are kept and not clamped.
const char* readColor(JsonValue j, Value& out) {
    float v[4] = {1, 1, 1, 1};
    bool ok = j.isArray() && (j.size() == 3 || j.size() == 4);
    for (size_t i = 0; ok && i < j.size(); ++i) {
        v[i] = static_cast<float>(j[i].number());
        ok = j[i].isNumber() && std::isfinite(v[i]);
    }
    if (!ok) return " ([r, g, b] or [r, g, b, a])";
    out = Value(Color{v[0], v[1], v[2], v[3]});
    return nullptr;
}

// The kinds whose only problem is "expected X, found Y": the detail after Y, or null when `j`
// reads.
const char* readSimple(JsonValue j, ValueKind kind, Value& out) {
    switch (kind) {
        case ValueKind::boolean:
            if (!j.isBool()) return "";
            out = Value(j.boolean());
            return nullptr;
        case ValueKind::integer:
            return readInteger(j, out);
        case ValueKind::real: {
            if (!j.isNumber()) return "";
            const float f = static_cast<float>(j.number());
            if (!std::isfinite(f)) return " (out of range)";
            out = Value(f);
            return nullptr;
        }
        case ValueKind::text:
            if (!j.isString()) return "";
            out = Value(std::string(j.text()));
            return nullptr;
        case ValueKind::vec3: {
            Vec3 v;
            if (!readVec3(j, v)) return "";
            out = Value(v);
            return nullptr;
        }
        case ValueKind::color:
            return readColor(j, out);
        default:
            return "";
    }
}

}  // namespace

// Always returns false, so that a reader can report and fail in one return statement.
bool ValueReader::mismatch(JsonValue j, const TypeDesc& t, const std::string& path,
                           const Label& field, std::string_view detail) {
    problem(path, field, fmt::format("expected {}, found {}{}", t.describe(), found(j), detail));
    return false;
}

// Plain kinds and enums fill only out.plain and leave out.kind as it was, so `out` should come in
// freshly constructed. Refs, calls and lists that need resolving set out.kind themselves.
bool ValueReader::read(JsonValue j, const TypeDesc& t, const std::string& path, const Label& field,
                       DocValue& out) {
    switch (t.kind) {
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
        case ValueKind::enumeration:
            return readEnum(j, t, path, field, out);
        case ValueKind::ref:
            out.kind = DocValue::Kind::ref;
            // A null reference is valid: the kind says ref while out.ref keeps its initial state.
            if (j.isNull()) return true;
            if (!j.isString())
                return mismatch(j, t, path, field, " ('@id', '@id:Type', '$asset' or null)");
            return readRef(j.text(), t, path, field, out.ref);
        case ValueKind::list:
            return readList(j, t, path, field, out);
        case ValueKind::call:
            return readCall(j, path, field, out);
        default:
            break;
    }
    // The kinds left over end up here. One that readSimple does not know falls into its default
    // case and becomes a mismatch.
    if (const char* detail = readSimple(j, t.kind, out.plain))
        return mismatch(j, t, path, field, detail);
    return true;
}

// Takes a name or an index. Both end as the same EnumValue, which carries the EnumInfo pointer
// along with the number, so the info has to outlive the value.
bool ValueReader::readEnum(JsonValue j, const TypeDesc& t, const std::string& path,
                           const Label& field, DocValue& out) {
    const EnumInfo* e = t.enumInfo;
    if (!e) return mismatch(j, t, path, field);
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
        // With three names the indices 0 to 2 are accepted. The comparison is made in 64 bits,
        // before the cast to int.
        if (!j.integer(i) || i < 0 || i >= static_cast<int64_t>(e->names.size())) {
            problem(path, field,
                    fmt::format("{} value {} out of range (0..{})", e->name, j.dump(),
                                e->names.size() - 1));
            return false;
        }
        n = static_cast<int>(i);
    } else {
        return mismatch(j, t, path, field, " (a name or a number)");
    }
    out.plain = Value(EnumValue{n, e});
    return true;
}

bool ValueReader::readList(JsonValue j, const TypeDesc& t, const std::string& path,
                           const Label& field, DocValue& out) {
    if (!j.isArray() || !t.element) return mismatch(j, t, path, field);
    bool ok = true;
    // Elements without references or calls collapse into one plain Value holding a list; the
    // others stay separate DocValues so that each keeps its own resolved reference. An empty array
    // succeeds on both paths.
    if (!needsResolving(*t.element)) {
        Value::List items(j.size());
        for (size_t i = 0; i < j.size(); ++i) {
            DocValue e;
            // The label points at the caller's label on the stack, which is enough because
            // problem() turns it into text at once. For element 2 of Door.keys it reads
            // "Door.keys[2]". A label must not be stored beyond the call.
            const Label at{{}, {}, &field, static_cast<long>(i)};
            if (read(j[i], *t.element, path, at, e))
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
        // read comes first in the condition: with the operands swapped, the first bad element
        // would stop the later ones from being read and reported.
        ok = read(j[i], *t.element, path, at, out.items[i]) && ok;
    }
    return ok;
}

// Returns the first match in component order, or -1. Components whose class is null are skipped,
// so an index that comes from here always has a class to dereference.
int ValueReader::firstComponent(const DocObject& o, const ClassInfo& type) const {
    for (size_t k = 0; k < o.components.size(); ++k)
        if (o.components[k].cls && o.components[k].cls->isA(type)) return static_cast<int>(k);
    return -1;
}

// The pointer goes into doc_.objects and is valid only while that vector is not resized.
const DocObject* ValueReader::objectById(std::string_view id) const {
    const int i = doc_.ids.find(id);
    return i < 0 ? nullptr : &doc_.objects[static_cast<size_t>(i)];
}

// Remembers the last lookup by the descriptor's address, a null result included. This relies on
// descriptors staying at their addresses while a reader is in use.
const ClassInfo* ValueReader::refClass(const TypeDesc& t) {
    if (&t != lastRefType_) {
        lastRefType_ = &t;
        lastRefClass_ = Registry::global().find(t.refType);
    }
    return lastRefClass_;
}

// Returns nothing: a misfit goes into the problems, and readRef still completes the reference and
// returns true. Judge a scene by its problem list, not by that return value alone.
void ValueReader::checkAccepts(const ClassInfo& target, const TypeDesc& t, const std::string& path,
                               const Label& field, std::string_view what) {
    auto message = [&] {
        return fmt::format("'{}' is a {}, expected {}", what, target.name(), t.describe());
    };
    if (const ClassInfo* want = refClass(t)) {
        if (!target.isA(*want))
            problem(path, field,
                    message() + fmt::format(" (a subclass is registered with .inherits<{}>())",
                                            want->name()));
        return;
    }
    // Reached only when the registry has no class for the field's type. The three engine bases can
    // be settled here; other types are queued in doc_.pending with the message ready-made. The
    // queue keeps pointers to the class and the descriptor, so both must live until it is worked
    // through.
    if (t.refType == typeid(Object)) return;
    if (t.refType == typeid(Component) && target.isComponent()) return;
    if (t.refType == typeid(Asset) && target.isAsset()) return;
    // A base class only C++ knows: a live instance will tell.
    doc_.pending.push_back({&target, &t, {doc_.file, path, field.str(), message()}});
}

bool ValueReader::readRef(std::string_view s, const TypeDesc& t, const std::string& path,
                          const Label& field, DocRef& out) {
    auto fail = [&](std::string message) {
        problem(path, field, std::move(message));
        return false;
    };
    if (s.starts_with('$')) {
        // The prefix must agree with the field: '$' is refused on object and component fields, and
        // '@' is refused on asset fields further down.
        if (!t.refIsAsset)
            return fail(fmt::format("expected {}, found asset reference '{}'", t.describe(), s));
        const int asset = doc_.assetIds.find(s.substr(1));
        if (asset < 0)
            return fail(
                fmt::format("dangling reference '{}': no asset named '{}'", s, s.substr(1)));
        const DocAsset& a = doc_.assets[static_cast<size_t>(asset)];
        // An asset whose class is null skips the type check, but the reference to it is still
        // made.
        if (a.cls) checkAccepts(*a.cls, t, path, field, s);
        out.kind = DocRef::Kind::asset;
        out.asset = asset;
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
    // For "@door:Lever" the id is "door" and the type name "Lever". Without a colon, `colon` is
    // npos and substr takes the whole rest as the id.
    const std::string_view id = rest.substr(0, colon);
    const int object = doc_.ids.find(id);
    if (object < 0)
        return fail(fmt::format("dangling reference '{}': no object has id '{}'", s, id));
    const DocObject& o = doc_.objects[static_cast<size_t>(object)];
    // Set before the component is looked up, so a failed read can leave an object index behind
    // without a kind.
    out.object = object;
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
        type = refClass(t);
        // Without a registered class there is nothing to search the object's components for, so
        // the file has to name the type.
        if (!type)
            return fail(fmt::format("name the component: '@{}:Type' for {}", id, t.describe()));
    }
    const int k = firstComponent(o, *type);
    if (k < 0) return fail(fmt::format("no {} component on {} ('{}')", type->name(), o.path, s));
    // Checks the class of the component actually found, not the type written after the colon. A
    // file may therefore name a base type as long as the component it picks fits the field.
    checkAccepts(*o.components[static_cast<size_t>(k)].cls, t, path, field, s);
    out.kind = DocRef::Kind::component;
    out.component = k;
    return true;
}

bool ValueReader::readCall(JsonValue j, const std::string& path, const Label& field,
                           DocValue& out) {
    if (!j.isObject()) {
        problem(path, field,
                "expected call {\"target\": \"@id\", \"op\": \"Name\"}, found " + found(j));
        return false;
    }
    // An unknown key makes the result false but does not end the read, so problems in the target
    // or argument are reported in the same pass.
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
    // An argument written as null counts as no argument.
    const bool hasArg = arg && !arg.isNull();
    if (!(target.isString() || target.isNull()) || !op.isString()) {
        problem(path, field, "a call needs a \"target\" ('@id' or null) and a text \"op\"");
        return false;
    }
    out.kind = DocValue::Kind::call;
    out.op = std::string(op.text());
    // Succeeds with the operation name stored and out.ref untouched. The operation cannot be
    // checked here, as there is no object to look it up on.
    if (target.isNull()) {
        // A binding whose target is gone: kept, and it logs when it fires.
        if (hasArg) problem(path, argLabel, "a call without a target takes no argument");
        return shapeOk && !hasArg;
    }
    // out.op must be set before this call, since callTarget looks the operation up by that name.
    // Null means the problem has already been reported.
    const TypeDesc* argType = callTarget(target.text(), path, field, out);
    if (!argType) return false;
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
    // The argument is read by the operation's own type, so it may itself be a reference or a list.
    // read stands before shapeOk so that it runs even after an unknown key.
    return read(arg, *argType, path, argLabel, *out.arg) && shapeOk;
}

const TypeDesc* ValueReader::callTarget(std::string_view target, const std::string& path,
                                        const Label& field, DocValue& out) {
    std::string_view rest = target;
    // The '@' is optional for a call target, unlike in readRef: "door" and "@door" find the same
    // object.
    if (rest.starts_with('@')) rest.remove_prefix(1);
    const auto colon = rest.find(':');
    const DocObject* o = objectById(rest.substr(0, colon));
    if (!o) {
        problem(path, field,
                fmt::format("dangling call target '{}': no object has id '{}'", target,
                            rest.substr(0, colon)));
        return nullptr;
    }
    // The distance from the start of the vector turns the pointer back into the index that DocRef
    // stores.
    out.ref.object = static_cast<int>(o - doc_.objects.data());
    if (colon != std::string_view::npos)
        return componentCall(*o, rest.substr(colon + 1), target, path, field, out);
    out.ref.kind = DocRef::Kind::object;
    // SetActive belongs to the object itself and is settled before the components, so a component
    // operation of the same name is not considered. boolType is static, which keeps the returned
    // pointer valid.
    const TypeDesc* argType = out.op == "SetActive" ? &boolType() : nullptr;
    // The runtime picks the first component that has the operation; so do we.
    for (size_t k = 0; !argType && k < o->components.size(); ++k)
        if (const ClassInfo* c = o->components[k].cls)
            if (const OpInfo* info = c->op(out.op)) argType = &info->arg;
    if (!argType)
        problem(path, field, fmt::format("unknown operation '{}' on {}", out.op, o->path));
    return argType;
}

const TypeDesc* ValueReader::componentCall(const DocObject& o, std::string_view typeName,
                                           std::string_view target, const std::string& path,
                                           const Label& field, DocValue& out) {
    const ClassInfo* type = Registry::global().find(typeName);
    if (!type || !type->isComponent()) {
        problem(path, field, fmt::format("unknown component type '{}' in '{}'", typeName, target));
        return nullptr;
    }
    const int k = firstComponent(o, *type);
    if (k < 0) {
        problem(path, field, fmt::format("no {} component on {}", type->name(), o.path));
        return nullptr;
    }
    // Looked up on the found component's class, not on the type named in the file, and only on the
    // first component that matches. A second matching component that has the operation is not
    // tried.
    const OpInfo* info = o.components[static_cast<size_t>(k)].cls->op(out.op);
    if (!info) {
        problem(path, field,
                fmt::format("unknown operation '{}' on {} of {}", out.op, type->name(), o.path));
        return nullptr;
    }
    out.ref.kind = DocRef::Kind::component;
    out.ref.component = k;
    return &info->arg;
}

}  // namespace hp::sceneio
