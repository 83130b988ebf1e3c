#include "engine/core/gameobject.hpp"

#include <fmt/format.h>

#include <algorithm>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "engine/core/class_directory.hpp"
#include "engine/core/world.hpp"

namespace hp {

// --- Transform ---

namespace {
// Every moved child's world pose is rebuilt each step. These are glm's products with the same
// multiplies and adds in the same order, one element per lane, so the bits are the same.
#ifdef __SSE2__
__m128 load3(const float* p) {
    // Reads exactly 12 bytes, x and y together and then z, since nothing readable need follow a
    // Vec3. Lane 3 becomes 0.
    return _mm_movelh_ps(_mm_castsi128_ps(_mm_loadu_si64(p)), _mm_load_ss(p + 2));
}

// Writes 12 bytes and no more, so the field or matrix column behind p keeps its value.
void store3(float* p, __m128 v) {
    _mm_storeu_si64(p, _mm_castps_si128(v));
    _mm_store_ss(p + 2, _mm_movehl_ps(v, v));
}

// The lanes of v in the order given.
template <int x, int y, int z, int w>
__m128 lanes(__m128 v) {
    return _mm_shuffle_ps(v, v, _MM_SHUFFLE(w, z, y, x));
}

template <int i>
__m128 splat(__m128 v) {
    return lanes<i, i, i, i>(v);
}

// The three columns of m, one load each, staying inside the matrix: lane 3 holds whatever comes
// next and is never stored.
struct Columns {
    __m128 c0, c1, c2;
};

Columns columns(const glm::mat3& m) {
    static_assert(sizeof(glm::mat3) == 9 * sizeof(float), "columns packed");
    const float* p = &m[0].x;
    // A load at p + 6 would read one float past the nine. Loading floats 5 to 8 and shifting them
    // down gives 6, 7, 8 as the third column.
    return {_mm_loadu_ps(p), _mm_loadu_ps(p + 3), lanes<1, 2, 3, 3>(_mm_loadu_ps(p + 5))};
}

// Columns c times v: (c0 * v.x + c1 * v.y) + c2 * v.z.
__m128 mulColumns(__m128 c0, __m128 c1, __m128 c2, __m128 v) {
    const __m128 xy = _mm_add_ps(_mm_mul_ps(c0, splat<0>(v)), _mm_mul_ps(c1, splat<1>(v)));
    return _mm_add_ps(xy, _mm_mul_ps(c2, splat<2>(v)));
}
#endif

// origin + m * v
Vec3 movePoint(const Vec3& origin, const glm::mat3& m, const Vec3& v) {
#ifdef __SSE2__
    const Columns c = columns(m);
    const __m128 mv = mulColumns(c.c0, c.c1, c.c2, load3(&v.x));
    Vec3 out;
    store3(&out.x, _mm_add_ps(load3(&origin.x), mv));
    return out;
#else
    return origin + m * v;
#endif
}

glm::mat3 mulLinear(const glm::mat3& a, const glm::mat3& b) {
#ifdef __SSE2__
    const Columns ac = columns(a), bc = columns(b);
    glm::mat3 out;
    store3(&out[0].x, mulColumns(ac.c0, ac.c1, ac.c2, bc.c0));
    store3(&out[1].x, mulColumns(ac.c0, ac.c1, ac.c2, bc.c1));
    store3(&out[2].x, mulColumns(ac.c0, ac.c1, ac.c2, bc.c2));
    return out;
#else
    return a * b;
#endif
}

// p * q, as glm sums it: w = ((pw qw - px qx) - py qy) - pz qz, x = ((pw qx + px qw) + py qz) -
// pz qy, and y, z likewise. Adding a negated product is the same as subtracting it.
Quat mulRotation(const Quat& p, const Quat& q) {
#if defined(__SSE2__) && !defined(GLM_FORCE_QUAT_DATA_WXYZ)
    const __m128 pv = _mm_loadu_ps(&p.x), qv = _mm_loadu_ps(&q.x);  // x, y, z, w
    // Flips the sign in the w lane only: there the second and third products are subtracted, while
    // in x, y and z they are added. Two quarter turns about y, (0, 0.707, 0, 0.707) each, give w =
    // 0.5 - 0.5 = 0 and y = 0.5 + 0.5 = 1, a half turn.
    const __m128 negW = _mm_set_ps(-0.f, 0.f, 0.f, 0.f);
    const __m128 t1 = _mm_mul_ps(splat<3>(pv), qv);
    const __m128 t2 = _mm_mul_ps(lanes<0, 1, 2, 0>(pv), lanes<3, 3, 3, 0>(qv));
    const __m128 t3 = _mm_mul_ps(lanes<1, 2, 0, 1>(pv), lanes<2, 0, 1, 1>(qv));
    const __m128 t4 = _mm_mul_ps(lanes<2, 0, 1, 2>(pv), lanes<1, 2, 0, 2>(qv));
    const __m128 sum = _mm_add_ps(_mm_add_ps(t1, _mm_xor_ps(t2, negW)), _mm_xor_ps(t3, negW));
    Quat out;
    _mm_storeu_ps(&out.x, _mm_sub_ps(sum, t4));
    return out;
#else
    return p * q;
#endif
}
}  // namespace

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
    if (watchers_ > 0 && !listed_) {
        listed_ = true;
        owner_.world().transformMoved(*this);
    }
    for (auto& c : owner_.children_) c->transform_.invalidate();
}

