/*
 * Turns collider settings into Bullet shapes and tells the physics world when they change. Setters
 * of shape values check their input, keep the old value with a warning when it is refused, and
 * otherwise go through shapeChanged(), which marks the shape stale. Each buildShape() combines the
 * stored values with the scale it is given and returns null with a warning when the result is too
 * small. The registrations at the end name the same setters, so reflected values meet the same
 * checks.
 */
#include "engine/physics/collider.hpp"

#include <cmath>

#include "engine/core/gameobject.hpp"
#include "engine/core/log.hpp"
#include "engine/core/world.hpp"
#include "engine/physics/bullet_util.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/reflect/registry.hpp"

namespace hp {
namespace {

bool positive(float v) {
    return std::isfinite(v) && v > 0;
}
bool finiteVec(const Vec3& v) {
    return bt::finite(v);
}
Vec3 absVec(const Vec3& v) {
    return {std::abs(v.x), std::abs(v.y), std::abs(v.z)};
}

// Round shapes take the largest scale across their axis: a scaled sphere stays a sphere that
// covers the scaled object.
float crossScale(const Vec3& s, int axis) {
    // Mirrored objects have negative scales, so only magnitudes count. Scale (2, 3, -4) along axis
    // 1 gives max(2, 4) = 4.
    Vec3 a = absVec(s);
    if (axis == 0) return std::max(a.y, a.z);
    if (axis == 1) return std::max(a.x, a.z);
    return std::max(a.x, a.y);
}

// Capsules and cylinders smaller than this collapse; Bullet needs a little size to work with.
constexpr float kMinSize = 1e-4f;

}  // namespace

Collider::Collider() = default;

Collider::~Collider() {
    // Normally gone in onDisable; a collider destroyed while registered must not dangle.
    if (physics_) physics_->removeCollider(*this);
}

void Collider::onEnable() {
    PhysicsWorld::of(world()).addCollider(*this);
}

void Collider::onDisable() {
    if (physics_) physics_->removeCollider(*this);
}

// An unchanged value returns early and does not disturb the world. The shape is not marked stale,
// since being a trigger does not alter the geometry.
void Collider::setIsTrigger(bool t) {
    if (t == isTrigger_) return;
    isTrigger_ = t;
    if (physics_) physics_->colliderChanged(*this);
}

void Collider::setCenter(const Vec3& c) {
    if (!finiteVec(c)) return warnSetting("center", "not finite; kept the old value");
    center_ = c;
    shapeChanged();
}

const std::string& Collider::tag() const {
    return gameObject().tag();
}
bool Collider::compareTag(std::string_view t) const {
    return gameObject().compareTag(t);
}
int Collider::layer() const {
    return gameObject().layer();
}

// Clearing shapeFailed_ drops a failure that belonged to the old values. Both flags are set before
// the world is notified, so it sees the new state during the call.
void Collider::shapeChanged() {
    shapeDirty_ = true;
    shapeFailed_ = false;
    if (physics_) physics_->colliderChanged(*this);
}

void Collider::warnSetting(const char* field, const std::string& what) const {
    log::warn("physics: {}.{}: {}", describe(), field, what);
}

// --- box ---

void BoxCollider::setSize(const Vec3& s) {
    if (!finiteVec(s)) return warnSetting("size", "not finite; kept the old value");
    // Negative sizes are folded to positive. A zero passes here and is refused in buildShape,
    // where the scale is known too.
    size_ = absVec(s);
    shapeChanged();
}

std::unique_ptr<btCollisionShape> BoxCollider::buildShape(const Vec3& scale) {
    // Size (2, 1, 4) with scale (1, -2, 0.5) gives half extents (1, 1, 1).
    Vec3 half = absVec(size_ * scale) * 0.5f;
    if (half.x < kMinSize || half.y < kMinSize || half.z < kMinSize) {
        warnSetting("size", "a box needs a size above zero on every axis");
        return nullptr;
    }
    // For the margin, a thinnest half extent of 0.05 gives 0.015; from about 0.134 upwards the
    // 0.04 cap applies.
    auto box = std::make_unique<btBoxShape>(bt::v(half));
    // Bullet's margin sits inside the box; keep it below a third of the thinnest side.
    box->setMargin(std::min(0.04f, std::min({half.x, half.y, half.z}) * 0.3f));
    return box;
}

// --- sphere ---

void SphereCollider::setRadius(float r) {
    if (!positive(r)) return warnSetting("radius", fmt::format("{} refused; must be above 0", r));
    radius_ = r;
    shapeChanged();
}

std::unique_ptr<btCollisionShape> SphereCollider::buildShape(const Vec3& scale) {
    Vec3 a = absVec(scale);
    float r = radius_ * std::max({a.x, a.y, a.z});
    // Written as a negated comparison so that NaN is refused as well; r < kMinSize would be false
    // for it. The capsule and cylinder use the same form.
    if (!(r >= kMinSize)) {
        warnSetting("radius", "scaled radius is zero");
        return nullptr;
    }
    return std::make_unique<btSphereShape>(r);
}

// --- capsule and cylinder ---

void AxialCollider::setRadius(float r) {
    if (!positive(r)) return warnSetting("radius", fmt::format("{} refused; must be above 0", r));
    radius_ = r;
    shapeChanged();
}
void AxialCollider::setHeight(float h) {
    // Zero passes only where zeroHeightAllowed_ is set. A capsule can be built from height 0, as a
    // sphere, but a cylinder cannot.
    const bool fits = zeroHeightAllowed_ ? std::isfinite(h) && h >= 0 : positive(h);
    if (!fits)
        return warnSetting("height", fmt::format("{} refused; must be {}", h,
                                                 zeroHeightAllowed_ ? "0 or more" : "above 0"));
    height_ = h;
    shapeChanged();
}
void AxialCollider::setDirection(int32_t axis) {
    // The axis later indexes vectors such as scale[direction_], so a value outside 0 to 2 must not
    // be stored.
    if (axis < 0 || axis > 2) return warnSetting("direction", "must be 0 (x), 1 (y) or 2 (z)");
    direction_ = axis;
    shapeChanged();
}

// The height includes both caps, while Bullet wants only the straight part between them. Unscaled,
// radius 0.5 and height 2 leave a straight part of 1; height 0.8 leaves 0.
std::unique_ptr<btCollisionShape> CapsuleCollider::buildShape(const Vec3& scale) {
    float r = radius_ * crossScale(scale, direction_);
    float len = height_ * std::abs(scale[direction_]);
    if (!(r >= kMinSize)) {
        warnSetting("radius", "scaled radius is zero");
        return nullptr;
    }
    // A capsule shorter than its two caps is a sphere.
    float straight = std::max(0.f, len - 2 * r);
    if (direction_ == 0) return std::make_unique<btCapsuleShapeX>(r, straight);
    if (direction_ == 2) return std::make_unique<btCapsuleShapeZ>(r, straight);
    return std::make_unique<btCapsuleShape>(r, straight);
}

std::unique_ptr<btCollisionShape> CylinderCollider::buildShape(const Vec3& scale) {
    float r = radius_ * crossScale(scale, direction_);
    float half = 0.5f * height_ * std::abs(scale[direction_]);
    if (!(r >= kMinSize) || !(half >= kMinSize)) {
        warnSetting("radius", "scaled cylinder is empty");
        return nullptr;
    }
    // Bullet takes half extents: the radius across the axis and half the height along it. Radius
    // 0.5, height 2, direction 0 and scale (1, 1, 3) give r = 1.5 and half = 1, so h is (1, 1.5,
    // 1.5).
    Vec3 h(r, r, r);
    h[direction_] = half;
    if (direction_ == 0) return std::make_unique<btCylinderShapeX>(bt::v(h));
    if (direction_ == 2) return std::make_unique<btCylinderShapeZ>(bt::v(h));
    return std::make_unique<btCylinderShape>(bt::v(h));
}

}  // namespace hp

using hp::AxialCollider;
using hp::BoxCollider;
using hp::CapsuleCollider;
using hp::Collider;
using hp::CylinderCollider;
using hp::SphereCollider;

HP_REGISTER(Collider)
    .property("isTrigger", &Collider::isTrigger, &Collider::setIsTrigger)
    .property("center", &Collider::center, &Collider::setCenter);
HP_REGISTER(BoxCollider)
    .inherits<Collider>()
    .property("size", &BoxCollider::size, &BoxCollider::setSize);
HP_REGISTER(SphereCollider)
    .inherits<Collider>()
    .property("radius", &SphereCollider::radius, &SphereCollider::setRadius);
// Holds the properties shared by capsule and cylinder, which therefore add none of their own
// below.
HP_REGISTER(AxialCollider)
    .inherits<Collider>()
    .property("radius", &AxialCollider::radius, &AxialCollider::setRadius)
    .property("height", &AxialCollider::height, &AxialCollider::setHeight)
    .property("direction", &AxialCollider::direction, &AxialCollider::setDirection);
HP_REGISTER(CapsuleCollider).inherits<AxialCollider>();
HP_REGISTER(CylinderCollider).inherits<AxialCollider>();
