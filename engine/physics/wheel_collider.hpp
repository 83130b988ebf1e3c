#pragma once
// WheelCollider: a ray-cast wheel on the body above it (the nearest Rigidbody up the tree).
//
// Geometry. The collider's object (plus `center`) is the suspension's top mount. The wheel's
// centre travels along the object's -up axis from the mount (fully compressed) to
// `suspensionDistance` below it (fully extended). The wheel rolls about the object's x axis,
// turned by `steerAngle` degrees about its up axis; +z is its forward.
//
// Suspension. compression c = suspensionDistance - extension; the spring pushes the body along
// the ground normal with  spring * (c - targetPosition * suspensionDistance) + damper * dc/dt,
// and never pulls. That force is also the wheel's load N for friction. At rest a wheel carrying
// m kg thus sits m * g / spring below its target position.
//
// Spin. I = mass * radius^2 / 2; motorTorque drives it, brakeTorque slows it towards rest (never
// reverses it), and the ground's friction force F acts back with F * radius.
//
// Slip, measured from velocities at the contact, with v_long and v_lat the contact patch's
// velocity over the ground along the wheel's forward and right axes, w the spin in rad/s and
// eps = kSlipSpeedEpsilon:
//   forwardSlip  = (v_long - w * radius) / max(|v_long|, eps)
//                  negative while driving (wheel turns faster than the ground), positive while
//                  braking, -1 .. +1 for a locked wheel, 0 when rolling freely;
//   sidewaysSlip = atan2(v_lat, max(|v_long|, eps))   (radians, the slip angle)
//                  positive while the wheel slides towards its right (+x).
// The friction force opposes the slip: its size is N * curve(|slip|), forward and sideways
// combined inside the friction ellipse of the two curves' extremum values. Below
// kSlipSpeedEpsilon the tyre sticks instead (up to N * extremumValue * stiffness), so a braked
// car holds on a slope rather than creeping.
//
// Stability: the spin and the contact velocities are solved implicitly (the force is limited to
// what stops the slip within the step), so the game's 0.02 s step is stable for light wheels on
// heavy bodies and heavy wheels on light bodies alike; the physics world sub-steps when a
// suspension is stiff for its load.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "engine/physics/collider.hpp"

namespace hp {

class Rigidbody;

// Below this contact speed (m/s) slips are measured against it instead, so a wheel at rest does
// not report infinite slip.
constexpr float kSlipSpeedEpsilon = 1.f;

struct JointSpring {
    float spring = 35000;         // N per m of compression
    float damper = 4500;          // N per m/s
    float targetPosition = 0.5f;  // 0 fully extended .. 1 fully compressed
};

// Friction factor by slip, times `stiffness` (s = |slip|):
//   0 .. extremumSlip: rise  extremumValue * t * (2 - t), t = s / extremumSlip
//                      (a Hermite segment from (0, 0) with slope 2 * extremumValue /
//                      extremumSlip to the extremum with slope 0);
//   extremumSlip .. asymptoteSlip: fall  extremumValue + (asymptoteValue - extremumValue) *
//                      (3u^2 - 2u^3), u = (s - extremumSlip) / (asymptoteSlip - extremumSlip)
//                      (a Hermite segment with slope 0 at both ends);
//   beyond asymptoteSlip: asymptoteValue.
// evaluate() is odd in slip: a negative slip gives the negative value.
struct WheelFrictionCurve {
    float extremumSlip = 0.4f;
    float extremumValue = 1.f;
    float asymptoteSlip = 0.8f;
    float asymptoteValue = 0.5f;
    float stiffness = 1.f;

