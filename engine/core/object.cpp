/*
 * Gives each object a handle table slot for its lifetime and works out its type name.
 */
#include "engine/core/object.hpp"

#include <cxxabi.h>

#include <memory>
#include <typeinfo>
#include <vector>

#include "engine/core/class_directory.hpp"

namespace hp {

Object::Object() {
    HandleTable& t = handles_;
    if (t.slots.empty()) t.slots.emplace_back();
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
    HandleSlot& s = handles_.slots[index_];
    s.object = nullptr;
    // Outdates existing handles before the slot is reused: a Ref holding (5, 1) finds nothing once
    // slot 5 moves to generation 2, even with a new object in it.
    ++s.generation;
    handles_.free.push_back(index_);
}

std::string Object::typeName() const {
    if (const ClassDirectory* d = ClassDirectory::current(); d && class_)
        return d->className(*class_);
    int status = 0;
    // The demangled name is malloc'd, hence std::free as the deleter.
    std::unique_ptr<char, void (*)(void*)> n(
        abi::__cxa_demangle(typeid(*this).name(), nullptr, nullptr, &status), std::free);
    std::string s = status == 0 && n ? n.get() : typeid(*this).name();
    if (auto p = s.rfind("::"); p != std::string::npos) s = s.substr(p + 2);
    return s;
}

}  // namespace hp
