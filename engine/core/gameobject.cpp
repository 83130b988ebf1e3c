#include "engine/core/gameobject.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "engine/core/class_directory.hpp"
#include "engine/core/world.hpp"

namespace hp {

// --- Transform ---

Transform* Transform::parent() const {
    GameObject* p = owner_.parent();
    return p ? &p->transform() : nullptr;
}

void Transform::setLocalPosition(const Vec3& p) {
    if (p == pos_) return;
    pos_ = p;
    invalidate();
}

void Transform::setLocalRotation(const Quat& r) {
    if (r == rot_) return;
    rot_ = r;
    localLinearValid_ = false;
    invalidate();
}

void Transform::setLocalScale(const Vec3& s) {
    if (s == scale_) return;
    scale_ = s;
    localLinearValid_ = false;
    invalidate();
}

void Transform::invalidate() {
    if (!valid_) return;  // stale already, and so is everything below it
    valid_ = false;
    ++staleCount_;
    for (auto& c : owner_.children_) c->transform_.invalidate();
}

void Transform::refresh() const {
    // A child's own rotation and scale rarely change while its parent moves every step.
    if (!localLinearValid_) {
        localLinear_ = glm::mat3_cast(rot_);
        localLinear_[0] *= scale_.x;
        localLinear_[1] *= scale_.y;
        localLinear_[2] *= scale_.z;
        localLinearValid_ = true;
    }
    const glm::mat3& local = localLinear_;
    if (const Transform* p = parent()) {
        const WorldPose& pw = p->world();
        world_.pos = pw.pos + pw.linear * pos_;
        world_.rot = pw.rot * rot_;
        world_.scale = pw.scale * scale_;
        world_.linear = pw.linear * local;
    } else {
        world_ = {pos_, rot_, scale_, local};
    }
    valid_ = true;
}

void Transform::setPosition(const Vec3& world) {
    Transform* p = parent();
    setLocalPosition(p ? p->inverseTransformPoint(world) : world);
}

void Transform::setRotation(const Quat& world) {
    Transform* p = parent();
    setLocalRotation(p ? glm::normalize(glm::inverse(p->rotation()) * world)
                       : glm::normalize(world));
}

Mat4 Transform::localToWorld() const {
    Mat4 local = glm::translate(Mat4(1), pos_) * glm::mat4_cast(rot_) * glm::scale(Mat4(1), scale_);
    Transform* p = parent();
    return p ? p->localToWorld() * local : local;
}

Vec3 Transform::transformPoint(const Vec3& local) const {
    const WorldPose& w = world();
    return w.pos + w.linear * local;
}

Vec3 Transform::inverseTransformPoint(const Vec3& world) const {
    const WorldPose& w = this->world();
    const float det = glm::determinant(w.linear);
    if (std::abs(det) > 1e-12f) return glm::inverse(w.linear) * (world - w.pos);
    // A zero scale somewhere on the chain: undo it level by level, flattening that axis.
    Transform* p = parent();
    Vec3 inParent = p ? p->inverseTransformPoint(world) : world;
    Vec3 v = glm::inverse(rot_) * (inParent - pos_);
    auto safeDiv = [](float a, float s) { return std::abs(s) < 1e-12f ? 0.f : a / s; };
    return {safeDiv(v.x, scale_.x), safeDiv(v.y, scale_.y), safeDiv(v.z, scale_.z)};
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
        setLocalRotation(glm::normalize(rot_ * q));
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

// --- ClassQuery ---

bool ClassQuery::ask(const ClassInfo& c, size_t free) const {
    const bool answer = wanted_(c);
    if (used_ < kSlots / 2) {
        slots_[free] = {&c, answer};
        ++used_;
    }
    return answer;
}

// --- GameObject ---

GameObject::GameObject(World& world, Scene* scene, std::string name)
    : world_(world), scene_(scene), name_(std::move(name)) {}

GameObject::~GameObject() {
    children_.clear();
    components_.clear();
}

void* GameObject::operator new(size_t, World& world) {
    return world.objectMemory();  // a final class: always sizeof(GameObject)
}

void GameObject::operator delete(void* p, World& world) {
    world.releaseObjectMemory(p);
}

void GameObject::operator delete(GameObject* p, std::destroying_delete_t) {
    World& world = p->world_;
    p->~GameObject();
    world.releaseObjectMemory(p);
}

void GameObject::refreshActiveInHierarchy() {
    const bool now = activeSelf_ && (!parent_ || parent_->activeInHierarchy_);
    if (now == activeInHierarchy_) return;  // nothing below changes either
    activeInHierarchy_ = now;
    // Children still to be built take the flag from this object when they are made.
    for (auto& c : children_) c->refreshActiveInHierarchy();
}

void GameObject::setTag(std::string t) {
    if (t == tag_) return;
    tag_ = std::move(t);
    world_.tagChanged();
}

void GameObject::setActive(bool active) {
    if (activeSelf_ == active) return;
    bool before = activeInHierarchy();
    activeSelf_ = active;
    refreshActiveInHierarchy();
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

void GameObject::buildPendingChildren() const {
    // Taken first: the source may look at this object's children while it builds them.
    std::shared_ptr<ChildSource> source = std::move(childSource_);
    source->buildChildren(const_cast<GameObject&>(*this));
}

GameObject& GameObject::child(long long index) const {
    buildChildren();
    if (index < 0 || static_cast<size_t>(index) >= children_.size())
        throw SceneError(
            fmt::format("{} has no child {} ({} children)", path(), index, children_.size()));
    return *children_[static_cast<size_t>(index)];
}

GameObject* GameObject::find(std::string_view p) const {
    auto slash = p.find('/');
    std::string_view head = p.substr(0, slash);
    for (auto& c : children()) {
        if (c->name_ != head) continue;
        if (slash == std::string_view::npos) return c.get();
        if (GameObject* g = c->find(p.substr(slash + 1))) return g;
    }
    return nullptr;
}

int GameObject::siblingIndex() const {
    if (parent_) parent_->buildChildren();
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
    // Its file's children come first: they were there before anything was moved in.
    if (parent) parent->buildChildren();

    auto& oldList = parent_ ? parent_->children_ : scene_->roots_;
    auto it =
        std::find_if(oldList.begin(), oldList.end(), [&](auto& u) { return u.get() == this; });
    std::unique_ptr<GameObject> self = std::move(*it);
    oldList.erase(it);

    parent_ = parent;
    refreshActiveInHierarchy();
    transform_.invalidate();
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
    const ClassDirectory* d = ClassDirectory::current();
    const ClassInfo* c = d ? d->findClass(typeName) : nullptr;
    for (auto& comp : components_) {
        if (c ? d->isInstance(*c, *comp) : comp->typeName() == typeName) return comp.get();
    }
    return nullptr;
}

Component& GameObject::addComponent(std::unique_ptr<Component> c) {
    c->owner_ = this;
    Component& ref = *c;
    if (const ClassDirectory* d = ClassDirectory::current(); d && !ref.classInfo())
        ref.setClassInfo(d->findClass(typeid(ref)));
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
