#pragma once
// A copy of a physics world's collision world in plain Bullet, the floor our physics layer is
// measured against (haulpark bench). It holds the same bodies (mass, inertia, pose, velocity,
// damping, flags), the same static colliders and triggers with the same shapes, broadphase
// groups and gravity, and is stepped with the same step and sub-steps. Static objects sleep,
// so Bullet refreshes no bounds of theirs, as our world does not. Each wheel casts its ray once
// per step through Bullet's broadphase (Bullet's own shape tests, or boxes tested exactly as
// ours are) and pushes its body with a plain spring and damper. What it leaves out: tyre
// friction and drive, contact and trigger events, transforms in and out, the game. It is
// stepped beside our world: before each of its steps the vehicle the player drives is put
// where it is in ours, so Bullet sees the same motion and contacts.
#include <cstddef>
#include <memory>
#include <vector>

#include "engine/core/math.hpp"

namespace hp {

class PhysicsWorld;
class Rigidbody;

// How the wheels' rays meet what they reach: Bullet's own test for every shape, or boxes
// tested exactly (bt::rayBox, as our world does) and the rest by Bullet.
enum class BareRays { bullet, exactBoxes };

class BareBullet {
  public:
    // A copy of what `source` holds now. Its shapes are the source's: the copy must go before
    // the source's colliders and bodies do.
    BareBullet(PhysicsWorld& source, BareRays rays);
    ~BareBullet();
    BareBullet(const BareBullet&) = delete;
    BareBullet& operator=(const BareBullet&) = delete;

    // Puts the copy of `body` where it is in `source`, with its velocities, as a driver had it;
    // a body the copy lacks is copied first. False when `body` is not in `source`.
    bool drive(PhysicsWorld& source, const Rigidbody& body);
    void step(float dt, int substeps);
    size_t objectCount() const;
    size_t wheelCount() const;
    // How often drive() moved a body.
    size_t drivenSteps() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace hp
