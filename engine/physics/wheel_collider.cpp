#include "engine/physics/wheel_collider.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>

#include "engine/core/gameobject.hpp"
#include "engine/core/log.hpp"
#include "engine/physics/bullet_util.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/reflect/registry.hpp"

namespace hp {
namespace {

constexpr float kPi = 3.14159265358979f;
bool finiteNum(float v) {
    return std::isfinite(v);
}

// btRigidBody::computeImpulseDenominator with the lever arm from the centre of mass worked out
// once for the three directions at a wheel, in one go: the same operations in the same order.
struct Denominators {
    // Each value is the speed gained along that direction per unit of impulse (1/kg), so its
    // inverse is the body's effective mass there.
    float normal, forward, sideways;
};
Denominators impulseDenominators(const btRigidBody& body, const btVector3& r0,
                                 const btVector3& normal, const btVector3& forward,
                                 const btVector3& sideways) {
    const btMatrix3x3& invI = body.getInvInertiaTensorWorld();
    const btScalar invMass = body.getInvMass();
    auto one = [&](const btVector3& d) {
        // With no lever arm across d the cross product is zero and only invMass remains: 0.001 for
        // a 1000 kg body. A longer arm adds the give from rotation, so the result is never below
        // invMass.
        const btVector3 c0 = r0.cross(d);
        const btVector3 vec = (c0 * invI).cross(r0);
        return float(invMass + d.dot(vec));
    };
    return {one(normal), one(forward), one(sideways)};
}

}  // namespace

// --- friction curve ---

WheelFrictionCurve WheelFrictionCurve::sanitized() const {
    WheelFrictionCurve c = *this;
    // NaN and both infinities become the lower bound, not just values under it.
    auto clean = [](float v, float lo) { return finiteNum(v) ? std::max(v, lo) : lo; };
    // Kept above zero because evaluate() and slope() divide by it.
    c.extremumSlip = clean(c.extremumSlip, 1e-4f);
    c.extremumValue = clean(c.extremumValue, 0);
    // Needs the cleaned extremumSlip, so it comes after it. An asymptote of 0.2 with an extremum
    // of 0.4 becomes 0.4; evaluate() then skips its falling segment, whose span would be a zero
    // divisor, and goes straight to asymptoteValue.
    c.asymptoteSlip = std::max(clean(c.asymptoteSlip, 0), c.extremumSlip);
    c.asymptoteValue = clean(c.asymptoteValue, 0);
    c.stiffness = clean(c.stiffness, 0);
    return c;
}

// --- settings ---

WheelCollider::WheelCollider() = default;
WheelCollider::~WheelCollider() = default;

// A wheel has no Bullet shape, in line with hasShape(); it meets the ground through its ray alone.
std::unique_ptr<btCollisionShape> WheelCollider::buildShape(const Vec3&) {
    return nullptr;
}

void WheelCollider::setSettings(const WheelSettings& s) {
    setRadius(s.radius);
    setMass(s.mass);
    setSuspensionDistance(s.suspensionDistance);
    setSuspensionSpring(s.suspensionSpring);
    setForceAppPointDistance(s.forceAppPointDistance);
    setForwardFriction(s.forwardFriction);
    setSidewaysFriction(s.sidewaysFriction);
}

void WheelCollider::setRadius(float r) {
    if (!(finiteNum(r) && r > 0))
        return warnSetting(
            "radius", fmt::format("{} refused (must be above 0); kept {}", r, settings_.radius));
    settings_.radius = r;
}

void WheelCollider::setMass(float kg) {
    if (!(finiteNum(kg) && kg > 0))
        return warnSetting(
            "mass", fmt::format("{} refused (must be above 0); kept {}", kg, settings_.mass));
    settings_.mass = kg;
}

void WheelCollider::setSuspensionDistance(float d) {
    if (!(finiteNum(d) && d >= 0))
        return warnSetting("suspensionDistance",
                           fmt::format("{} refused (must be 0 or more); kept {}", d,
                                       settings_.suspensionDistance));
    settings_.suspensionDistance = d;
    extension_ = std::min(extension_, d);
}

void WheelCollider::setSuspensionSpring(const JointSpring& s) {
    JointSpring c = s;
    if (!(finiteNum(c.spring) && c.spring >= 0)) {
        warnSetting("spring", fmt::format("{} refused (must be 0 or more); kept {}", c.spring,
                                          settings_.suspensionSpring.spring));
        c.spring = settings_.suspensionSpring.spring;
    }
    if (!(finiteNum(c.damper) && c.damper >= 0)) {
        warnSetting("damper", fmt::format("{} refused (must be 0 or more); kept {}", c.damper,
                                          settings_.suspensionSpring.damper));
        c.damper = settings_.suspensionSpring.damper;
    }
    if (!finiteNum(c.targetPosition) || c.targetPosition < 0 || c.targetPosition > 1) {
        float clamped = finiteNum(c.targetPosition) ? std::clamp(c.targetPosition, 0.f, 1.f)
                                                    : settings_.suspensionSpring.targetPosition;
        warnSetting("targetPosition",
                    fmt::format("{} outside 0..1; using {}", c.targetPosition, clamped));
        c.targetPosition = clamped;
    }
    settings_.suspensionSpring = c;
    warnedSpring_ = false;
}

void WheelCollider::setForceAppPointDistance(float d) {
    if (!finiteNum(d))
        return warnSetting("forceAppPointDistance", "not finite; kept the old value");
    settings_.forceAppPointDistance = d;
}

void WheelCollider::setForwardFriction(const WheelFrictionCurve& c) {
    settings_.forwardFriction = c.sanitized();
    ++frictionChanges_;
    if (settings_.forwardFriction.extremumSlip != c.extremumSlip ||
        settings_.forwardFriction.extremumValue != c.extremumValue ||
        settings_.forwardFriction.asymptoteSlip != c.asymptoteSlip ||
        settings_.forwardFriction.asymptoteValue != c.asymptoteValue ||
        settings_.forwardFriction.stiffness != c.stiffness)
        warnSetting("forwardFriction", "unusable curve values were clamped");
}

void WheelCollider::setSidewaysFriction(const WheelFrictionCurve& c) {
    settings_.sidewaysFriction = c.sanitized();
    ++frictionChanges_;
    if (settings_.sidewaysFriction.extremumSlip != c.extremumSlip ||
        settings_.sidewaysFriction.extremumValue != c.extremumValue ||
        settings_.sidewaysFriction.asymptoteSlip != c.asymptoteSlip ||
        settings_.sidewaysFriction.asymptoteValue != c.asymptoteValue ||
        settings_.sidewaysFriction.stiffness != c.stiffness)
        warnSetting("sidewaysFriction", "unusable curve values were clamped");
}

void WheelCollider::refused(const char* field) const {
    warnSetting(field, "not finite; refused");
}

void WheelCollider::steerChanged(float deg) {
    steerAngle_ = deg;
    // The quaternion must change together with the angle, since the simulation and GetWorldPose
    // read only steerRot_.
    steerRot_ = steerRotation(deg);
}

float WheelCollider::rpm() const {
    // Radians per second to turns per minute: 10 rad/s is about 95.5 rpm.
    return omega_ * 60.f / (2 * kPi);
}

bool WheelCollider::GetGroundHit(WheelHit& hit) const {
    if (!grounded_) return false;
    hit = hit_;
    // Only the caller's copy gets the angle; hit_ keeps its old sidewaysSlip while slipPending_ is
    // set.
    if (slipPending_) hit.sidewaysSlip = std::atan2(slipLat_, slipRef_);
    return true;
}

void WheelCollider::GetWorldPose(Vec3& pos, Quat& rot) const {
    const Transform& t = transform();
    Quat frame = t.rotation();
    Vec3 up = frame * Vec3(0, 1, 0);
    float ext = std::clamp(extension_, 0.f, settings_.suspensionDistance);
    pos = t.transformPoint(center()) - up * ext;
    rot = frame * steerRot_ * glm::angleAxis(glm::radians(spinAngle_), Vec3(1, 0, 0));
}

// --- simulation ---

void WheelCollider::frameFromBody(Vec3& mount, Quat& frame) const {
    // The inverse of what prepareRay stores, so the wheel follows the body through the sub-steps
    // without its transform being read again.
    const Quat& r = attached_->comRot_;
    mount = attached_->comPos_ + r * mountLocal_;
    frame = r * frameLocal_;
}

bool WheelCollider::prepareRay(Vec3& from, Vec3& to) {
    Rigidbody* rb = attached_;
    groundBody_ = nullptr;
    rayHit_ = false;
    if (!rb || !rb->body_ || !rb->inWorld_) {
        if (!rb && !warnedNoBody_) {
            warnedNoBody_ = true;
            log::warn(
                "physics: {}: no Rigidbody on this object or above it; the wheel does nothing",
                describe());
        }
        grounded_ = false;
        return false;
    }
    warnedNoBody_ = false;
    // The wheel's frame relative to the body, from the transforms (in step with the bodies now).
    const Transform& t = transform();
    static_assert(sizeof(RayKey) == 13 * 4, "compared as bytes: no padding");
    const RayKey key{t.staleCount(), center(),         rb->comPos_,
                     rb->comRot_,    settings_.radius, settings_.suspensionDistance};
    if (rayKeyValid_ && sameBits(key, rayKey_)) {
        from = rayFrom_;
        to = rayTo_;
        return true;
    }
    Vec3 mountW = t.transformPoint(center());
    rotW_ = t.rotation();
    axesW_ = false;
    const Quat& br = rb->comRot_;
    const Quat toBody = glm::inverse(br);
    mountLocal_ = toBody * (mountW - rb->comPos_);
    frameLocal_ = glm::normalize(toBody * rotW_);
    frameValid_ = false;

    Vec3 up = rotW_ * Vec3(0, 1, 0);
    from = mountW + up * settings_.radius;
    to = from - up * (2 * settings_.radius + settings_.suspensionDistance);
    rayKey_ = key;
    rayKeyValid_ = true;
    rayFrom_ = from;
    rayTo_ = to;
    return true;
}

void WheelCollider::takeRay(Collider* c, const Vec3& point, const Vec3& normal) {
    // A null collider is a miss, and rayHit_ stays false from prepareRay.
    if (c) {
        rayHit_ = true;
        planePoint_ = point;
        planeNormal_ = normal;
        groundCollider_ = Ref<Collider>(c);
        groundBody_ = c->attachedRigidbody();
        // Only a dynamic ground body is kept; other ground gives no velocity to the contact and
        // takes no reaction force.
        if (groundBody_ && !groundBody_->dynamic()) groundBody_ = nullptr;
    }
    if (attached_->isKinematic_) {
        // A kinematic body's wheels touch the ground but push nothing.
        substepGeometry();
        if (grounded_) {
            // The axes are kept until prepareRay computes a new rotW_ and clears the flag.
            if (!axesW_) {
                forwardW_ = rotW_ * Vec3(0, 0, 1);
                rightW_ = rotW_ * Vec3(1, 0, 0);
                axesW_ = true;
            }
            hit_ =
                WheelHit{planePoint_, planeNormal_, forwardW_, rightW_, 0, 0, 0, groundCollider_};
            slipPending_ = false;
        }
    }
}

void WheelCollider::castRay(PhysicsWorld& physics) {
    Vec3 from, to;
    if (!prepareRay(from, to)) return;
    Collider* c = nullptr;
    Vec3 point, normal;
    float fraction = 0;
    if (!physics.castRay(from, to, kDefaultRaycastLayers, false, attached_->body_.get(), c, point,
                         normal, fraction))
        c = nullptr;
    takeRay(c, point, normal);
}

void WheelCollider::substepGeometry() {
    Rigidbody* rb = attached_;
    if (!rb || !rb->body_ || !rb->inWorld_) return;
    grounded_ = false;
    if (!rayHit_) {
        extension_ = settings_.suspensionDistance;
        return;
    }
    const Rigidbody& body = *rb;
    if (!frameValid_ || !sameBits(body.comPos_, frameComPos_) ||
        !sameBits(body.comRot_, frameComRot_)) {
        frameFromBody(stepMount_, stepFrame_);
        stepUp_ = stepFrame_ * Vec3(0, 1, 0);
        frameComPos_ = body.comPos_;
        frameComRot_ = body.comRot_;
        frameValid_ = true;
    }
    const Vec3& mount = stepMount_;
    const Vec3& up = stepUp_;
    float facing = glm::dot(up, planeNormal_);
    if (facing < 0.05f) {
        extension_ = settings_.suspensionDistance;
        return;
    }
    // The ground near the wheel is taken as the plane the ray found this step.
    float t = glm::dot(mount + up * settings_.radius - planePoint_, planeNormal_) / facing;
    float x = t - 2 * settings_.radius;
    if (t < 0 || x > settings_.suspensionDistance) {
        extension_ = settings_.suspensionDistance;
        return;
    }
    extension_ = x;
    grounded_ = true;
    ++rb->groundedWheels_;
}

// What one grounded sub-step works with: the contact, its frame in the ground plane, the
// contact's speed over the ground and the body's give at the wheel.
struct WheelCollider::Contact {
    float h = 0;
    int shared = 1;   // wheels on the ground under the body
    float share = 0;  // this wheel's share of the body's mass
    Vec3 n{0, 1, 0}, fwd{0, 0, 1}, right{1, 0, 0};
    Vec3 point{0, 0, 0}, app{0, 0, 0};  // the contact, and where the forces act
    btVector3 relApp{0, 0, 0};          // app from the body's centre of mass
    Vec3 vc{0, 0, 0};                   // the contact's velocity over the ground
    Vec3 g{0, 0, 0};                    // gravity, when the body feels it
    float facing = 1;
    float invUp = 0, invLong = 0, invLat = 0;  // inverse effective masses, times `shared`
};

void WheelCollider::substepForces(float h, const Vec3& gravity) {
    Rigidbody* rb = attached_;
    if (!rb || !rb->dynamic() || !rb->inWorld_) return;
    if (!grounded_) {
        spinFree(h);
        return;
    }
    const Contact ct = contactOf(*rb, h, gravity);
    const float load = suspensionLoad(*rb, ct, gravity);
    load_ = load;
    const float vLong = glm::dot(ct.vc, ct.fwd), vLat = glm::dot(ct.vc, ct.right);
    const Grip lon = longitudinalGrip(ct, load, vLong);
    const float vT = vLat + h * glm::dot(ct.g, ct.right);
    const float refT = std::max(std::abs(vLong), kSlipSpeedEpsilon);
    const float sy = std::atan2(vT, refT);
    float fx = lon.force, fy = lateralForce(ct, load, vLong, vLat, vT, refT, sy);
    shareFrictionEllipse(load, fx, fy);

    // A held wheel turns only by the ground torque the brake cannot take.
    const float I = inertia();
    const float groundTorque = fx * settings_.radius;
    float wNew =
        lon.held ? -h * (groundTorque - std::clamp(groundTorque, -lon.brakeLeft, lon.brakeLeft)) / I
                 : lon.spin - h * groundTorque / I;
    Vec3 force = ct.n * load + ct.fwd * fx + ct.right * fy;
    if (!finiteNum(wNew) || !bt::finite(force)) {
        // Degenerate geometry: drop this sub-step's forces rather than poison the body.
        omega_ = 0;
        return;
    }
    omega_ = wNew;
    rb->body_->applyForce(bt::v(force), ct.relApp);
    if (Rigidbody* gb = groundBody_; gb && gb->body_) {
        gb->body_->applyForce(bt::v(-force), bt::v(ct.app) - gb->body_->getCenterOfMassPosition());
        gb->body_->activate(true);
    }
    spinAngle_ = repeat(spinAngle_ + omega_ * h * 180.f / kPi, 360.f);
    recordHit(ct, load, vLong, vLat, vT, refT, sy);
}

// In the air: the motor drives the spin, the brake holds it.
void WheelCollider::spinFree(float h) {
    const float I = inertia();
    omega_ += h * motorTorque_ / I;
    omega_ = moveTowards(omega_, 0, h * brakeTorque_ / I);
    spinAngle_ = repeat(spinAngle_ + omega_ * h * 180.f / kPi, 360.f);
    sprungMass_ = 0;
    load_ = 0;
}

WheelCollider::Contact WheelCollider::contactOf(const Rigidbody& rb, float h, const Vec3& gravity) {
    const btRigidBody& body = *rb.body_;
    Contact ct;
    ct.h = h;
    ct.shared = std::max(1, rb.groundedWheels_);
    ct.share = rb.mass_ / float(ct.shared);
    sprungMass_ = ct.share;
    // Grounded means substepGeometry found the frame in this sub-step, and no body has moved
    // since (forces only gather until Bullet steps).
    const Quat frame = stepFrame_;
    const Vec3 up = stepUp_;
    ct.n = planeNormal_;
    ct.facing = std::max(0.05f, glm::dot(up, ct.n));
    ct.point = stepMount_ - up * (extension_ + settings_.radius);
    ct.app = ct.point + up * settings_.forceAppPointDistance;
    const btVector3 com = body.getCenterOfMassPosition();
    ct.relApp = bt::v(ct.app) - com;

    ct.vc = bt::v(body.getVelocityInLocalPoint(bt::v(ct.point) - com));
    if (Rigidbody* g = groundBody_; g && g->body_)
        ct.vc -= bt::v(g->body_->getVelocityInLocalPoint(bt::v(ct.point) -
                                                         g->body_->getCenterOfMassPosition()));

    // Contact frame in the ground plane.
    Vec3 fwd = frame * steerRot_ * Vec3(0, 0, 1);
    fwd -= ct.n * glm::dot(fwd, ct.n);
    float fl = glm::length(fwd);
    ct.fwd = fl > 1e-6f ? fwd / fl : glm::normalize(glm::cross(frame * Vec3(1, 0, 0), ct.n));
    ct.right = glm::cross(ct.n, ct.fwd);

    // The body's give at the wheel along the normal and the contact frame's two axes.
    const Denominators den =
        impulseDenominators(body, ct.relApp, bt::v(ct.n), bt::v(ct.fwd), bt::v(ct.right));
    ct.invUp = float(ct.shared) * den.normal;
    ct.invLong = float(ct.shared) * den.forward;
    ct.invLat = float(ct.shared) * den.sideways;
    ct.g = rb.useGravity_ ? gravity : Vec3(0);
    return ct;
}

// Suspension: spring and damper along the ground normal, never pulling, integrated implicitly:
// the compression speed is the one the force leaves at the end of the sub-step, for the body's
// effective mass at the wheel (so stiff springs on light or badly balanced bodies stay stable)
// under the weight of this wheel's share of the mass (so a wheel at rest carries exactly that
// share).
float WheelCollider::suspensionLoad(const Rigidbody& rb, const Contact& ct, const Vec3& gravity) {
    const float h = ct.h;
    const float k = settings_.suspensionSpring.spring, c = settings_.suspensionSpring.damper;
    const float invUp = ct.invUp;
    if (k * h * h * invUp > 4 && !warnedSpring_) {
        warnedSpring_ = true;
        log::warn(
            "physics: {}: spring {} is too stiff for its load at this step; it acts as "
            "nearly rigid",
            describe(), k);
    }
    const float compression = settings_.suspensionDistance - extension_;
    const float stretch =
        compression - settings_.suspensionSpring.targetPosition * settings_.suspensionDistance;
    const float compressionSpeed = -glm::dot(ct.vc, ct.n) / ct.facing;
    const float gravityIn = rb.useGravity_ ? -glm::dot(gravity, ct.n) / ct.facing : 0.f;
    // Backward Euler for the effective mass at the wheel under its share of the weight.
    const float nextSpeed = (compressionSpeed + h * (gravityIn * ct.share - k * stretch) * invUp) /
                            (1 + h * c * invUp + h * h * k * invUp);
    float load = k * stretch + (k * h + c) * nextSpeed;
    return std::max(0.f, load);
}

// Longitudinal: the motor drives the spin, the brake holds it (up to its torque), then the
// ground coupling is solved implicitly against the wheel's inertia, or against the body alone
// while the brake holds the wheel still.
WheelCollider::Grip WheelCollider::longitudinalGrip(const Contact& ct, float load,
                                                    float vLong) const {
    const float h = ct.h, I = inertia();
    Grip grip;
    float w1 = omega_ + h * motorTorque_ / I;
    grip.spin = moveTowards(w1, 0, h * brakeTorque_ / I);
    const float w2 = grip.spin;
    grip.held = brakeTorque_ > 0 && w2 == 0;
    grip.brakeLeft = grip.held ? brakeTorque_ - std::abs(w1) * I / h : 0;  // N m still unused
    const float vL = vLong + h * glm::dot(ct.g, ct.fwd);
    const float dv = w2 * settings_.radius - vL;
    const float refL = std::max(std::abs(vL), kSlipSpeedEpsilon);
    const float s = dv / refL;
    const float aL = (grip.held ? 0 : settings_.radius * settings_.radius / I) + ct.invLong;
    const float limL = std::abs(dv) / (h * aL);
    float fx;
    if (std::abs(vL) < kSlipSpeedEpsilon && std::abs(w2 * settings_.radius) < kSlipSpeedEpsilon) {
        // Creeping: the tyre sticks, up to its peak grip. A held wheel stops the body outright
        // (its share of the weight along the slope cancelled exactly, so a parked car holds);
        // a free one rolls with it.
        const float peak =
            load * settings_.forwardFriction.extremumValue * settings_.forwardFriction.stiffness;
        fx = grip.held ? -vLong / (h * ct.invLong) - ct.share * glm::dot(ct.g, ct.fwd)
                       : dv / (h * aL);
        fx = std::clamp(fx, -peak, peak);
    } else {
        fx = load * settings_.forwardFriction.evaluate(s);
        fx /= 1 + h * aL * load * settings_.forwardFriction.slope(s) / refL;
        fx = std::clamp(fx, -limL, limL);
    }
    grip.force = fx;
    return grip;
}

// Lateral: the slip angle's force, solved the same way.
float WheelCollider::lateralForce(const Contact& ct, float load, float vLong, float vLat, float vT,
                                  float refT, float sy) const {
    const float h = ct.h;
    const float limT = std::abs(vT) / (h * ct.invLat);
    float fy;
    if (std::abs(vLong) < kSlipSpeedEpsilon && std::abs(vT) < kSlipSpeedEpsilon) {
        const float peak =
            load * settings_.sidewaysFriction.extremumValue * settings_.sidewaysFriction.stiffness;
        fy = std::clamp(-vLat / (h * ct.invLat) - ct.share * glm::dot(ct.g, ct.right), -peak, peak);
    } else {
        fy = -load * settings_.sidewaysFriction.evaluate(sy);
        fy /= 1 + h * ct.invLat * load * settings_.sidewaysFriction.slope(sy) * refT /
                      (refT * refT + vT * vT);
        fy = std::clamp(fy, -limT, limT);
    }
    return fy;
}

// Both directions share one friction ellipse.
void WheelCollider::shareFrictionEllipse(float load, float& fx, float& fy) const {
    const float mx =
        load * settings_.forwardFriction.extremumValue * settings_.forwardFriction.stiffness;
    const float my =
        load * settings_.sidewaysFriction.extremumValue * settings_.sidewaysFriction.stiffness;
    float q = (mx > 0 ? (fx / mx) * (fx / mx) : 0) + (my > 0 ? (fy / my) * (fy / my) : 0);
    if (mx <= 0) fx = 0;
    if (my <= 0) fy = 0;
    if (q > 1) {
        float scale = 1 / std::sqrt(q);
        fx *= scale;
        fy *= scale;
    }
}

void WheelCollider::recordHit(const Contact& ct, float load, float vLong, float vLat, float vT,
                              float refT, float sy) {
    hit_.point = ct.point;
    hit_.normal = ct.n;
    hit_.forwardDir = ct.fwd;
    hit_.sidewaysDir = ct.right;
    hit_.force = load;
    hit_.forwardSlip =
        (vLong - omega_ * settings_.radius) / std::max(std::abs(vLong), kSlipSpeedEpsilon);
    // On level ground gravity has no sideways part and vT is vLat: the slip angle is sy. On a
    // slope it takes another atan2, left to whoever reads the hit (mostly nobody, and only the
    // last sub-step's).
    slipPending_ = !sameBits(vLat, vT);
    if (slipPending_) {
        slipLat_ = vLat;
        slipRef_ = refT;
    } else {
        hit_.sidewaysSlip = sy;
    }
    hit_.collider = groundCollider_;
}

void WheelCollider::finishStep() {
    // The raw pointer must not outlive the step, since the body may be destroyed before the next
    // one.
    groundBody_ = nullptr;
}

}  // namespace hp