    float evaluate(float slip) const;
    // d evaluate / d |slip| at |slip|; 0 beyond the extremum for the solver's purposes when
    // falling (a falling curve is handled explicitly).
    float slope(float slip) const;
    // The same curve with unusable values clamped (negative values to 0, slips ordered).
    WheelFrictionCurve sanitized() const;
};

// In the header: every wheel evaluates its curves each sub-step.
inline float WheelFrictionCurve::evaluate(float slip) const {
    float s = std::abs(slip);
    float v;
    if (s <= extremumSlip) {
        float t = s / extremumSlip;
        v = extremumValue * t * (2 - t);
    } else if (s < asymptoteSlip) {
        float u = (s - extremumSlip) / (asymptoteSlip - extremumSlip);
        v = extremumValue + (asymptoteValue - extremumValue) * u * u * (3 - 2 * u);
    } else {
        v = asymptoteValue;
    }
    v *= stiffness;
    return slip < 0 ? -v : v;
}

inline float WheelFrictionCurve::slope(float slip) const {
    float s = std::abs(slip);
    if (s <= extremumSlip)
        return stiffness * extremumValue * 2 * (1 - s / extremumSlip) / extremumSlip;
    if (s < asymptoteSlip) {
        float span = asymptoteSlip - extremumSlip;
        float u = (s - extremumSlip) / span;
        return std::max(0.f, stiffness * (asymptoteValue - extremumValue) * 6 * u * (1 - u) / span);
    }
    return 0;
}

struct WheelHit {
    Vec3 point{0, 0, 0};
    Vec3 normal{0, 1, 0};
    Vec3 forwardDir{0, 0, 1};
    Vec3 sidewaysDir{1, 0, 0};
    float force = 0;  // suspension force along the normal, N
    float forwardSlip = 0;
    float sidewaysSlip = 0;
    Ref<Collider> collider;
};

// A wheel's tuning: plain values a scene, a car's setup or a test fills in, apart from what the
// wheel works out as it runs. WheelCollider::setSettings checks them as the single setters do.
struct WheelSettings {
    float radius = 0.5f;              // m, > 0
    float mass = 20.f;                // kg for the spin inertia, > 0
    float suspensionDistance = 0.3f;  // m of travel, >= 0
    JointSpring suspensionSpring;
    // Where tyre and suspension forces act, measured up from the base of the wheel.
    float forceAppPointDistance = 0.f;
    WheelFrictionCurve forwardFriction;
    WheelFrictionCurve sidewaysFriction{0.2f, 1.f, 0.5f, 0.75f, 1.f};
};

class WheelCollider : public Collider {
  public:
    WheelCollider();
    ~WheelCollider() override;

    const WheelSettings& settings() const { return settings_; }
    // Every value through its setter below: refused ones are kept as they were and warned of.
    void setSettings(const WheelSettings& s);

    float radius() const { return settings_.radius; }
    void setRadius(float r);  // > 0
    // Wheel mass (kg) for its spin inertia.
    float mass() const { return settings_.mass; }
    void setMass(float kg);  // > 0
    float suspensionDistance() const { return settings_.suspensionDistance; }
    void setSuspensionDistance(float d);  // >= 0
    JointSpring suspensionSpring() const { return settings_.suspensionSpring; }
    void setSuspensionSpring(const JointSpring& s);  // spring, damper >= 0; target 0..1
    // Where tyre and suspension forces act, measured up from the base of the wheel.
    float forceAppPointDistance() const { return settings_.forceAppPointDistance; }
    void setForceAppPointDistance(float d);
    WheelFrictionCurve forwardFriction() const { return settings_.forwardFriction; }
    void setForwardFriction(const WheelFrictionCurve& c);
    WheelFrictionCurve sidewaysFriction() const { return settings_.sidewaysFriction; }
    void setSidewaysFriction(const WheelFrictionCurve& c);
    // Goes up each time either curve is set: the same count, the same curves.
    uint32_t frictionChanges() const { return frictionChanges_; }

    // Newton-metres; positive drives forward. Non-finite values are refused.
    // (These three are in the header: a car sets them on every wheel each step.)
    float motorTorque() const { return motorTorque_; }
    void setMotorTorque(float t) {
        if (!std::isfinite(t)) return refused("motorTorque");
        motorTorque_ = t;
    }
    float brakeTorque() const { return brakeTorque_; }
    void setBrakeTorque(float t) {  // >= 0
        if (!std::isfinite(t)) return refused("brakeTorque");
        brakeTorque_ = std::max(0.f, t);
    }
    // Degrees about the wheel's up axis; positive turns right.
    float steerAngle() const { return steerAngle_; }
    void setSteerAngle(float deg) {
        if (!std::isfinite(deg)) return refused("steerAngle");
        if (!sameBits(deg, steerAngle_)) steerChanged(deg);  // mostly unchanged
    }

    // Spin in revolutions per minute (positive rolling forward).
    float rpm() const;
    bool isGrounded() const { return grounded_; }
    // The contact of the last physics step; false (and `hit` untouched) in the air.
    bool GetGroundHit(WheelHit& hit) const;
    // That contact's forward slip, 0 in the air (for a look every step without the copy).
    float groundForwardSlip() const { return grounded_ ? hit_.forwardSlip : 0.f; }
    // Pose of the wheel's centre for its visual: suspension travel, steer and spin applied.
    void GetWorldPose(Vec3& pos, Quat& rot) const;
    // Share of the body's mass this wheel carried in the last step (kg).
    float sprungMass() const { return sprungMass_; }
    // Current compression, 0 (fully extended) .. suspensionDistance (and beyond when bottomed).
    float compression() const { return settings_.suspensionDistance - extension_; }

