// The wheels' rays, cast together: one broadphase box query per body, then an exact test of
// each ray among what it found; a parked wheel keeps last step's hit.
#include <cassert>

#include "engine/physics/bullet_util.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/physics/wheel_collider.hpp"

namespace hp {

void PhysicsWorld::castWheelRays() {
    takeWheelFrames();
    if (!gatherWheelCandidates) {
        for (WheelCollider* w : wheels_) w->castRay(*this);
        return;
    }
    wheelRays_.clear();
    for (WheelCollider* w : wheels_) {
        Vec3 from, to;
        if (w->prepareRay(from, to)) wheelRays_.push_back({w, from, to, false});
    }
    for (size_t i = 0; i < wheelRays_.size(); ++i) {
        if (wheelRays_[i].done) continue;
        const Rigidbody* rb = wheelRays_[i].wheel->attached_;
        const btCollisionObject* self = rb->body_.get();
        Vec3 lo = glm::min(wheelRays_[i].from, wheelRays_[i].to);
        Vec3 hi = glm::max(wheelRays_[i].from, wheelRays_[i].to);
        for (size_t j = i + 1; j < wheelRays_.size(); ++j) {
            if (wheelRays_[j].wheel->attached_ != rb) continue;
            lo = glm::min(lo, glm::min(wheelRays_[j].from, wheelRays_[j].to));
            hi = glm::max(hi, glm::max(wheelRays_[j].from, wheelRays_[j].to));
        }
        boxCandidates(lo, hi, self, false, rayCandidates_);
        const size_t moving = movingCandidates_;
        for (size_t j = i; j < wheelRays_.size(); ++j) {
            WheelRay& r = wheelRays_[j];
            if (r.done || r.wheel->attached_ != rb) continue;
            r.done = true;
            Collider* c = nullptr;
            Vec3 point, normal;
            // The exact tests reach only what touches the ray's own box. When none of that
            // moves, an unchanged fixed set meets an unchanged ray as it did last time.
            const Vec3 rlo = glm::min(r.from, r.to), rhi = glm::max(r.from, r.to);
            bool movingNear = false;
            for (size_t k = 0; k < moving && !movingNear; ++k)
                movingNear = rayCandidates_[k].touches(rlo, rhi);
            WheelCollider::KeptHit& kept = r.wheel->kept_;
            if (keepWheelHits && !movingNear && kept.valid && kept.exclude == self &&
                kept.fixedChanges == fixedChanges_ && (!kept.hit || kept.collider.tryGet())) {
                c = kept.collider.tryGet();
                point = kept.point;
                normal = kept.normal;
#ifndef NDEBUG
                Collider* fc = nullptr;
                Vec3 fp, fn;
                float ff = 0;
                if (!castRayAmong(rayCandidates_, r.from, r.to, kDefaultRaycastLayers, false, self,
                                  fc, fp, fn, ff))
                    fc = nullptr;
                assert(fc == c && (!c || (fp == point && fn == normal)));
#endif
            } else {
                float fraction = 0;
                if (!castRayAmong(rayCandidates_, r.from, r.to, kDefaultRaycastLayers, false, self,
                                  c, point, normal, fraction))
                    c = nullptr;
                kept.valid = !movingNear;
                kept.hit = c != nullptr;
                kept.collider = c ? Ref<Collider>(c) : Ref<Collider>();
                if (c) kept.point = point, kept.normal = normal;
                kept.fixedChanges = fixedChanges_;
                kept.exclude = self;
            }
            r.wheel->takeRay(c, point, normal);
        }
    }
}

}  // namespace hp
