#pragma once
// Engine objects (game objects, components, assets) and weak handles to them.
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/errors.hpp"

namespace hp {

class ClassInfo;

// Base of everything a scene can reference. Each live object owns a slot in the process's
// handle table; a Ref holds (slot, generation) and finds nothing once the object is gone.
class Object {
  public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    uint32_t handleIndex() const { return index_; }
    uint32_t handleGeneration() const { return generation_; }
    // Name used in log lines: the object path for scene objects.
    virtual std::string describe() const = 0;
    // Registered class, or null for unregistered types.
    const ClassInfo* classInfo() const { return class_; }
    void setClassInfo(const ClassInfo* c) { class_ = c; }
    std::string typeName() const;

    // Looks a handle up; null when the object is gone. Inline: every Ref dereference is one.
    static Object* lookup(uint32_t index, uint32_t generation) noexcept {
        if (index == 0 || index >= handles_.slots.size()) return nullptr;
        const HandleSlot& s = handles_.slots[index];
        return s.generation == generation ? s.object : nullptr;
    }

  private:
    struct HandleSlot {
        Object* object = nullptr;
        uint32_t generation = 1;
    };
    // Every live object of the process. Slot 0 stands for "empty" (added by the first object).
    // Constant-initialised, so objects made while the program starts find it ready.
    struct HandleTable {
        std::vector<HandleSlot> slots;
        std::vector<uint32_t> free;
    };
    static inline HandleTable handles_;

    uint32_t index_ = 0;
    uint32_t generation_ = 0;
    const ClassInfo* class_ = nullptr;
};

// Weak handle. Dereferencing a dead or empty Ref throws SceneError instead of touching freed
// memory.
template <class T>
class Ref {
  public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) {
        if (p) {
            index_ = static_cast<const Object*>(p)->handleIndex();
            generation_ = static_cast<const Object*>(p)->handleGeneration();
        }
    }
    Ref(T& p) : Ref(&p) {}
    template <class U, class = std::enable_if_t<std::is_base_of_v<T, U> && !std::is_same_v<T, U>>>
    Ref(const Ref<U>& other) : index_(other.rawIndex()), generation_(other.rawGeneration()) {}

    // The object, or null when empty or gone.
    T* tryGet() const noexcept { return static_cast<T*>(Object::lookup(index_, generation_)); }
    T* get() const {
        T* p = tryGet();
        if (!p)
            throw SceneError(empty() ? "missing reference (not set)"
                                     : "missing reference (destroyed)");
        return p;
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    bool alive() const noexcept { return tryGet() != nullptr; }
    explicit operator bool() const noexcept { return alive(); }
    bool empty() const noexcept { return index_ == 0; }
    void reset() { index_ = generation_ = 0; }

    uint32_t rawIndex() const { return index_; }
    uint32_t rawGeneration() const { return generation_; }
    static Ref fromRaw(uint32_t index, uint32_t generation) {
        Ref r;
        r.index_ = index;
        r.generation_ = generation;
        return r;
    }
    template <class U>
    friend bool operator==(const Ref& a, const Ref<U>& b) {
        return a.index_ == b.rawIndex() && a.generation_ == b.rawGeneration();
    }
    friend bool operator==(const Ref& a, std::nullptr_t) { return !a.alive(); }

  private:
    uint32_t index_ = 0;
    uint32_t generation_ = 0;
};

}  // namespace hp
