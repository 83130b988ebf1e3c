#pragma once
// Colliders: the shapes bodies and static scenery are made of. A collider on an object under a
// Rigidbody (the nearest enabled one up the tree) is part of that body's compound shape; a
// collider with no body above it is static. Triggers report overlaps and never push.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/component.hpp"
#include "engine/core/math.hpp"

class btCollisionObject;
class btCollisionShape;

namespace hp {

class PhysicsWorld;
class Rigidbody;

class Collider : public Component {
  public:
    Collider();
    ~Collider() override;

    bool isTrigger() const { return isTrigger_; }
    void setIsTrigger(bool t);
    // Offset of the shape in the object's own space.
    Vec3 center() const { return center_; }
    void setCenter(const Vec3& c);

    // Tag and layer are the object's: contacts and ray masks read them when they happen.
    const std::string& tag() const;
    bool compareTag(std::string_view t) const;
    int layer() const;
    // The body this collider moves with, or null for a static collider.
    Rigidbody* attachedRigidbody() const { return attached_; }

    void onEnable() override;
    void onDisable() override;

  protected:
    // The Bullet shape for an object of this world scale; null when the settings cannot make
    // one (the reason is logged with the object path).
    virtual std::unique_ptr<btCollisionShape> buildShape(const Vec3& scale) = 0;
    // Concave shapes (triangle mesh, heightfield) can only be static.
    virtual bool staticOnly() const { return false; }
    // False for colliders that have no shape of their own (wheels).
    virtual bool hasShape() const { return true; }
    // Where the built shape's origin sits in the object's (unscaled) space, besides `center`.
    virtual Vec3 shapeOffset() const { return Vec3(0, 0, 0); }
    // Settings changed: the shape is rebuilt before the next step or query.
    void shapeChanged();
    // Logs a refused or clamped setting with the object path and field.
    void warnSetting(const char* field, const std::string& what) const;

  private:
    friend class PhysicsWorld;
    friend class WheelCollider;

    bool isTrigger_ = false;
    Vec3 center_{0, 0, 0};

    // Physics-world bookkeeping.
    PhysicsWorld* physics_ = nullptr;  // set while registered
    size_t registeredAt_ = 0;          // slot in the world's collider list
    std::unique_ptr<btCollisionShape> shape_;
    Vec3 shapeScale_{1, 1, 1};
    bool shapeDirty_ = true;
    bool shapeFailed_ = false;
    bool pending_ = false;
    // Either part of a body's compound (body_, childIndex_) or an object of its own (object_).
    Rigidbody* body_ = nullptr;
    int childIndex_ = -1;
    std::unique_ptr<btCollisionObject> object_;
    Rigidbody* attached_ = nullptr;  // body_ or, for a trigger, the body it follows
    Vec3 syncedPos_{0, 0, 0};
    Quat syncedRot_ = identityQuat();
    Vec3 syncedScale_{1, 1, 1};
    uint32_t syncedStale_ = 0;  // the transform's staleCount() when the pose above was read
    bool follows_ = false;      // an own object riding with a body (a trigger on it)
};

// Axis-aligned box of `size` around `center`, in the object's space.
class BoxCollider : public Collider {
  public:
    Vec3 size() const { return size_; }
    void setSize(const Vec3& s);

  protected:
    std::unique_ptr<btCollisionShape> buildShape(const Vec3& scale) override;

  private:
    Vec3 size_{1, 1, 1};
};

class SphereCollider : public Collider {
  public:
    float radius() const { return radius_; }
    void setRadius(float r);

  protected:
    std::unique_ptr<btCollisionShape> buildShape(const Vec3& scale) override;

  private:
    float radius_ = 0.5f;
};

// Capsule and cylinder: round about one axis. `height` is the whole length along `direction`
// (0 x, 1 y, 2 z); for a capsule it includes both caps and may be 0 (a sphere).
class AxialCollider : public Collider {
  public:
    float radius() const { return radius_; }
    void setRadius(float r);
    float height() const { return height_; }
    void setHeight(float h);
    int32_t direction() const { return direction_; }
    void setDirection(int32_t axis);

  protected:
    explicit AxialCollider(bool zeroHeightAllowed) : zeroHeightAllowed_(zeroHeightAllowed) {}

    float radius_ = 0.5f;
    float height_ = 2.f;
    int32_t direction_ = 1;

  private:
    bool zeroHeightAllowed_;
};

class CapsuleCollider : public AxialCollider {
  public:
    CapsuleCollider() : AxialCollider(true) {}

  protected:
    std::unique_ptr<btCollisionShape> buildShape(const Vec3& scale) override;
};

class CylinderCollider : public AxialCollider {
  public:
    CylinderCollider() : AxialCollider(false) {}

  protected:
    std::unique_ptr<btCollisionShape> buildShape(const Vec3& scale) override;
};

}  // namespace hp