void Transform::watch() {
    ++watchers_;
    listed_ = false;  // it may be listed again: the list's reader drops doubles
    // Fresh now, so that the next move goes stale and is listed.
    if (!valid_) refresh();
}

void Transform::refresh() const {
    // A child's own rotation and scale rarely change while its parent moves every step.
    if (!localLinearValid_) {
        // Scaling the columns gives rotation times scale: the scale acts first, along the object's
        // own axes.
        localLinear_ = glm::mat3_cast(rot_);
        localLinear_[0] *= scale_.x;
        localLinear_[1] *= scale_.y;
        localLinear_[2] *= scale_.z;
        localLinearValid_ = true;
    }
    const glm::mat3& local = localLinear_;
    if (const Transform* p = parent()) {
        const WorldPose& pw = p->world();
        // With an unturned parent at (10, 0, 0) scaled by 2, a child at local (1, 0, 0) lands at x
        // = 10 + 2 * 1 = 12.
        world_.pos = movePoint(pw.pos, pw.linear, pos_);
        world_.rot = mulRotation(pw.rot, rot_);
        world_.scale = pw.scale * scale_;
        world_.linear = mulLinear(pw.linear, local);
    } else {
        world_ = {pos_, rot_, scale_, local};
    }
    valid_ = true;
    inverseState_ = Inverse::unknown;
}

void Transform::setPosition(const Vec3& world) {
    Transform* p = parent();
    setLocalPosition(p ? p->inverseTransformPoint(world) : world);
}

void Transform::setRotation(const Quat& world) {
    Transform* p = parent();
    // Undoes the parent's turn, so that the parent's rotation times the result gives world again.
    // Normalizing keeps rounding errors from building up over repeated calls.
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
    return movePoint(w.pos, w.linear, local);
}