using hp::WheelCollider;

namespace {
// Scene files set the spring and the curves field by field.
template <float hp::JointSpring::*F>
auto springProp() {
    return std::make_pair([](const WheelCollider& w) { return w.suspensionSpring().*F; },
                          [](WheelCollider& w, float v) {
                              // Reads the whole spring, replaces one field and writes it back, so
                              // the other two fields survive and the setter's checks apply.
                              hp::JointSpring s = w.suspensionSpring();
                              s.*F = v;
                              w.setSuspensionSpring(s);
                          });
}
template <bool Forward, float hp::WheelFrictionCurve::*F>
auto curveProp() {
    return std::make_pair(
        [](const WheelCollider& w) {
            return (Forward ? w.forwardFriction() : w.sidewaysFriction()).*F;
        },
        [](WheelCollider& w, float v) {
            // The curve is sanitized after each field, so extremumSlip should be set before
            // asymptoteSlip. From the forward defaults, setting the asymptote to 0.3 first raises
            // it to 0.4, and it stays there when the extremum then drops to 0.1.
            hp::WheelFrictionCurve c = Forward ? w.forwardFriction() : w.sidewaysFriction();
            c.*F = v;
            if (Forward)
                w.setForwardFriction(c);
            else
                w.setSidewaysFriction(c);
        });
}
}  // namespace

