// The wheels' rays, cast together: one broadphase box query per body, then an exact test of
// each ray among what it found.
#include "engine/physics/bullet_util.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/physics/wheel_collider.hpp"

namespace hp {

// Casts every wheel's ray for the step and hands each result to its wheel through takeRay, a miss
// included. Frames are taken before any ray is built; then either each wheel casts alone, or the
// rays are gathered in wheelRays_ and worked through body by body.
void PhysicsWorld::castWheelRays() {
    takeWheelFrames();
    if (!gatherWheelCandidates) {
        for (WheelCollider* w : wheels_) w->castRay(*this);
        return;
    }
    wheelRays_.clear();
    for (WheelCollider* w : wheels_) {
        Vec3 from, to;
        // A wheel without a body in the world stays out, so attached_ can be dereferenced below.
        if (w->prepareRay(from, to)) wheelRays_.push_back({w, from, to, false});
    }
    for (size_t i = 0; i < wheelRays_.size(); ++i) {
        if (wheelRays_[i].done) continue;
        const Rigidbody* rb = wheelRays_[i].wheel->attached_;
        const btCollisionObject* self = rb->body_.get();
        Vec3 lo = glm::min(wheelRays_[i].from, wheelRays_[i].to);
        Vec3 hi = glm::max(wheelRays_[i].from, wheelRays_[i].to);
        // Earlier rays of this body would already be done, so the search starts after i.
        for (size_t j = i + 1; j < wheelRays_.size(); ++j) {
            if (wheelRays_[j].wheel->attached_ != rb) continue;
            lo = glm::min(lo, glm::min(wheelRays_[j].from, wheelRays_[j].to));
            hi = glm::max(hi, glm::max(wheelRays_[j].from, wheelRays_[j].to));
        }
        boxCandidates(lo, hi, self, false, rayCandidates_);
        // With bodies A, B, A, B, i = 0 casts rays 0 and 2, i = 1 casts 1 and 3, and the rest are
        // skipped as done.
        for (size_t j = i; j < wheelRays_.size(); ++j) {
            WheelRay& r = wheelRays_[j];
            if (r.done || r.wheel->attached_ != rb) continue;
            r.done = true;
            Collider* c = nullptr;
            Vec3 point, normal;
            float fraction = 0;
            if (!castRayAmong(rayCandidates_, r.from, r.to, kDefaultRaycastLayers, false, self, c,
                              point, normal, fraction))
                c = nullptr;
            r.wheel->takeRay(c, point, normal);
        }
    }
}

}  // namespace hp