Vec3 Transform::inverseTransformPoint(const Vec3& world) const {
    const WorldPose& w = this->world();
    // A body under a still parent asks for the same inverse every step.
    if (inverseState_ == Inverse::unknown) {
        // The absolute value lets mirrored scales through. A uniform scale of 0.001 gives 1e-9 and
        // is inverted; 0.00001 gives 1e-15 and goes level by level below.
        const bool invertible = std::abs(glm::determinant(w.linear)) > 1e-12f;
        if (invertible) inverseLinear_ = glm::inverse(w.linear);
        inverseState_ = invertible ? Inverse::kept : Inverse::singular;
    }
    if (inverseState_ == Inverse::kept) return inverseLinear_ * (world - w.pos);
    // A zero scale somewhere on the chain: undo it level by level, flattening that axis.
    Transform* p = parent();
    Vec3 inParent = p ? p->inverseTransformPoint(world) : world;
    // Position, rotation and scale come off in the reverse of the order they were applied. With no
    // rotation and scale (2, 0, 1), an offset of (4, 5, 3) becomes (2, 0, 3).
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
    // Beyond 0.9999 the two are within about 0.8 degrees of one line and give no usable sideways
    // axis, as when looking straight up with y as up.
    if (std::abs(glm::dot(dir, glm::normalize(up))) > 0.9999f) up = Vec3(0, 0, 1);
    // Our forward is +z; quatLookAtLH builds a rotation whose +z looks along dir.
    setRotation(glm::quatLookAtLH(dir, up));
}

// --- ClassQuery ---

bool ClassQuery::ask(const ClassInfo& c, size_t free) const {
    const bool answer = wanted_(c);
    // Storing stops once half the slots are used. From then on a class not yet stored is asked
    // anew each time, with the answer returned but not kept.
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
    // Cleared here, while the members still stand, because a component's destructor may reach the
    // world through this object.
    children_.clear();
    components_.clear();
}

void* GameObject::operator new(size_t, World& world) {
    return world.objectMemory();  // a final class: always sizeof(GameObject)
}

// Runs only when the constructor throws during the matching placement new.
void GameObject::operator delete(void* p, World& world) {
    world.releaseObjectMemory(p);
}

void GameObject::operator delete(GameObject* p, std::destroying_delete_t) {
    // Read before the destructor ends the object. A destroying delete has to run the destructor
    // itself.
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
    // Under an inactive parent, before and after are both false: activeSelf_ is stored, but the
    // world is not told.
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
    // The moved-out member is null by now, so a nested request finds nothing pending, while the
    // local pointer keeps the source alive.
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
        // Siblings may share a name: for A/B, a first A without a B does not end the search, and
        // the next A is tried.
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
    // Taken before the links change, as both still depend on the old parent.
    Vec3 pos = transform_.position();
    Quat rot = transform_.rotation();
    bool wasActive = activeInHierarchy();
    Scene* from = scene_;
    // Its file's children come first: they were there before anything was moved in.
    if (parent) parent->buildChildren();

    auto& oldList = parent_ ? parent_->children_ : scene_->roots_;
    auto it =
        std::find_if(oldList.begin(), oldList.end(), [&](auto& u) { return u.get() == this; });
    // Holds ownership between the two lists; erasing the emptied entry does not destroy the
    // object.
    std::unique_ptr<GameObject> self = std::move(*it);
    oldList.erase(it);

    parent_ = parent;
    refreshActiveInHierarchy();
    // The local values are unchanged but mean a different place under the new parent.
    transform_.invalidate();
    if (parent) {
        parent->children_.push_back(std::move(self));
        if (parent->scene_ != scene_) world_.objectReparented(*this, from);
    } else {
        scene_->roots_.push_back(std::move(self));
    }
    if (worldPositionStays) {
        // A world position of (12, 0, 0) becomes local (2, 0, 0) under an unscaled, unturned
        // parent at (10, 0, 0). Scale is not compensated.
        transform_.setPosition(pos);
        transform_.setRotation(rot);
    }
    // Reported last, so the world finds the object in its new list with its final pose.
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
        // A registered name also matches subclasses; an unknown one needs the exact type name.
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
    // Objects go before the assets they may still point to.
    roots_.clear();
    assets_.clear();
}

GameObject* Scene::find(std::string_view p) const {
    // Drops one leading slash, so the result of path() can be passed in as it is.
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
    // The reference survives later additions: a growing vector moves the owning pointers, not the
    // assets.
    return *assets_.back();
}

Asset* Scene::asset(std::string_view n) const {
    for (auto& a : assets_)
        if (a->name() == n) return a.get();
    return nullptr;
}

}  // namespace hp
