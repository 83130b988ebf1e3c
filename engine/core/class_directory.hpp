#pragma once
// What the object model needs to know about registered classes. The class registry (one layer
// up, engine/reflect) implements this and installs itself when it is made, so core can find a
// class by name, order creation steps and run delayed calls without depending on it.
#include <string>
#include <string_view>
#include <typeindex>

namespace hp {

class ClassInfo;
class Component;
class Object;

class ClassDirectory {
  public:
    virtual ~ClassDirectory() = default;
    virtual const ClassInfo* findClass(std::string_view name) const = 0;
    virtual const ClassInfo* findClass(std::type_index t) const = 0;
    virtual const std::string& className(const ClassInfo& c) const = 0;
    // True when o is an instance of c (or of a subclass).
    virtual bool isInstance(const ClassInfo& c, const Object& o) const = 0;
    virtual int executionOrder(const ClassInfo& c) const = 0;
    // True when c is `base` or registered as one of its subclasses.
    virtual bool isSubclass(const ClassInfo& c, const ClassInfo& base) const = 0;
    // Dense class numbers, for tables by class: 0 .. classCount() - 1, -1 for a class it
    // does not hold.
    virtual int classIndex(const ClassInfo& c) const = 0;
    virtual int classCount() const = 0;
    // Runs a registered operation without argument; returns an error text, empty on success.
    virtual std::string callOperation(Component& target, std::string_view op) const = 0;

    // Null until the registry exists (a program without registered classes).
    static const ClassDirectory* current() { return current_; }
    static void install(const ClassDirectory* d) { current_ = d; }

  private:
    static inline const ClassDirectory* current_ = nullptr;
};

}  // namespace hp
