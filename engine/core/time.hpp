#pragma once
#include <cstdint>

namespace hp {

// Game clock. deltaTime is scaled (and equals fixedDeltaTime inside physics steps).
struct Time {
    float deltaTime = 0;
    float unscaledDeltaTime = 0;
    float fixedDeltaTime = 0.02f;
    float timeScale = 1;
    // Held by something over the game (a full-screen ad): game time stands still whatever
    // timeScale says, and what the game writes to timeScale meanwhile applies once released.
    bool held = false;
    // Longest frame the game clock accepts; longer frames are slowed down, not skipped.
    float maximumDeltaTime = 1.f / 3.f;
    double time = 0;  // scaled seconds since the world began
    double unscaledTime = 0;
    double timeSinceLevelLoad = 0;
    int64_t frameCount = 0;
    bool inFixedStep = false;

    // The scale the clock runs at now.
    float scale() const { return held || !(timeScale > 0) ? 0.f : timeScale; }
};

// Wall time between frames handed to the game in whole steps of 1/720 s (a divisor of the
// usual display rates' periods: 60, 72, 90, 120, 144, 240 Hz), what is left over going to
// the next frame: the game's clock keeps to the wall's, and a recorded run keeps one small
// number a frame, mostly the same as the frame before's.
struct FrameSteps {
    static constexpr int kPerSecond = 720;
    double owed = 0;
    float next(double wallSeconds) {
        if (wallSeconds > 0 && wallSeconds < 60) owed += wallSeconds;
        const auto steps = static_cast<long long>(owed * kPerSecond);
        owed -= static_cast<double>(steps) / kPerSecond;
        return static_cast<float>(steps) / static_cast<float>(kPerSecond);
    }
};

}  // namespace hp
