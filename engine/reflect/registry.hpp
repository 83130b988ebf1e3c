#pragma once
// The class registry: components and assets registered once by name, with their fields and
// operations, so scene files, button bindings, delayed calls, the scenario runner and the
// inspector can reach them by name.
//
//   HP_REGISTER(UICheckerParking)
//       .field("LevelIndexParking", &UICheckerParking::LevelIndexParking)
//       .op("PauseButton", &UICheckerParking::PauseButton)
//       .instance(&UICheckerParking::instance);
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/class_directory.hpp"
#include "engine/core/component.hpp"
#include "engine/core/file_read.hpp"
#include "engine/core/scene.hpp"
#include "engine/reflect/value.hpp"

namespace hp {

class GameObject;
template <class T>
class ClassBuilder;

struct FieldInfo {
    std::string name;
    TypeDesc type;
    std::function<Value(const Object&)> get;
    // Returns an error text, empty on success.
    std::function<std::string(Object&, const Value&)> set;
    // A file name found inside an asset folder (ClassBuilder::fileName): the scene reader
    // reports one that is absolute or leads out with "..".
    bool isAssetFileName = false;
};

struct OpInfo {
    std::string name;
    TypeDesc arg;  // kind none: no argument
    std::function<void(Object&, const Value&)> call;
};

class ClassInfo {
  public:
    const std::string& name() const { return name_; }
    bool isComponent() const { return isComponent_; }
    bool isAsset() const { return !isComponent_; }
    int executionOrder() const { return order_; }
    const ClassInfo* base() const;
    // True when o is an instance of this class (or a subclass).
    bool matches(const Object& o) const { return isInstance_(o); }
    bool isA(const ClassInfo& other) const;

    // Own and inherited fields, base first.
    std::vector<const FieldInfo*> fields() const;
    const FieldInfo* field(std::string_view name) const;
    std::vector<const OpInfo*> ops() const;
    const OpInfo* op(std::string_view name) const;

    std::unique_ptr<Object> create() const { return factory_ ? factory_() : nullptr; }
    // Setting a field reaches beyond the instance (a process-wide value): scene loads build
    // such components at once, never later.
    bool setsSharedState() const { return sharedState_; }
    // Dense number among the registered classes (0 .. Registry::classCount() - 1).
    int index() const { return index_; }
    // The class's current instance, or null when it has none (or it is gone).
    bool hasInstance() const { return bool(instance_); }
    Object* currentInstance() const { return instance_ ? instance_() : nullptr; }

  private:
    template <class T>
    friend class ClassBuilder;
    friend class Registry;

    std::string name_;
    bool isComponent_ = true;
    int order_ = 0;
    std::type_index type_ = typeid(void);
    std::type_index baseType_ = typeid(void);
    // Resolved on first use: registration order across files is not known.
    mutable const ClassInfo* baseCache_ = nullptr;
    mutable bool baseResolved_ = false;
    bool sharedState_ = false;
    int index_ = -1;
    std::function<std::unique_ptr<Object>()> factory_;
    std::function<bool(const Object&)> isInstance_;
    std::function<Object*()> instance_;
    std::vector<FieldInfo> fields_;
    std::vector<OpInfo> ops_;
};

// The process's class registry. The global one serves core as its class directory.
class Registry final : public ClassDirectory {
  public:
    static Registry& global();

    // A second registration of a name (or of a type) is refused: the first stays, and the
    // error is kept here for start-up to report.
    const std::vector<std::string>& problems() const { return problems_; }

    const ClassInfo* find(std::string_view name) const;
    const ClassInfo* find(std::type_index t) const;
    template <class T>
    const ClassInfo* find() const {
        return find(typeid(T));
    }
    std::vector<const ClassInfo*> classes() const;

    template <class T>
    ClassBuilder<T> define(std::string name);

    // Calls a registered operation; returns an error text, empty on success.
    static std::string call(Object& target, std::string_view op, const Value& arg);
    // Runs a binding: SetActive on a game object, or the operation on the target component (or
    // on the first component of the target object that has it).
    static std::string call(const CallSpec& binding);
    // Makes a component of a registered class by name; null when unknown or not a component.
    std::unique_ptr<Component> createComponent(std::string_view name) const;

    // ClassDirectory
    const ClassInfo* findClass(std::string_view name) const override { return find(name); }
    const ClassInfo* findClass(std::type_index t) const override { return find(t); }
    const std::string& className(const ClassInfo& c) const override { return c.name(); }
    bool isInstance(const ClassInfo& c, const Object& o) const override { return c.matches(o); }
    int executionOrder(const ClassInfo& c) const override { return c.executionOrder(); }
    bool isSubclass(const ClassInfo& c, const ClassInfo& base) const override {
        return c.isA(base);
    }
    int classIndex(const ClassInfo& c) const override { return c.index(); }
    int classCount() const override { return static_cast<int>(byType_.size()); }
    std::string callOperation(Component& target, std::string_view op) const override;