// The pair expression is expanded twice, once for the getter and once for the setter. Arguments
// need their own parentheses, or the comma between template arguments would split them.
#define HP_WHEEL_PROP(name, pair) .property(name, pair.first, pair.second)

// These strings are the names scene files refer to, so renaming one cuts existing scenes off from
// its setting.
HP_REGISTER(WheelCollider)
    .property("center", &WheelCollider::center, &WheelCollider::setCenter)
    .property("radius", &WheelCollider::radius, &WheelCollider::setRadius)
    .property("mass", &WheelCollider::mass, &WheelCollider::setMass)
    .property("suspensionDistance", &WheelCollider::suspensionDistance,
              &WheelCollider::setSuspensionDistance)
    .property("forceAppPointDistance", &WheelCollider::forceAppPointDistance,
              &WheelCollider::
                  setForceAppPointDistance) HP_WHEEL_PROP("spring",
                                                          (springProp<&hp::JointSpring::spring>()))
        HP_WHEEL_PROP("damper", (springProp<&hp::JointSpring::damper>())) HP_WHEEL_PROP(
            "targetPosition", (springProp<&hp::JointSpring::targetPosition>()))
            HP_WHEEL_PROP("forwardExtremumSlip",
                          (curveProp<true, &hp::WheelFrictionCurve::extremumSlip>()))
                HP_WHEEL_PROP("forwardExtremumValue",
                              (curveProp<true, &hp::WheelFrictionCurve::extremumValue>()))
                    HP_WHEEL_PROP("forwardAsymptoteSlip",
                                  (curveProp<true, &hp::WheelFrictionCurve::asymptoteSlip>()))
                        HP_WHEEL_PROP("forwardAsymptoteValue",
                                      (curveProp<true, &hp::WheelFrictionCurve::asymptoteValue>()))
                            HP_WHEEL_PROP("forwardStiffness",
                                          (curveProp<true, &hp::WheelFrictionCurve::stiffness>()))
                                HP_WHEEL_PROP(
                                    "sidewaysExtremumSlip",
                                    (curveProp<false, &hp::WheelFrictionCurve::extremumSlip>()))
                                    HP_WHEEL_PROP(
                                        "sidewaysExtremumValue",
                                        (curveProp<false,
                                                   &hp::WheelFrictionCurve::extremumValue>()))
                                        HP_WHEEL_PROP(
                                            "sidewaysAsymptoteSlip",
                                            (curveProp<false,
                                                       &hp::WheelFrictionCurve::asymptoteSlip>()))
                                            HP_WHEEL_PROP(
                                                "sidewaysAsymptoteValue",
                                                (curveProp<
                                                    false,
                                                    &hp::WheelFrictionCurve::asymptoteValue>()))
                                                HP_WHEEL_PROP(
                                                    "sidewaysStiffness",
                                                    (curveProp<
                                                        false,
                                                        &hp::WheelFrictionCurve::stiffness>()))
    .property("motorTorque", &WheelCollider::motorTorque, &WheelCollider::setMotorTorque)
    .property("brakeTorque", &WheelCollider::brakeTorque, &WheelCollider::setBrakeTorque)
    .property("steerAngle", &WheelCollider::steerAngle, &WheelCollider::setSteerAngle)
    // Read-only: a scene file's copy of it is ignored.
    .property("rpm", &WheelCollider::rpm, [](WheelCollider&, float) {});
