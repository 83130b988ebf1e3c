#include "engine/core/object.hpp"

#include <cxxabi.h>

#include <memory>
#include <typeinfo>
#include <vector>

#include "engine/core/class_directory.hpp"

namespace hp {
namespace {

struct Slot {
    Object* object = nullptr;
    uint32_t generation = 1;
};

// Handle table of every live object in the process. Slot 0 stands for "empty".
struct HandleTable {
    std::vector<Slot> slots{Slot{}};
    std::vector<uint32_t> free;
};

HandleTable& table() {
    static HandleTable t;
    return t;
}

}  // namespace

Object::Object() {
    HandleTable& t = table();
    if (!t.free.empty()) {
        index_ = t.free.back();
        t.free.pop_back();
    } else {
        index_ = static_cast<uint32_t>(t.slots.size());
        t.slots.emplace_back();
    }
    t.slots[index_].object = this;
    generation_ = t.slots[index_].generation;
}

Object::~Object() {
    HandleTable& t = table();
    Slot& s = t.slots[index_];
    s.object = nullptr;
    ++s.generation;
    t.free.push_back(index_);
}

Object* Object::lookup(uint32_t index, uint32_t generation) noexcept {
    if (index == 0) return nullptr;
    HandleTable& t = table();
    if (index >= t.slots.size()) return nullptr;
    const Slot& s = t.slots[index];
    return s.generation == generation ? s.object : nullptr;
}

std::string Object::typeName() const {
    if (const ClassDirectory* d = ClassDirectory::current(); d && class_)
        return d->className(*class_);
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> n(
        abi::__cxa_demangle(typeid(*this).name(), nullptr, nullptr, &status), std::free);
    std::string s = status == 0 && n ? n.get() : typeid(*this).name();
    if (auto p = s.rfind("::"); p != std::string::npos) s = s.substr(p + 2);
    return s;
}

}  // namespace hp
