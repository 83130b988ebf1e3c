#include "engine/core/gameobject.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "engine/core/world.hpp"
#include "engine/reflect/registry.hpp"

namespace hp {

// --- Transform ---

Transform* Transform::parent() const {
    GameObject* p = owner_.parent();
    return p ? &p->transform() : nullptr;
}

Vec3 Transform::position() const {
    Transform* p = parent();
    return p ? p->transformPoint(localPosition) : localPosition;
}

Quat Transform::rotation() const {
    Transform* p = parent();
    return p ? p->rotation() * localRotation : localRotation;
}

Vec3 Transform::lossyScale() const {
    Transform* p = parent();
    return p ? p->lossyScale() * localScale : localScale;
}

void Transform::setPosition(const Vec3& world) {
    Transform* p = parent();
    localPosition = p ? p->inverseTransformPoint(world) : world;
}

void Transform::setRotation(const Quat& world) {
    Transform* p = parent();
    localRotation = p ? glm::normalize(glm::inverse(p->rotation()) * world) : glm::normalize(world);
}

Mat4 Transform::localToWorld() const {
    Mat4 local = glm::translate(Mat4(1), localPosition) * glm::mat4_cast(localRotation) *
                 glm::scale(Mat4(1), localScale);
    Transform* p = parent();
    return p ? p->localToWorld() * local : local;
}

Vec3 Transform::transformPoint(const Vec3& local) const {
    Vec3 v = localPosition + localRotation * (localScale * local);
    Transform* p = parent();
    return p ? p->transformPoint(v) : v;
}

Vec3 Transform::inverseTransformPoint(const Vec3& world) const {
    Transform* p = parent();
    Vec3 inParent = p ? p->inverseTransformPoint(world) : world;
    Vec3 v = glm::inverse(localRotation) * (inParent - localPosition);
    auto safeDiv = [](float a, float s) { return std::abs(s) < 1e-12f ? 0.f : a / s; };
    return {safeDiv(v.x, localScale.x), safeDiv(v.y, localScale.y), safeDiv(v.z, localScale.z)};
}

void Transform::translate(const Vec3& delta, bool worldSpace) {
    if (worldSpace)
        setPosition(position() + delta);
    else
        setPosition(position() + rotation() * delta);
}

void Transform::rotate(const Vec3& degrees, bool worldSpace) {
    Quat q = quatFromEuler(degrees);
    if (worldSpace)
        setRotation(q * rotation());
    else
        localRotation = glm::normalize(localRotation * q);
}

void Transform::lookAt(const Vec3& target, const Vec3& worldUp) {
    Vec3 dir = target - position();
    if (glm::length(dir) < 1e-6f) return;
    dir = glm::normalize(dir);
    Vec3 up = worldUp;
    if (std::abs(glm::dot(dir, glm::normalize(up))) > 0.9999f) up = Vec3(0, 0, 1);
    // Our forward is +z; quatLookAtLH builds a rotation whose +z looks along dir.
    setRotation(glm::quatLookAtLH(dir, up));
}

// --- GameObject ---

GameObject::GameObject(World& world, Scene* scene, std::string name)
    : world_(world), scene_(scene), name_(std::move(name)) {}

GameObject::~GameObject() {
    children_.clear();
    components_.clear();
}

bool GameObject::activeInHierarchy() const {
    for (const GameObject* o = this; o; o = o->parent_)
        if (!o->activeSelf_) return false;
    return true;
}

void GameObject::setActive(bool active) {
    if (activeSelf_ == active) return;
    bool before = activeInHierarchy();
    activeSelf_ = active;
    bool after = activeInHierarchy();
    if (!live_ || before == after) return;
    if (after)
        world_.objectActivated(*this);
    else
        world_.objectDeactivated(*this);
}

GameObject* GameObject::root() {
    GameObject* o = this;
    while (o->parent_) o = o->parent_;
    return o;
}

GameObject& GameObject::child(long long index) const {
    if (index < 0 || static_cast<size_t>(index) >= children_.size())
        throw SceneError(
            fmt::format("{} has no child {} ({} children)", path(), index, children_.size()));
    return *children_[static_cast<size_t>(index)];
}

GameObject* GameObject::find(std::string_view p) const {
    auto slash = p.find('/');
    std::string_view head = p.substr(0, slash);
    for (auto& c : children_) {
        if (c->name_ != head) continue;
        if (slash == std::string_view::npos) return c.get();
        if (GameObject* g = c->find(p.substr(slash + 1))) return g;
    }
    return nullptr;
}

int GameObject::siblingIndex() const {
    auto& list = parent_ ? parent_->children_ : scene_->roots_;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == this) return static_cast<int>(i);
    return -1;
}

