#pragma once
// Particle emitters: state only (playing, rate, look); the renderer draws the particles.
//   {"type": "ParticleSystem", "emissionRate": 30, "color": [1, 0.8, 0.2, 1], "loop": false,
//    "duration": 2, "playOnAwake": false}
// Particles leave along the object's +z at startSpeed and drift up as they fade.
#include "engine/core/component.hpp"
#include "engine/core/math.hpp"

namespace hp {

class ParticleSystem final : public Component {
  public:
    bool playOnAwake = true;
    bool loop = true;
    float duration = 5;       // seconds of emission when not looping
    float emissionRate = 10;  // particles per second
    Color color{1, 1, 1, 1};
    float startSize = 0.5f;
    float startSpeed = 2;
    float startLifetime = 1;
    // More particles per second for each m/s the emitter moves (dust behind a wheel).
    float rateOverSpeed = 0;

    void Play();  // from the start
    void Stop();
    void Pause();
    bool isPlaying() const { return playing_ && !paused_; }
    bool isPaused() const { return playing_ && paused_; }
    // Seconds since Play, on scaled game time.
    float time() const { return time_; }

    void onEnable() override;
    void onDisable() override;
    void update() override;

  private:
    bool playing_ = false;
    bool paused_ = false;
    float time_ = 0;
};

}  // namespace hp
