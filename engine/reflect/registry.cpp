/*
 * Gives classes, fields and operations names that can be looked up at run time, and converts
 * between typed C++ data and Values. Registration adds a ClassInfo that a builder then fills;
 * lookups walk from a class to its bases, so a derived entry hides an inherited one of the same
 * name. Calls by name end in an OpInfo function, which converts the argument through FieldTraits
 * before invoking the method. Conversions report a mismatch by returning false, while calls return
 * an error text that is empty on success.
 */
#include "engine/reflect/registry.hpp"

#include <fmt/format.h>

#include <cmath>

#include "engine/core/gameobject.hpp"

namespace hp {

// --- Value ---

bool Value::toNumber(double& out) const {
    // A boolean counts as 1 or 0 and an enumeration as its number. For other kinds `out` is left
    // untouched and the result is false.
    if (auto* b = as<bool>())
        out = *b ? 1 : 0;
    else if (auto* i = as<int32_t>())
        out = *i;
    else if (auto* f = as<float>())
        out = *f;
    else if (auto* e = as<EnumValue>())
        out = e->value;
    else
        return false;
    return true;
}

// Meant for display: lists and call arguments recurse through toString(), and text inside them is
// not quoted, so the list of "a" and "b" reads [a, b].
std::string Value::toString() const {
    struct V {
        std::string operator()(std::monostate) const { return "none"; }
        std::string operator()(bool b) const { return b ? "true" : "false"; }
        std::string operator()(int32_t i) const { return std::to_string(i); }
        std::string operator()(float f) const { return fmt::format("{}", f); }
        std::string operator()(const std::string& s) const { return s; }
        std::string operator()(const Vec3& v) const {
            return fmt::format("({}, {}, {})", v.x, v.y, v.z);
        }
        std::string operator()(const Quat& q) const {
            return fmt::format("({}, {}, {}, {})", q.x, q.y, q.z, q.w);
        }
        std::string operator()(const Color& c) const {
            return fmt::format("({}, {}, {}, {})", c.r, c.g, c.b, c.a);
        }
        std::string operator()(const EnumValue& e) const {
            // A number without a name is printed as it is: with three names, value 1 gives the
            // second name and value 3 gives "3".
            if (e.info && e.value >= 0 && static_cast<size_t>(e.value) < e.info->names.size())
                return e.info->names[static_cast<size_t>(e.value)];
            return std::to_string(e.value);
        }
        std::string operator()(const ObjectRef& r) const {
            Object* o = r.ref.tryGet();
            // A reference that was never set and one whose object has since gone both fail
            // tryGet(); empty() tells them apart.
            if (!o) return r.ref.empty() ? "none" : "(destroyed)";
            return o->describe();
        }
        std::string operator()(const List& l) const {
            std::string s = "[";
            for (size_t i = 0; i < l.size(); ++i) s += (i ? ", " : "") + l[i].toString();
            return s + "]";
        }
        std::string operator()(const CallSpec& c) const {
            Object* o = c.target.tryGet();
            std::string t = o ? o->describe() : "none";
            return fmt::format("{}.{}({})", t, c.op, c.arg ? c.arg->toString() : "");
        }
    };
    return std::visit(V{}, data);
}

// List types recurse through their element, so a nested list reads "list of list of int".
std::string TypeDesc::describe() const {
    switch (kind) {
        case ValueKind::none:
            return "nothing";
        case ValueKind::boolean:
            return "bool";
        case ValueKind::integer:
            return "int";
        case ValueKind::real:
            return "float";
        case ValueKind::text:
            return "text";
        case ValueKind::vec3:
            return "vec3";
        case ValueKind::quat:
            return "quat";
        case ValueKind::color:
            return "colour";
        case ValueKind::enumeration:
            return enumInfo ? enumInfo->name : "enum";
        case ValueKind::ref:
            return refClassName() + " reference";
        case ValueKind::list:
            return "list of " + (element ? element->describe() : "?");
        case ValueKind::call:
            return "call";
    }
    return "?";
}

bool TypeDesc::refIsGameObject() const {
    return refType == typeid(GameObject);
}

// GameObject is answered before the registry is asked. An unregistered type falls back to the
// type_info name, whose spelling depends on the compiler.
std::string TypeDesc::refClassName() const {
    if (refIsGameObject()) return "GameObject";
    const std::string& n = classNameOf(refType);
    return n.empty() ? std::string(refType.name()) : n;
}

// --- FieldTraits ---

bool FieldTraits<bool>::from(const Value& v, bool& out) {
    // Only a real boolean is accepted; the integers 0 and 1 are refused.
    if (auto* b = v.as<bool>()) {
        out = *b;
        return true;
    }
    return false;
}

bool FieldTraits<int32_t>::from(const Value& v, int32_t& out) {
    // A float is refused even when whole, so 2.0 does not silently become 2.
    if (auto* i = v.as<int32_t>()) {
        out = *i;
        return true;
    }
    return false;
}

bool FieldTraits<float>::from(const Value& v, float& out) {
    if (auto* f = v.as<float>())
        out = *f;
    else if (auto* i = v.as<int32_t>())
        out = static_cast<float>(*i);
    else
        return false;
    // NaN and infinity are refused, but `out` has already been overwritten by then. Callers that
    // must keep the old value convert into a temporary, as the ClassBuilder setters do.
    return std::isfinite(out);
}

bool FieldTraits<std::string>::from(const Value& v, std::string& out) {
    if (auto* s = v.as<std::string>()) {
        out = *s;
        return true;
    }
    return false;
}

bool FieldTraits<Vec3>::from(const Value& v, Vec3& out) {
    if (auto* p = v.as<Vec3>()) {
        out = *p;
        // As with floats, `out` is written even when a component is not finite and the result is
        // false.
        return std::isfinite(out.x) && std::isfinite(out.y) && std::isfinite(out.z);
    }
    return false;
}

bool FieldTraits<Quat>::from(const Value& v, Quat& out) {
    if (auto* q = v.as<Quat>()) {
        float len = glm::length(*q);
        // A length near zero gives no direction to normalise, and dividing by it would blow up.
        // Otherwise the result is scaled to unit length: (0, 0, 0, 2) has length 2 and becomes (0,
        // 0, 0, 1).
        if (!std::isfinite(len) || len < 1e-6f) return false;
        // Already unit: keep it bit for bit so scene files round-trip exactly.
        out = std::abs(len - 1.f) <= 1e-6f ? *q : *q / len;
        return true;
    }
    // Three numbers are also accepted, as Euler angles.
    if (auto* e = v.as<Vec3>()) {
        out = quatFromEuler(*e);
        return true;
    }
    return false;
}

bool FieldTraits<Color>::from(const Value& v, Color& out) {
    if (auto* c = v.as<Color>()) {
        out = *c;
        return true;
    }
    return false;
}

bool FieldTraits<CallSpec>::from(const Value& v, CallSpec& out) {
    if (auto* c = v.as<CallSpec>()) {
        out = *c;
        return true;
    }
    return false;
}

// --- ClassInfo ---

const ClassInfo* ClassInfo::base() const {
    if (!baseResolved_) {
        baseCache_ = baseType_ == typeid(void) ? nullptr : Registry::global().find(baseType_);
        // A base that is not registered yet leaves this false, so the next call looks again
        // instead of remembering the miss. A class without a base, marked by typeid(void), is
        // settled at once.
        baseResolved_ = baseCache_ || baseType_ == typeid(void);
    }
    return baseCache_;
}

bool ClassInfo::isA(const ClassInfo& other) const {
    // Compares ClassInfo addresses, so a class is also a subclass of itself. The walk ends early
    // at a base that was never registered.
    for (const ClassInfo* c = this; c; c = c->base())
        if (c == &other) return true;
    return false;
}

std::vector<const FieldInfo*> ClassInfo::fields() const {
    std::vector<const FieldInfo*> out;
    if (const ClassInfo* b = base()) out = b->fields();
    for (auto& f : fields_) {
        // A redeclared field replaces the inherited one and moves to the derived class's place:
        // base fields a, b with derived fields a, c give b, a, c. The returned pointers refer into
        // fields_ and last only while no field is added to that class.
        std::erase_if(out, [&](const FieldInfo* g) { return g->name == f.name; });
        out.push_back(&f);
    }
    return out;
}

const FieldInfo* ClassInfo::field(std::string_view n) const {
    // Starts at the most derived class, so a redeclared field is found before the inherited one.
    for (const ClassInfo* c = this; c; c = c->base())
        for (auto& f : c->fields_)
            if (f.name == n) return &f;
    return nullptr;
}

std::vector<const OpInfo*> ClassInfo::ops() const {
    std::vector<const OpInfo*> out;
    if (const ClassInfo* b = base()) out = b->ops();
    for (auto& o : ops_) {
        // Same rule as fields(): a derived operation removes the inherited one of that name and is
        // listed after the remaining base operations.
        std::erase_if(out, [&](const OpInfo* g) { return g->name == o.name; });
        out.push_back(&o);
    }
    return out;
}

const OpInfo* ClassInfo::op(std::string_view n) const {
    for (const ClassInfo* c = this; c; c = c->base())
        for (auto& o : c->ops_)
            if (o.name == n) return &o;
    return nullptr;
}

// --- Registry ---

Registry& Registry::global() {
    // Built on first use, so registrations run by static initialisers in different source files
    // can arrive in any order.
    static Registry r;
    // A second static makes the installation run once, before the registry is first returned to a
    // caller.
    [[maybe_unused]] static const bool installed = (ClassDirectory::install(&r), true);
    return r;
}

ClassInfo& Registry::add(std::string name, std::type_index t) {
    auto info = std::make_unique<ClassInfo>();
    info->name_ = name;
    info->type_ = t;
    ClassInfo& ref = *info;
    // Both maps are checked before either changes, so a refused registration leaves no half-made
    // entry. When both are taken, the name is the one reported.
    const bool nameTaken = byName_.count(name) > 0, typeTaken = byType_.count(t) > 0;
    if (nameTaken || typeTaken) {
        problems_.push_back(nameTaken ? fmt::format("class '{}' is registered twice", name)
                                      : fmt::format("class '{}' is registered again as '{}'",
                                                    byType_.at(t)->name(), name));
        // The caller still gets a live ClassInfo for its builder to fill, but find() and classes()
        // do not reach it and its index stays -1.
        refused_.push_back(std::move(info));
        return ref;
    }
    // Taken before the insertion below, so the first class gets 0, the second 1, and refused
    // classes leave no gaps.
    ref.index_ = static_cast<int>(byType_.size());
    byType_[t] = &ref;
    byName_[std::move(name)] = std::move(info);
    return ref;
}

const ClassInfo* Registry::find(std::string_view name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second.get();
}

const ClassInfo* Registry::find(std::type_index t) const {
    auto it = byType_.find(t);
    return it == byType_.end() ? nullptr : it->second;
}

std::vector<const ClassInfo*> Registry::classes() const {
    std::vector<const ClassInfo*> out;
    // The map is ordered by name, so the list is alphabetical and does not depend on registration
    // order.
    for (auto& [n, c] : byName_) out.push_back(c.get());
    return out;
}

std::unique_ptr<Component> Registry::createComponent(std::string_view name) const {
    const ClassInfo* c = find(name);
    // This check is what makes the static_cast at the end valid. Classes that are abstract or have
    // no default constructor have no factory, and create() gives null for them.
    if (!c || !c->isComponent()) return nullptr;
    std::unique_ptr<Object> o = c->create();
    if (!o) return nullptr;
    // callOperation() and game object bindings read this pointer and do not fall back to a lookup
    // by type, so a component without it has no operations for them.
    o->setClassInfo(c);
    return std::unique_ptr<Component>(static_cast<Component*>(o.release()));
}

std::string Registry::callOperation(Component& target, std::string_view op) const {
    const ClassInfo* c = target.classInfo();
    if (!c || !c->op(op)) return fmt::format("{} has no operation '{}'", target.typeName(), op);
    // An operation that takes an argument receives an empty Value here. Its conversion then throws
    // SceneError, except for a Ref parameter, which accepts it as a null reference.
    return call(target, op, Value());
}

std::string Registry::call(Object& target, std::string_view op, const Value& arg) {
    const ClassInfo* c = target.classInfo();
    // Objects without class information are looked up by their exact dynamic type; an unregistered
    // subclass does not fall back to its registered base.
    if (!c) c = global().find(typeid(target));
    const OpInfo* o = c ? c->op(op) : nullptr;
    if (!o) return fmt::format("{} has no operation '{}'", target.typeName(), op);
    // An argument given to an operation that takes none is dropped. A wrong argument type is not
    // returned as text: the operation's wrapper throws SceneError.
    if (o->arg.kind == ValueKind::none) {
        o->call(target, Value());
    } else {
        o->call(target, arg);
    }
    return {};
}

std::string Registry::call(const CallSpec& binding) {
    Object* t = binding.target.tryGet();
    if (!t) return "binding target is missing";
    // A copy, so the argument lasts through the operation even if that changes the binding.
    Value arg = binding.arg ? *binding.arg : Value();
    if (auto* go = dynamic_cast<GameObject*>(t)) {
        // Handled before the components are searched, so a component operation of the same name is
        // not reached through its game object. The argument must be a real boolean; an integer 1
        // is refused.
        if (binding.op == "SetActive") {
            const bool* b = arg.as<bool>();
            if (!b) return "SetActive needs true or false";
            go->setActive(*b);
            return {};
        }
        for (auto& comp : go->components()) {
            const ClassInfo* c = comp->classInfo();
            // Returns straight after the first match, so later components with the same operation
            // are not called and the loop does not go on over a list the operation may have
            // changed.
            if (c && c->op(binding.op)) return call(*comp, binding.op, arg);
        }
        return fmt::format("{} has no component with operation '{}'", go->path(), binding.op);
    }
    return call(*t, binding.op, arg);
}

const std::string& classNameOf(std::type_index t) {
    // Static because the function returns a reference: unregistered types all share this one empty
    // string.
    static const std::string none;
    const ClassInfo* c = Registry::global().find(t);
    return c ? c->name() : none;
}

}  // namespace hp