  protected:
    std::unique_ptr<btCollisionShape> buildShape(const Vec3& scale) override;
    bool hasShape() const override { return false; }

  private:
    friend class PhysicsWorld;

    void refused(const char* field) const;  // warns that a non-finite value was refused
    void steerChanged(float deg);

    // Called by the physics world: once per physics step (the ray: where it runs, then what it
    // hit), then per sub-step (geometry of all wheels first, so each knows how many wheels
    // share its body), then once at the end.
    // False when the wheel has no body in the world (then it casts nothing this step).
    bool prepareRay(Vec3& from, Vec3& to);
    void takeRay(Collider* hit, const Vec3& point, const Vec3& normal);
    void castRay(PhysicsWorld& physics);
    void substepGeometry();
    void substepForces(float h, const Vec3& gravity);
    // substepForces' parts.
    struct Contact;
    struct Grip {
        float force = 0;      // along the contact's forward axis, N
        float spin = 0;       // rad/s after motor and brake, before the ground acts
        bool held = false;    // the brake holds the wheel still
        float brakeLeft = 0;  // N m of brake torque a held wheel has still unused
    };
    void spinFree(float h);
    Contact contactOf(const Rigidbody& rb, float h, const Vec3& gravity);
    float suspensionLoad(const Rigidbody& rb, const Contact& ct, const Vec3& gravity);
    Grip longitudinalGrip(const Contact& ct, float load, float vLong) const;
    float lateralForce(const Contact& ct, float load, float vLong, float vLat, float vT, float refT,
                       float sy) const;
    void shareFrictionEllipse(float load, float& fx, float& fy) const;
    void recordHit(const Contact& ct, float load, float vLong, float vLat, float vT, float refT,
                   float sy);
    void finishStep();
    void frameFromBody(Vec3& mount, Quat& frame) const;
    float inertia() const { return 0.5f * settings_.mass * settings_.radius * settings_.radius; }
    static Quat steerRotation(float deg) {
        return glm::angleAxis(glm::radians(deg), Vec3(0, 1, 0));
    }

    WheelSettings settings_;
    uint32_t frictionChanges_ = 0;
    // What the car or rider asks of the wheel this step.
    float motorTorque_ = 0;
    float brakeTorque_ = 0;
    float steerAngle_ = 0;
    Quat steerRot_ = steerRotation(0);  // steerAngle_ about the up axis, kept with it

    // Simulation state.
    float omega_ = 0;      // rad/s
    float spinAngle_ = 0;  // degrees, for the visual pose
    float extension_ = 0.3f;
    float load_ = 0;  // suspension force of this sub-step
    bool grounded_ = false;
    bool rayHit_ = false;
    Vec3 planePoint_{0, 0, 0}, planeNormal_{0, 1, 0};
    Ref<Collider> groundCollider_;
    Rigidbody* groundBody_ = nullptr;           // valid during one step only
    Vec3 mountLocal_{0, 0, 0};                  // mount point relative to the body's centre of mass
    Quat frameLocal_ = identityQuat();          // wheel frame relative to the body
    Quat rotW_ = identityQuat();                // wheel frame in the world at this step's ray
    Vec3 forwardW_{0, 0, 1}, rightW_{1, 0, 0};  // its axes, when axesW_ (a kinematic body's)
    bool axesW_ = false;
    Vec3 stepMount_{0, 0, 0};  // mount, frame and up of this sub-step (substepGeometry)
    Quat stepFrame_ = identityQuat();
    Vec3 stepUp_{0, 1, 0};
    // The ray and the frame on the body depend only on these, and a parked (kinematic) car's
    // wheels see the same bits step after step: then both are kept from the last step.
    struct RayKey {
        uint32_t stale = 0;  // the wheel transform's stale count: the same count, the same pose
        Vec3 center{0, 0, 0}, comPos{0, 0, 0};
        Quat comRot = identityQuat();
        float radius = 0, suspension = 0;
    };
    RayKey rayKey_;
    bool rayKeyValid_ = false;
    Vec3 rayFrom_{0, 0, 0}, rayTo_{0, 0, 0};
    // The body pose stepMount_, stepFrame_ and stepUp_ come from; invalid once the frame on the
    // body (mountLocal_, frameLocal_) is taken again.
    Vec3 frameComPos_{0, 0, 0};
    Quat frameComRot_ = identityQuat();
    bool frameValid_ = false;
    WheelHit hit_;
    // When set, hit_.sidewaysSlip is atan2(slipLat_, slipRef_), worked out on reading.
    bool slipPending_ = false;
    float slipLat_ = 0, slipRef_ = 1;
    float sprungMass_ = 0;
    bool warnedNoBody_ = false;
    bool warnedSpring_ = false;
};

}  // namespace hp
