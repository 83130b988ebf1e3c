#pragma once
// The window's frame clock: the step each frame hands the world, what each frame cost, and how
// long the longest frames took (scene loads counted apart, since a load builds its scene on
// the main thread). A screenshot run steps a fixed 1/60 s so its picture shows the same
// moment of the game however slow the machine.
#include <chrono>

#include "engine/core/time.hpp"

#include "engine/render/game_view.hpp"

namespace hp {

class World;

class FramePacer {
  public:
    explicit FramePacer(bool fixedStep) : fixedStep_(fixedStep) {}

    // The start of a frame's work (events included).
    void beginFrame();
    // Seconds since the last stepped frame; the world then steps.
    float stepSeconds();
    // Around World::frame: a scene load seen here marks this frame and the next as the load's.
    void beforeWorld(World& world);
    void afterWorld(World& world);
    // After the swap. `sleepToCap`: without vsync, wait out the rest of a 144 Hz frame.
    void endFrame(bool sleepToCap);
    // A frame in the background, not stepped: the next step does not count the pause.
    void skipStep() { last_ = Clock::now(); }

    long long frames() const { return frame_; }
    const FrameTimes& times() const { return times_; }
    FrameTimes& times() { return times_; }
    // The summary line logged when the window closes.
    void logSummary() const;

  private:
    using Clock = std::chrono::steady_clock;
    bool fixedStep_;
    Clock::time_point last_ = Clock::now();
    FrameSteps steps_;  // the game's time in whole steps, for compact recorded runs
    Clock::time_point frameStart_ = Clock::now();
    Clock::time_point worldStart_ = Clock::now();
    long long frame_ = 0;
    FrameTimes times_;
    // What World::frame saw before it ran, to tell a scene load.
    const void* sceneBefore_ = nullptr;
    std::string nameBefore_;
    double sinceLoadBefore_ = 0;
    bool loadingBefore_ = false;
    int loadFrames_ = 0;  // this frame and the next (the start steps) count as the load's
    double longestMs_ = 0, longestWorldMs_ = 0;
    // The same outside scene loads: what play itself costs (a web request or an ad load must
    // never show up here).
    double longestPlayMs_ = 0, longestPlayWorldMs_ = 0;
};

}  // namespace hp