void GameObject::setParent(GameObject* parent, bool worldPositionStays) {
    if (parent == parent_) return;
    for (GameObject* p = parent; p; p = p->parent_)
        if (p == this) throw SceneError(path() + ": cannot become a child of its own descendant");
    Vec3 pos = transform_.position();
    Quat rot = transform_.rotation();
    bool wasActive = activeInHierarchy();
    Scene* from = scene_;

    auto& oldList = parent_ ? parent_->children_ : scene_->roots_;
    auto it =
        std::find_if(oldList.begin(), oldList.end(), [&](auto& u) { return u.get() == this; });
    std::unique_ptr<GameObject> self = std::move(*it);
    oldList.erase(it);

    parent_ = parent;
    if (parent) {
        parent->children_.push_back(std::move(self));
        if (parent->scene_ != scene_) world_.objectReparented(*this, from);
    } else {
        scene_->roots_.push_back(std::move(self));
    }
    if (worldPositionStays) {
        transform_.setPosition(pos);
        transform_.setRotation(rot);
    }
    bool nowActive = activeInHierarchy();
    if (live_ && wasActive != nowActive) {
        if (nowActive)
            world_.objectActivated(*this);
        else
            world_.objectDeactivated(*this);
    }
}

GameObject& GameObject::addChild(std::string name) {
    return world_.createObject(std::move(name), this, scene_, live_);
}

Component* GameObject::getComponent(std::string_view typeName) const {
    const ClassInfo* c = Registry::global().find(typeName);
    for (auto& comp : components_) {
        if (c ? c->matches(*comp) : comp->typeName() == typeName) return comp.get();
    }
    return nullptr;
}

Component& GameObject::addComponent(std::unique_ptr<Component> c) {
    c->owner_ = this;
    if (!c->classInfo()) c->setClassInfo(Registry::global().find(typeid(*c)));
    Component& ref = *c;
    components_.push_back(std::move(c));
    if (live_ && activeInHierarchy()) world_.componentAdded(ref);
    return ref;
}

std::string GameObject::path() const {
    std::string p;
    for (const GameObject* o = this; o; o = o->parent_) p = "/" + o->name_ + p;
    return p;
}

// --- Scene ---

Scene::Scene(World& world, std::string name, int buildIndex, bool keepAlive)
    : world_(world), name_(std::move(name)), buildIndex_(buildIndex), keepAlive_(keepAlive) {}

Scene::~Scene() {
    roots_.clear();
    assets_.clear();
}

GameObject* Scene::find(std::string_view p) const {
    if (!p.empty() && p.front() == '/') p.remove_prefix(1);
    auto slash = p.find('/');
    std::string_view head = p.substr(0, slash);
    for (auto& r : roots_) {
        if (r->name() != head) continue;
        if (slash == std::string_view::npos) return r.get();
        if (GameObject* g = r->find(p.substr(slash + 1))) return g;
    }
    return nullptr;
}

Asset& Scene::addAsset(std::unique_ptr<Asset> a) {
    assets_.push_back(std::move(a));
    return *assets_.back();
}

Asset* Scene::asset(std::string_view n) const {
    for (auto& a : assets_)
        if (a->name() == n) return a.get();
    return nullptr;
}

}  // namespace hp
