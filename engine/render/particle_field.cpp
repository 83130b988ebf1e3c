/*
 * Simulates particles and turns them into billboards, in two phases per frame. emitter() first
 * records the matrix of each visible system and marks it seen; step() then drops unmarked systems,
 * moves and spawns particles, clears the marks and rebuilds the billboard list. The system pointer
 * is kept between the two phases, so a system passed to emitter() must stay alive until step() has
 * run.
 */
#include "engine/render/particle_field.hpp"

#include <algorithm>
#include <cmath>

#include "engine/media/particles.hpp"

namespace hp {
namespace {

float unit(uint32_t& s) {
    s = s * 1664525u + 1013904223u;
    // Uses 16 of the middle bits, giving 0 to 1 with both ends included.
    return static_cast<float>((s >> 8) & 0xffff) / 65535.f;
}

}  // namespace

void ParticleField::emitter(const ParticleSystem& system, const Mat4& model) {
    State& s = states_[&system];
    s.system = &system;
    s.model = model;
    s.seen = true;
}

void ParticleField::step(float dt) {
    billboards_.clear();
    // A long hitch advances at most 0.1 s, and a non-finite dt counts as a pause.
    dt = std::clamp(std::isfinite(dt) ? dt : 0.f, 0.f, 0.1f);
    for (auto it = states_.begin(); it != states_.end();) {
        State& s = it->second;
        if (!s.seen) {
            it = states_.erase(it);
            continue;
        }
        s.seen = false;
        const ParticleSystem& ps = *s.system;
        const Vec3 at(s.model[3]);
        // Zero on the first step, which has no earlier position to compare with, and while paused,
        // where dt would divide by zero.
        const float speed = s.placed && dt > 0 ? glm::length(at - s.lastPosition) / dt : 0;
        s.lastPosition = at;
        s.placed = true;
        const float life = std::clamp(ps.startLifetime, 0.05f, 10.f);

        for (Particle& p : s.particles) {
            p.age += dt;
            // Exponential drag gives the same slowdown at any frame rate: about 45% of the speed
            // is left after one second.
            p.velocity *= std::exp(-0.8f * dt);
            p.velocity.y += 0.5f * dt;  // smoke and dust drift up
            p.position += p.velocity * dt;
        }
        std::erase_if(s.particles, [](const Particle& p) { return p.age >= p.life; });

        if (ps.isPlaying()) {
            // With emissionRate 10, rateOverSpeed 2 and speed 5 the rate is 20 per second, so a
            // 0.05 s step owes one particle.
            const float rate = std::max(0.f, ps.emissionRate + ps.rateOverSpeed * speed);
            s.carry += rate * dt;
            // Column 2 is the object's z axis; a zero scale would make normalize() divide by zero.
            const Vec3 forward = glm::length(Vec3(s.model[2])) > 1e-6f
                                     ? glm::normalize(Vec3(s.model[2]))
                                     : Vec3(0, 0, 1);
            while (s.carry >= 1 && static_cast<int>(s.particles.size()) < kMaxPerSystem) {
                s.carry -= 1;
                const Vec3 jitter(unit(s.rng) - 0.5f, unit(s.rng) - 0.5f, unit(s.rng) - 0.5f);
                Particle p;
                p.position = at + jitter * 0.1f;
                p.velocity = (forward + jitter * 0.6f) * ps.startSpeed;
                p.age = 0;
                p.life = life * (0.75f + 0.5f * unit(s.rng));
                s.particles.push_back(p);
            }
            // While the system is at its particle cap the debt must not pile up, or it would come
            // out as a burst later.
            s.carry = std::min(s.carry, 1.f);
        }
        const float size = std::clamp(ps.startSize, 0.01f, 20.f);
        for (const Particle& p : s.particles) {
            const float t = p.age / p.life;
            Color c = ps.color;
            c.a *= (1 - t) * std::min(1.f, t * 8 + 0.2f);  // quick fade in, slow fade out
            // Opacity starts at 0.2 of the colour's alpha, the fade in ends at a tenth of the
            // life, and the quad grows to 2.5 times its size.
            billboards_.push_back({p.position, size * (1 + t * 1.5f), c});
        }
        ++it;
    }
}

}  // namespace hp
