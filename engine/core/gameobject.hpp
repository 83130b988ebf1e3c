#pragma once
// Scene objects: a tree of named objects, each with a transform and components.
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/object.hpp"

namespace hp {

class ClassInfo;
class Component;
class GameObject;
class Scene;
class World;

// Which registered classes a walk is looking for.
using ClassFilter = std::function<bool(const ClassInfo&)>;

// A ClassFilter asked at most once a class: a walk over a level scene meets the same few
// classes thousands of times, so the answers sit in a small table by class address.
class ClassQuery {
  public:
    explicit ClassQuery(ClassFilter wanted) : wanted_(std::move(wanted)) {}
    bool wants(const ClassInfo& c) const {
        for (size_t i = slotOf(&c);; i = (i + 1) % kSlots) {
            if (slots_[i].cls == &c) return slots_[i].answer;
            if (!slots_[i].cls) return ask(c, i);
        }
    }

    // What a ChildSource worked out for this query (say, its answers as bits), tagged with the
    // source. The query lives for one walk, so the source may trust what it finds under its tag.
    struct SourceNotes {
        const void* source = nullptr;
        std::vector<uint64_t> bits;
    };
    SourceNotes& notes() const { return notes_; }

  private:
    static constexpr size_t kSlots = 256;  // kept at most half full
    struct Slot {
        const ClassInfo* cls = nullptr;
        bool answer = false;
    };
    static size_t slotOf(const ClassInfo* c) {
        return static_cast<size_t>((reinterpret_cast<uintptr_t>(c) >> 4) * 0x9E3779B97F4A7C15ull >>
                                   56) %
               kSlots;
    }
    // Asks the filter; the answer takes the empty slot `free` while the table has room.
    bool ask(const ClassInfo& c, size_t free) const;

    ClassFilter wanted_;
    mutable Slot slots_[kSlots];
    mutable size_t used_ = 0;
    mutable SourceNotes notes_;
};

// Makes an object's children the first time anything looks at them. A scene load builds what
// can run (everything outside inactive groups, and whatever a built field names); the inside
// of a group that was never active is built from its file on first use. Nothing is awake in
// there, so building later is the same as building at load time.
class ChildSource {
  public:
    virtual ~ChildSource() = default;
    // Builds every child of `parent` not built yet, in file order among those already there.
    virtual void buildChildren(GameObject& parent) = 0;
    // False when no object still to be built under `parent` has a component `wanted` accepts.
    virtual bool mayHold(const GameObject& parent, const ClassQuery& wanted) const = 0;
};

// Local pose relative to the parent. The world pose is cached: setting a local pose
// marks the object and its descendants stale, and the next read recomputes only the
// stale part of the chain (a valid cache implies a valid parent cache).
class Transform {
  public:
    explicit Transform(GameObject& owner) : owner_(owner) {}

    const Vec3& localPosition() const { return pos_; }
    const Quat& localRotation() const { return rot_; }
    const Vec3& localScale() const { return scale_; }
    void setLocalPosition(const Vec3& p);
    void setLocalRotation(const Quat& r);
    void setLocalScale(const Vec3& s);

    GameObject& gameObject() const { return owner_; }
    Transform* parent() const;

    Vec3 position() const { return world().pos; }
    Quat rotation() const { return world().rot; }
    Vec3 lossyScale() const { return world().scale; }
    void setPosition(const Vec3& world);
    void setRotation(const Quat& world);
    Vec3 localEulerAngles() const { return eulerFromQuat(rot_); }
    void setLocalEulerAngles(const Vec3& d) { setLocalRotation(quatFromEuler(d)); }
    Vec3 eulerAngles() const { return eulerFromQuat(rotation()); }
    void setEulerAngles(const Vec3& d) { setRotation(quatFromEuler(d)); }

    Vec3 forward() const { return rotation() * Vec3(0, 0, 1); }
    Vec3 right() const { return rotation() * Vec3(1, 0, 0); }
    Vec3 up() const { return rotation() * Vec3(0, 1, 0); }

