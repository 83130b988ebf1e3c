#pragma once
// Values that fields and operations take, independent of the C++ type behind them.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <variant>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/object.hpp"

namespace hp {

class ClassInfo;
struct EnumInfo;
struct Value;

enum class ValueKind {
    none,
    boolean,
    integer,
    real,
    text,
    vec3,
    quat,
    color,
    enumeration,
    ref,
    list,
    call
};

// A button binding or any "call this operation on that object" entry.
struct CallSpec {
    Ref<Object> target;          // a GameObject (any component with the operation) or a component
    std::string op;              // registered operation, or "SetActive" on a game object
    std::shared_ptr<Value> arg;  // none for a 0-argument operation
    friend bool operator==(const CallSpec& a, const CallSpec& b);
};

struct EnumValue {
    int32_t value = 0;
    const EnumInfo* info = nullptr;
    friend bool operator==(const EnumValue& a, const EnumValue& b) { return a.value == b.value; }
};

struct ObjectRef {
    Ref<Object> ref;
    friend bool operator==(const ObjectRef& a, const ObjectRef& b) { return a.ref == b.ref; }
};

struct Value {
    using List = std::vector<Value>;
    std::variant<std::monostate, bool, int32_t, float, std::string, Vec3, Quat, Color, EnumValue,
                 ObjectRef, List, CallSpec>
        data;

    Value() = default;
    Value(bool b) : data(b) {}
    Value(int32_t i) : data(i) {}
    Value(float f) : data(f) {}
    Value(std::string s) : data(std::move(s)) {}
    Value(const char* s) : data(std::string(s)) {}
    Value(Vec3 v) : data(v) {}
    Value(Quat q) : data(q) {}
    Value(Color c) : data(c) {}
    Value(EnumValue e) : data(e) {}
    Value(ObjectRef r) : data(r) {}
    Value(List l) : data(std::move(l)) {}
    Value(CallSpec c) : data(std::move(c)) {}

    ValueKind kind() const { return static_cast<ValueKind>(data.index()); }
    bool isNone() const { return data.index() == 0; }
    template <class T>
    const T* as() const {
        return std::get_if<T>(&data);
    }
    template <class T>
    T* as() {
        return std::get_if<T>(&data);
    }
    // Numbers as double (bool, int, float, enum); false when not a number.
    bool toNumber(double& out) const;
    std::string toString() const;
    friend bool operator==(const Value& a, const Value& b) { return a.data == b.data; }
};

inline bool operator==(const CallSpec& a, const CallSpec& b) {
    bool argsEqual = (!a.arg && !b.arg) || (a.arg && b.arg && *a.arg == *b.arg);
    return a.target == b.target && a.op == b.op && argsEqual;
}

// Names of an enum's values, in order of their numbers 0..n-1.
struct EnumInfo {
    std::string name;
    std::vector<std::string> names;
    int find(std::string_view n) const {
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == n) return static_cast<int>(i);
        return -1;
    }
};

template <class E>
struct EnumTraits;  // specialised by HP_ENUM

// HP_ENUM(Preset, "simulator", "fun") next to `enum class Preset { simulator, fun };`
#define HP_ENUM(E, ...)                                       \
    template <>                                               \
    struct hp::EnumTraits<E> {                                \
        static const ::hp::EnumInfo& info() {                 \
            static const ::hp::EnumInfo i{#E, {__VA_ARGS__}}; \
            return i;                                         \
        }                                                     \
    }

// The type a field or operation argument has, as the scene reader and runner see it.
struct TypeDesc {
    TypeDesc() = default;
    TypeDesc(ValueKind k) : kind(k) {}
    ValueKind kind = ValueKind::none;
    const EnumInfo* enumInfo = nullptr;
    // For references: the C++ type the target must have (GameObject, a component or an asset).
    std::type_index refType = typeid(void);
    bool refIsAsset = false;
    std::function<bool(const Object&)> accepts;
    std::shared_ptr<TypeDesc> element;  // for lists
    std::string describe() const;
    bool refIsGameObject() const;
    // Registered name of the referenced class ("GameObject" for objects).
    std::string refClassName() const;
};

}  // namespace hp
