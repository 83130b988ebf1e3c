/*
 * Measures each pass of the window loop and supplies the world's time step. A stepped frame runs
 * beginFrame, stepSeconds, beforeWorld, the world's own frame, afterWorld and endFrame, each
 * relying on stamps or snapshots left by earlier calls. Frames touched by a scene load count
 * towards the overall maxima but not the play ones.
 */
#include "engine/render/frame_pacing.hpp"

#include <SDL.h>

#include <algorithm>

#include "engine/core/log.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/world.hpp"
#include "engine/scene/scene_manager.hpp"

namespace hp {
namespace {

constexpr double kMinFrameMs = 1000.0 / 144;

double msSince(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

}  // namespace

void FramePacer::beginFrame() {
    frameStart_ = Clock::now();
}

float FramePacer::stepSeconds() {
    Clock::time_point now = Clock::now();
    float dt =
        fixedStep_ ? 1.f / 60.f : steps_.next(std::chrono::duration<double>(now - last_).count());
    // Moved on in fixed-step mode too, where the clock does not affect the result.
    last_ = now;
    return dt;
}

// Address and name reveal a changed scene; the level clock running backwards reveals a reload of
// the same one.
void FramePacer::beforeWorld(World& world) {
    worldStart_ = Clock::now();
    sceneBefore_ = &world.activeScene();
    nameBefore_ = world.activeScene().name();
    sinceLoadBefore_ = world.time().timeSinceLevelLoad;
    loadingBefore_ = SceneManager::of(world).loadPending();
}

void FramePacer::afterWorld(World& world) {
    times_.worldMs = msSince(worldStart_);
    // A load checks its file and then builds the scene on this thread.
    if (loadingBefore_ || SceneManager::of(world).loadPending() ||
        &world.activeScene() != sceneBefore_ || world.activeScene().name() != nameBefore_ ||
        world.time().timeSinceLevelLoad < sinceLoadBefore_)
        loadFrames_ = 2;
    ++frame_;
}

void FramePacer::endFrame(bool sleepToCap) {
    // Without vsync, do not spin faster than the eye can use (and melt a laptop).
    if (sleepToCap) {
        double spent = msSince(frameStart_);
        // The cast drops the fraction: after 2.5 ms of a 6.94 ms frame, this asks for 4 ms, not
        // 4.44.
        if (spent < kMinFrameMs) SDL_Delay(static_cast<Uint32>(kMinFrameMs - spent));
    }
    times_.frameMs = msSince(frameStart_);
    if (times_.frameMs > 100)
        log::debug("window: frame {} took {:.1f} ms (world step {:.1f} ms){}", frame_,
                   times_.frameMs, times_.worldMs, loadFrames_ > 0 ? ", a scene load" : "");
    if (frame_ > 1) {  // the first frame loads
        longestMs_ = std::max(longestMs_, times_.frameMs);
        longestWorldMs_ = std::max(longestWorldMs_, times_.worldMs);
        if (loadFrames_ == 0) {
            longestPlayMs_ = std::max(longestPlayMs_, times_.frameMs);
            longestPlayWorldMs_ = std::max(longestPlayWorldMs_, times_.worldMs);
        }
    }
    // Counted down after the maxima, so a load's 2 excludes this frame and the next; a load still
    // pending sets it back to 2.
    if (loadFrames_ > 0) --loadFrames_;
}

void FramePacer::logSummary() const {
    log::info(
        "window: closed after {} frames, longest frame {:.1f} ms (world step {:.1f} ms); "
        "scene loads aside {:.1f} ms (world step {:.1f} ms)",
        frame_, longestMs_, longestWorldMs_, longestPlayMs_, longestPlayWorldMs_);
}

}  // namespace hp