    Mat4 localToWorld() const;
    Vec3 transformPoint(const Vec3& local) const;
    Vec3 inverseTransformPoint(const Vec3& world) const;
    Vec3 transformDirection(const Vec3& local) const { return rotation() * local; }
    Vec3 inverseTransformDirection(const Vec3& world) const {
        return glm::inverse(rotation()) * world;
    }

    void translate(const Vec3& delta, bool worldSpace = false);
    // Rotates by Euler degrees about the object's own axes (or world axes).
    void rotate(const Vec3& degrees, bool worldSpace = false);
    void lookAt(const Vec3& target, const Vec3& worldUp = Vec3(0, 1, 0));

    // Goes up each time the world pose goes stale (this object or one above it moved): the
    // same count at two reads of the pose means the same pose.
    uint32_t staleCount() const { return staleCount_; }
    // While something watches this transform (the physics world, for a static collider on it),
    // its pose going stale lists it, once, in World::movedTransforms(): what does not move is
    // never visited. Whoever empties that list calls unlisted() on the transforms it reads.
    void watch();
    void unwatch() {
        if (watchers_ > 0) --watchers_;
    }
    void unlisted() { listed_ = false; }

  private:
    friend class GameObject;
    struct WorldPose {
        Vec3 pos{0, 0, 0};
        Quat rot = identityQuat();
        Vec3 scale{1, 1, 1};
        glm::mat3 linear{1};  // rotation and scale of the whole chain, skew included
    };
    const WorldPose& world() const {
        if (!valid_) refresh();
        return world_;
    }
    void refresh() const;
    // Marks this transform and every descendant stale.
    void invalidate();

    GameObject& owner_;
    Vec3 pos_{0, 0, 0};
    Quat rot_ = identityQuat();
    Vec3 scale_{1, 1, 1};
    mutable WorldPose world_;
    mutable glm::mat3 localLinear_{1};  // own rotation and scale, when localLinearValid_
    mutable bool localLinearValid_ = false;
    mutable bool valid_ = false;
    // Inverse of world_.linear, worked out on the first inverseTransformPoint after a refresh.
    enum class Inverse : uint8_t { unknown, kept, singular };
    mutable Inverse inverseState_ = Inverse::unknown;
    mutable glm::mat3 inverseLinear_{1};
    uint32_t staleCount_ = 0;
    uint32_t watchers_ = 0;
    bool listed_ = false;
};

class GameObject final : public Object {
  public:
    GameObject(World& world, Scene* scene, std::string name);
    ~GameObject() override;
    // Made only by the world, in memory it keeps for reuse: a level change destroys and makes
    // about a thousand objects, which the general heap does slowly.
    static void* operator new(size_t size, World& world);
    static void operator delete(void* p, World& world);  // the constructor threw
    static void operator delete(GameObject* p, std::destroying_delete_t);

    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }
    const std::string& tag() const { return tag_; }
    void setTag(std::string t);
    bool compareTag(std::string_view t) const { return tag_ == t; }
    int layer() const { return layer_; }
    void setLayer(int l) { layer_ = l; }
    // Id from the scene file, used by references and the writer.
    const std::string& sceneId() const { return sceneId_; }
    void setSceneId(std::string id) { sceneId_ = std::move(id); }

    bool activeSelf() const { return activeSelf_; }
    // Own flag and every parent's; kept up to date by setActive and reparenting.
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void setActive(bool active);

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    World& world() const { return world_; }
    Scene* scene() const { return scene_; }
    GameObject* parent() const { return parent_; }
    GameObject* root();

    size_t childCount() const {
        buildChildren();
        return children_.size();
    }
    // Checked: a missing child is a SceneError naming this object and the index.
    GameObject& child(long long index) const;
    std::span<const std::unique_ptr<GameObject>> children() const {
        buildChildren();
        return children_;
    }
    // Children a scene load left for later are built now (every accessor above does this).
    void buildChildren() const {
        if (childSource_) buildPendingChildren();
    }
    bool childrenBuilt() const { return !childSource_; }
    // For scene loaders: who builds the children later, the object's index in its file, the
    // children built so far (without building the rest), and going live once built.
    std::span<const std::unique_ptr<GameObject>> builtChildren() const { return children_; }
    void setLive(bool live) { live_ = live; }
    void setChildSource(std::shared_ptr<ChildSource> source) { childSource_ = std::move(source); }
    const ChildSource* childSource() const { return childSource_.get(); }
    // Room for the children and components the file gives the object, so building it does not
    // grow the lists step by step.
    void reserveChildren(size_t n) { children_.reserve(n); }
    void reserveComponents(size_t n) { components_.reserve(n); }
    int sourceIndex() const { return sourceIndex_; }
    void setSourceIndex(int i) { sourceIndex_ = i; }
    // First child (or deeper descendant with a path "a/b") with that name.
    GameObject* find(std::string_view path) const;
    int siblingIndex() const;