  private:
    ClassInfo& add(std::string name, std::type_index t);
    std::map<std::string, std::unique_ptr<ClassInfo>, std::less<>> byName_;
    std::unordered_map<std::type_index, ClassInfo*> byType_;
    // Builders of refused registrations write here, never into a registered class.
    std::vector<std::unique_ptr<ClassInfo>> refused_;
    std::vector<std::string> problems_;
};

// Conversion between C++ field types and Values.
template <class T, class = void>
struct FieldTraits;

template <>
struct FieldTraits<bool> {
    static TypeDesc type() { return {ValueKind::boolean}; }
    static Value to(bool v) { return Value(v); }
    static bool from(const Value& v, bool& out);
};
template <>
struct FieldTraits<int32_t> {
    static TypeDesc type() { return {ValueKind::integer}; }
    static Value to(int32_t v) { return Value(v); }
    static bool from(const Value& v, int32_t& out);
};
template <>
struct FieldTraits<float> {
    static TypeDesc type() { return {ValueKind::real}; }
    static Value to(float v) { return Value(v); }
    static bool from(const Value& v, float& out);
};
template <>
struct FieldTraits<std::string> {
    static TypeDesc type() { return {ValueKind::text}; }
    static Value to(const std::string& v) { return Value(v); }
    static bool from(const Value& v, std::string& out);
};
template <>
struct FieldTraits<Vec3> {
    static TypeDesc type() { return {ValueKind::vec3}; }
    static Value to(const Vec3& v) { return Value(v); }
    static bool from(const Value& v, Vec3& out);
};
template <>
struct FieldTraits<Quat> {
    static TypeDesc type() { return {ValueKind::quat}; }
    static Value to(const Quat& v) { return Value(v); }
    static bool from(const Value& v, Quat& out);
};
template <>
struct FieldTraits<Color> {
    static TypeDesc type() { return {ValueKind::color}; }
    static Value to(const Color& v) { return Value(v); }
    static bool from(const Value& v, Color& out);
};
template <class E>
struct FieldTraits<E, std::enable_if_t<std::is_enum_v<E>>> {
    static TypeDesc type() {
        TypeDesc d{ValueKind::enumeration};
        d.enumInfo = &EnumTraits<E>::info();
        return d;
    }
    static Value to(E v) {
        return Value(EnumValue{static_cast<int32_t>(v), &EnumTraits<E>::info()});
    }
    static bool from(const Value& v, E& out) {
        const auto* e = v.as<EnumValue>();
        int32_t n = 0;
        if (e)
            n = e->value;
        else if (auto* i = v.as<int32_t>())
            n = *i;
        else
            return false;
        if (n < 0 || n >= static_cast<int32_t>(EnumTraits<E>::info().names.size())) return false;
        out = static_cast<E>(n);
        return true;
    }
};
template <>
struct FieldTraits<CallSpec> {
    static TypeDesc type() { return {ValueKind::call}; }
    static Value to(const CallSpec& v) { return Value(v); }
    static bool from(const Value& v, CallSpec& out);
};

const std::string& classNameOf(std::type_index t);  // "" when unregistered

template <class T>
struct FieldTraits<Ref<T>> {
    static TypeDesc type() {
        TypeDesc d{ValueKind::ref};
        d.refType = typeid(T);
        d.refIsAsset = std::is_base_of_v<Asset, T>;
        d.accepts = [](const Object& o) { return dynamic_cast<const T*>(&o) != nullptr; };
        return d;
    }
    static Value to(const Ref<T>& r) {
        return Value(ObjectRef{Ref<Object>::fromRaw(r.rawIndex(), r.rawGeneration())});
    }
    static bool from(const Value& v, Ref<T>& out) {
        if (v.isNone()) {
            out.reset();
            return true;
        }
        const auto* r = v.as<ObjectRef>();
        if (!r) return false;
        Object* o = r->ref.tryGet();
        if (!o) {
            out.reset();
            return r->ref.empty();
        }
        T* t = dynamic_cast<T*>(o);
        if (!t) return false;
        out = Ref<T>(t);
        return true;
    }
};

template <class T>
struct FieldTraits<std::vector<T>> {
    static TypeDesc type() {
        TypeDesc d{ValueKind::list};
        d.element = std::make_shared<TypeDesc>(FieldTraits<T>::type());
        return d;
    }
    static Value to(const std::vector<T>& v) {
        Value::List l;
        l.reserve(v.size());
        for (const auto& e : v) l.push_back(FieldTraits<T>::to(e));
        return Value(std::move(l));
    }
    static bool from(const Value& v, std::vector<T>& out) {
        const auto* l = v.as<Value::List>();
        if (!l) return false;
        std::vector<T> tmp(l->size());
        for (size_t i = 0; i < l->size(); ++i) {
            T e{};
            if (!FieldTraits<T>::from((*l)[i], e)) return false;
            tmp[i] = std::move(e);
        }
        out = std::move(tmp);
        return true;
    }
};

template <class T>
class ClassBuilder {
  public:
    explicit ClassBuilder(ClassInfo& c) : c_(&c) {}

