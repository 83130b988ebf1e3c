#pragma once
// A copy of a physics world's collision world in plain Bullet, the floor our physics layer is
// measured against (haulpark bench). It holds the same bodies (mass, inertia, pose, velocity,
// damping, flags), the same static colliders and triggers with the same shapes, broadphase
// groups and gravity, and is stepped with the same step and sub-steps. Each wheel casts its ray
// once per step through Bullet's broadphase (boxes tested exactly, as ours are) and pushes its
// body with a plain spring and damper. What it leaves out: tyre friction and drive, contact and
// trigger events, transforms in and out, the game. One body can be kept rolling along its
// heading at a set speed, standing in for the driver.
#include <cstddef>
#include <memory>

namespace hp {

class PhysicsWorld;
class Rigidbody;

class BareBullet {
  public:
    BareBullet(PhysicsWorld& source, const Rigidbody* driven, float cruiseSpeed);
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