    // Moves under a new parent (null: scene root), appended as the last child.
    void setParent(GameObject* parent, bool worldPositionStays = true);
    GameObject& addChild(std::string name);

    std::span<const std::unique_ptr<Component>> components() const { return components_; }
    template <class T>
    T* getComponent() const;
    // getComponent for code that asks every frame: the answer is kept in `kept` and reused
    // while it lives on this object. Components are only ever added after the others, so the
    // first one stays first until it is gone.
    template <class T>
    T* getComponent(Ref<T>& kept) const;
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const;
    template <class T>
    void getComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const;
    Component* getComponent(std::string_view typeName) const;
    template <class T, class... A>
    T& addComponent(A&&... args);
    Component& addComponent(std::unique_ptr<Component> c);

    std::string describe() const override { return path(); }
    // "/Root/Child/Leaf".
    std::string path() const;
    bool pendingDestroy() const { return pendingDestroy_; }
    // False while the scene loader is still building the object.
    bool isLive() const { return live_; }

  private:
    friend class World;
    friend class Scene;
    friend class Transform;

    void buildPendingChildren() const;
    // Recomputes activeInHierarchy_ here and below, after this object's own flag or parent
    // changed.
    void refreshActiveInHierarchy();

    World& world_;
    Scene* scene_;
    std::string name_;
    std::string tag_ = "Untagged";
    std::string sceneId_;
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool live_ = false;  // false while a scene is still being built
    bool pendingDestroy_ = false;
    GameObject* parent_ = nullptr;
    Transform transform_{*this};
    std::vector<std::unique_ptr<GameObject>> children_;
    std::vector<std::unique_ptr<Component>> components_;
    mutable std::shared_ptr<ChildSource> childSource_;  // null once every child is built
    int sourceIndex_ = -1;
};

}  // namespace hp

#include "engine/core/component.hpp"

namespace hp {

namespace detail {
// A final class has no subclasses, so only its exact type matches: one type compare instead of
// a walk up the inheritance chain for every component that is not one.
template <class T>
T* componentAs(Component* c) {
    if constexpr (std::is_final_v<T> && std::is_base_of_v<Component, T>)
        return typeid(*c) == typeid(T) ? static_cast<T*>(c) : nullptr;
    else
        return dynamic_cast<T*>(c);
}
}  // namespace detail

template <class T>
T* GameObject::getComponent() const {
    for (auto& c : components_)
        if (auto* t = detail::componentAs<T>(c.get())) return t;
    return nullptr;
}

template <class T>
T* GameObject::getComponent(Ref<T>& kept) const {
    if (T* k = kept.tryGet(); k && &k->gameObject() == this) return k;
    T* found = getComponent<T>();
    kept = Ref<T>(found);
    return found;
}

template <class T>
T* GameObject::getComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy()) return nullptr;
    if (T* t = getComponent<T>()) return t;
    for (auto& ch : children())
        if (T* t = ch->getComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
}

template <class T>
void GameObject::getComponentsInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy()) return;
    for (auto& c : components_)
        if (auto* t = detail::componentAs<T>(c.get())) out.push_back(t);
    for (auto& ch : children()) ch->getComponentsInChildren(out, includeInactive);
}

template <class T, class... A>
T& GameObject::addComponent(A&&... args) {
    auto c = std::make_unique<T>(std::forward<A>(args)...);
    c->setStepMask(stepMaskOf<T>());
    T& ref = *c;
    addComponent(std::move(c));
    return ref;
}

}  // namespace hp