    template <class M, class B>
    ClassBuilder field(std::string name, M B::*member) {
        static_assert(std::is_base_of_v<B, T>);
        FieldInfo f;
        f.name = std::move(name);
        f.type = FieldTraits<M>::type();
        f.get = [member](const Object& o) {
            return FieldTraits<M>::to(static_cast<const B&>(static_cast<const T&>(o)).*member);
        };
        f.set = [member, n = f.name](Object& o, const Value& v) -> std::string {
            M tmp{};
            if (!FieldTraits<M>::from(v, tmp)) return "wrong value type for " + n;
            static_cast<B&>(static_cast<T&>(o)).*member = std::move(tmp);
            return {};
        };
        c_->fields_.push_back(std::move(f));
        return *this;
    }

    // A file name that data gives, looked up inside an asset folder: an absolute name or one
    // leading out with ".." is refused like a value of the wrong type.
    template <class B>
    ClassBuilder fileName(std::string name, std::string B::*member) {
        field(name, member);
        c_->fields_.back().isAssetFileName = true;
        c_->fields_.back().set = [member, n = std::move(name)](Object& o, const Value& v) {
            std::string tmp;
            if (!FieldTraits<std::string>::from(v, tmp)) return "wrong value type for " + n;
            if (std::string why = assetNameProblem(tmp); !why.empty())
                return n + " '" + tmp + "' " + why;
            static_cast<B&>(static_cast<T&>(o)).*member = std::move(tmp);
            return std::string();
        };
        return *this;
    }

    // A field read and written through accessors (clamping, side effects).
    template <class G, class S>
    ClassBuilder property(std::string name, G getter, S setter) {
        using M = std::decay_t<std::invoke_result_t<G, const T&>>;
        FieldInfo f;
        f.name = std::move(name);
        f.type = FieldTraits<M>::type();
        f.get = [getter](const Object& o) {
            return FieldTraits<M>::to(std::invoke(getter, static_cast<const T&>(o)));
        };
        f.set = [setter, n = f.name](Object& o, const Value& v) -> std::string {
            M tmp{};
            if (!FieldTraits<M>::from(v, tmp)) return "wrong value type for " + n;
            std::invoke(setter, static_cast<T&>(o), std::move(tmp));
            return {};
        };
        c_->fields_.push_back(std::move(f));
        return *this;
    }

    template <class R, class B>
    ClassBuilder op(std::string name, R (B::*fn)()) {
        static_assert(std::is_base_of_v<B, T>);
        OpInfo op;
        op.name = std::move(name);
        op.call = [fn](Object& o, const Value&) { (static_cast<B&>(static_cast<T&>(o)).*fn)(); };
        c_->ops_.push_back(std::move(op));
        return *this;
    }

    template <class R, class B, class A>
    ClassBuilder op(std::string name, R (B::*fn)(A)) {
        static_assert(std::is_base_of_v<B, T>);
        using M = std::decay_t<A>;
        OpInfo op;
        op.name = std::move(name);
        op.arg = FieldTraits<M>::type();
        op.call = [fn, n = op.name](Object& o, const Value& v) {
            M tmp{};
            if (!FieldTraits<M>::from(v, tmp))
                throw SceneError("wrong argument type for operation " + n);
            (static_cast<B&>(static_cast<T&>(o)).*fn)(std::move(tmp));
        };
        c_->ops_.push_back(std::move(op));
        return *this;
    }

    // Fields and operations of a registered base class are found through this class too.
    template <class B>
    ClassBuilder inherits() {
        static_assert(std::is_base_of_v<B, T>);
        c_->baseType_ = typeid(B);
        return *this;
    }

    // Its fields write process-wide values (see ClassInfo::setsSharedState).
    ClassBuilder sharedState() {
        c_->sharedState_ = true;
        return *this;
    }

    // Creation steps of lower orders run first when a scene loads (default 0).
    ClassBuilder order(int o) {
        c_->order_ = o;
        return *this;
    }

    template <class I>
    ClassBuilder instance(Ref<I>* staticRef) {
        c_->instance_ = [staticRef]() -> Object* { return staticRef->tryGet(); };
        return *this;
    }

  private:
    ClassInfo* c_;
};

template <class T>
ClassBuilder<T> Registry::define(std::string name) {
    ClassInfo& c = add(std::move(name), typeid(T));
    c.isComponent_ = std::is_base_of_v<Component, T>;
    if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>) {
        c.factory_ = []() -> std::unique_ptr<Object> {
            auto p = std::make_unique<T>();
            if constexpr (std::is_base_of_v<Component, T>) p->setStepMask(stepMaskOf<T>());
            return p;
        };
    }
    c.isInstance_ = [](const Object& o) { return dynamic_cast<const T*>(&o) != nullptr; };
    return ClassBuilder<T>(c);
}

}  // namespace hp

#define HP_CONCAT2(a, b) a##b
#define HP_CONCAT(a, b) HP_CONCAT2(a, b)
// Registers a class at start-up; chain .field(), .op(), .order(), .instance(), .inherits().
#define HP_REGISTER(Type)                                                                        \
    [[maybe_unused]] static const ::hp::ClassBuilder<Type> HP_CONCAT(hp_registered_, __LINE__) = \
        ::hp::Registry::global().define<Type>(#Type)
