#pragma once
// Rigid bodies: a Bullet body whose shape is the compound of the colliders on its object and
// on children that have no body of their own. The body's pose is written to its transform
// after each physics step; moving the transform from game code teleports the body.
#include <memory>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/math.hpp"
#include "engine/reflect/value.hpp"

class btCompoundShape;
class btRigidBody;

namespace hp {

class Collider;
class PhysicsWorld;
class WheelCollider;

// Force: newtons, spread over the next physics step. Acceleration: the same without the mass.
// Impulse: newton-seconds, at once. VelocityChange: metres per second, at once.
enum class ForceMode { Force, Impulse, VelocityChange, Acceleration };

class Rigidbody final : public Component {
  public:
    Rigidbody();
    ~Rigidbody() override;

    // --- settings (a refused value keeps the old one and is logged) ---
    float mass() const { return mass_; }
    void setMass(float kg);  // > 0
    // Velocity damping per second: v *= 1 / (1 + drag * dt) every step.
    float drag() const { return drag_; }
    void setDrag(float d);  // >= 0
    float angularDrag() const { return angularDrag_; }
    void setAngularDrag(float d);  // >= 0
    bool useGravity() const { return useGravity_; }
    void setUseGravity(bool g);
    // A kinematic body is moved only by its transform, MovePosition and MoveRotation; it pushes
    // dynamic bodies and is not pushed. Switching it back starts from rest.
    bool isKinematic() const { return isKinematic_; }
    void setIsKinematic(bool k);
    // Centre of mass in the object's own space. Until set it is the volume-weighted centre of
    // the body's colliders (the origin when it has none); resetCenterOfMass goes back to that.
    Vec3 centerOfMass() const;
    void setCenterOfMass(const Vec3& local);
    void resetCenterOfMass();
    bool automaticCenterOfMass() const { return !comExplicit_; }
    void setAutomaticCenterOfMass(bool a);
    Vec3 worldCenterOfMass() const;
    // Rotation locks about the body's own axes (x pitch, y yaw, z roll).
    bool freezeRotationX() const { return freeze_[0]; }
    bool freezeRotationY() const { return freeze_[1]; }
    bool freezeRotationZ() const { return freeze_[2]; }
    void setFreezeRotationX(bool f) { setFreeze(0, f); }
    void setFreezeRotationY(bool f) { setFreeze(1, f); }
    void setFreezeRotationZ(bool f) { setFreeze(2, f); }
    // Largest angular speed in radians per second (7 unless a scene sets it).
    float maxAngularVelocity() const { return maxAngularVelocity_; }
    void setMaxAngularVelocity(float w);

    // --- state, world space ---
    Vec3 velocity() const;
    void setVelocity(const Vec3& v);
    // Radians per second about world axes.
    Vec3 angularVelocity() const;
    void setAngularVelocity(const Vec3& w);
    Vec3 GetPointVelocity(const Vec3& worldPoint) const;
    // The body's pose (the object's pose as of the last step or teleport).
    Vec3 position() const;
    Quat rotation() const;
    bool isSleeping() const;
    void WakeUp();

    // --- forces ---
    void AddForce(const Vec3& force, ForceMode mode = ForceMode::Force);
    void AddRelativeForce(const Vec3& localForce, ForceMode mode = ForceMode::Force);
    void AddForceAtPosition(const Vec3& force, const Vec3& worldPoint,
                            ForceMode mode = ForceMode::Force);
    void AddTorque(const Vec3& torque, ForceMode mode = ForceMode::Force);
    void AddRelativeTorque(const Vec3& localTorque, ForceMode mode = ForceMode::Force);
    // Kinematic: moves there during the next step (bodies it pushes see the velocity).
    // Dynamic: the pose is set at the start of the next step, velocity kept.
    void MovePosition(const Vec3& worldPosition);
    void MoveRotation(const Quat& worldRotation);

    // The wheels and colliders currently part of this body.
    const std::vector<WheelCollider*>& wheels() const { return wheels_; }
    const std::vector<Collider*>& colliders() const { return children_; }
    // Velocities at the start of the last sub-step's solve (impact speeds).
    Vec3 preVelocity() const { return preVel_; }
    Vec3 preAngularVelocity() const { return preAngVel_; }

    void onEnable() override;
    void onDisable() override;

  private:
    friend class PhysicsWorld;
    friend class WheelCollider;

    void setFreeze(int axis, bool f);
    bool dynamic() const { return body_ && !isKinematic_; }

    float mass_ = 1;
    float drag_ = 0;
    float angularDrag_ = 0.05f;
    bool useGravity_ = true;
    bool isKinematic_ = false;
    bool comExplicit_ = false;
    Vec3 com_{0, 0, 0};
    bool freeze_[3] = {false, false, false};
    float maxAngularVelocity_ = 7;

    // Values set while no Bullet body exists yet.
    Vec3 velocity_{0, 0, 0};
    Vec3 angularVelocity_{0, 0, 0};
    // Forces for the next step (world space, about the centre of mass).
    Vec3 force_{0, 0, 0};
    Vec3 torque_{0, 0, 0};
    Vec3 angularAccel_{0, 0, 0};
    bool hasMovePos_ = false, hasMoveRot_ = false;
    Vec3 movePos_{0, 0, 0};
    Quat moveRot_ = identityQuat();

    // Physics-world bookkeeping.
    PhysicsWorld* physics_ = nullptr;
    std::unique_ptr<btRigidBody> body_;
    std::unique_ptr<btCompoundShape> compound_;
    std::vector<Collider*> children_;  // compound child index -> collider
    std::vector<WheelCollider*> wheels_;
    bool rebuild_ = true;  // compound or mass properties need rebuilding
    bool readd_ = false;   // kinematic flag changed: re-add to the Bullet world
    bool pending_ = false;
    bool inWorld_ = false;
    Vec3 comApplied_{0, 0, 0};  // centre of mass the Bullet body is built around
    Vec3 scaleApplied_{1, 1, 1};
    struct ChildPose {
        Vec3 pos{0, 0, 0};
        Quat rot = identityQuat();
    };
    std::vector<ChildPose> childPoses_;  // children's poses under the body's object
    Vec3 syncedPos_{0, 0, 0};  // transform pose as last written or read by the physics world
    Quat syncedRot_ = identityQuat();
    // Drawing between steps: the stepped pose before the last step, and the pose drawn now.
    bool stepped_ = false;
    Vec3 prevPos_{0, 0, 0};
    Quat prevRot_ = identityQuat();
    bool drawn_ = false;
    Vec3 drawnPos_{0, 0, 0};
    Quat drawnRot_ = identityQuat();
    // A kinematic move in progress: from the pose at the step's start to its target.
    Vec3 kinFromPos_{0, 0, 0}, kinToPos_{0, 0, 0};
    Quat kinFromRot_ = identityQuat(), kinToRot_ = identityQuat();
    int groundedWheels_ = 0;
    // Centre-of-mass pose in Bullet now, for the wheels: taken once a body when its wheels cast
    // and once a sub-step (PhysicsWorld::takeWheelFrames), not once a wheel.
    Vec3 comPos_{0, 0, 0};
    Quat comRot_ = identityQuat();
    // Velocities before the last sub-step's solver, for the impact speed of new collisions.
    Vec3 preVel_{0, 0, 0}, preAngVel_{0, 0, 0};
};

}  // namespace hp

HP_ENUM(hp::ForceMode, "Force", "Impulse", "VelocityChange", "Acceleration");
