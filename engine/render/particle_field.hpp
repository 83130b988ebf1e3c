#pragma once
// The particles of every ParticleSystem the renderer sees: spawned while the system plays, moved
// on scaled game time (frozen on pause) and drawn as camera-facing quads. Purely visual: nothing
// here feeds back into the game, so headless runs are unaffected.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/core/math.hpp"

namespace hp {

class ParticleSystem;

struct Billboard {
    Vec3 position;
    float size;
    Color color;
};

class ParticleField {
  public:
    static constexpr int kMaxPerSystem = 160;

    // Each frame: every enabled system on an active object with its world matrix.
    void emitter(const ParticleSystem& system, const Mat4& model);
    // Advances all particles by `dt` seconds and drops systems not seen this frame.
    void step(float dt);
    const std::vector<Billboard>& billboards() const { return billboards_; }

  private:
    struct Particle {
        Vec3 position, velocity;
        float age, life;
    };
    struct State {
        std::vector<Particle> particles;
        float carry = 0;  // fraction of a particle owed from the last frame
        uint32_t rng = 0x9e3779b9u;
        Vec3 lastPosition{0, 0, 0};
        bool seen = false, placed = false;
        // This frame's emitter.
        const ParticleSystem* system = nullptr;
        Mat4 model{1};
    };
    std::unordered_map<const ParticleSystem*, State> states_;
    std::vector<Billboard> billboards_;
};

}  // namespace hp
