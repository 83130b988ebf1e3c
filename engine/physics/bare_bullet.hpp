#pragma once
// A copy of a physics world's collision world in plain Bullet, the floor our physics layer is
// measured against (haulpark bench). It holds the same bodies (mass, inertia, pose, velocity,
// damping, flags), the same static colliders and triggers with the same shapes, broadphase
// groups and gravity, and is stepped with the same step and sub-steps. Each wheel casts its ray
// once per step through Bullet's broadphase (boxes tested exactly, as ours are) and pushes its
// body with a plain spring and damper. What it leaves out: tyre friction and drive, contact and
// trigger events, transforms in and out, the game. The player's car follows a recorded path
// (its motion in our world, step by step), so Bullet sees the same motion and contacts.
#include <cstddef>
#include <memory>
#include <vector>

#include "engine/core/math.hpp"

namespace hp {

class PhysicsWorld;
class Rigidbody;

// A body's centre of mass pose and velocities at the end of a step.
struct BodyMotion {
    Vec3 position{0, 0, 0};
    Quat rotation = identityQuat();
    Vec3 velocity{0, 0, 0}, angularVelocity{0, 0, 0};
};

class BareBullet {
  public:
    // False when the body is not in the world.
    static bool motionOf(PhysicsWorld& world, const Rigidbody& body, BodyMotion& out);

    // `driven` (may be null) follows `path`, one entry a step, from the first again at its end.
    BareBullet(PhysicsWorld& source, const Rigidbody* driven, std::vector<BodyMotion> path);
    ~BareBullet();
    BareBullet(const BareBullet&) = delete;
    BareBullet& operator=(const BareBullet&) = delete;

    void step(float dt, int substeps);
    size_t objectCount() const;
    size_t wheelCount() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace hp
