/*
 * Picks the run to draw beside the player when a level scene starts, then turns its sparse poses
 * into a smooth pose for any level time. sceneStarting() drops the old ghost first, then tries the
 * run from showNext() and, without one for this level, the kept best run. Both must match in
 * scene, level and scene hash before take() stores them. at() reads that stored state, so it
 * returns nothing until a start has found a usable run.
 */
#include "engine/scenario/run_ghost.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "engine/core/gameobject.hpp"
#include "engine/core/log.hpp"
#include "engine/platform/data_files.hpp"
#include "engine/platform/settings.hpp"
#include "engine/scenario/autoplay_rules.hpp"
#include "engine/scenario/run_recorder.hpp"
#include "engine/scenario/run_replay.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/store/store.hpp"

namespace hp {

void RunGhost::showNext(RunRecording run) {
    next_ = std::move(run);
}

// The stored level counts from 0 and the file name from 1, so level 0 of scene X is read from
// "X-level01.hprun".
std::optional<RunRecording> RunGhost::hintRun(const std::string& scene, int level) {
    if (hintFolder_.empty()) return std::nullopt;
    std::string error;
    const auto file = hintFolder_ / fmt::format("{}-level{:02}.hprun", scene, level + 1);
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return std::nullopt;
    auto run = readRunFile(file, error);
    if (!run) {
        log::warn("hint: {}: {}", file.string(), error);
        return std::nullopt;
    }
    const uint64_t version =
        RunRecorder::of(world_).sceneVersion(SceneManager::of(world_).sceneFile(scene));
    // The name of the file proves nothing about its content, so scene and level are compared
    // again, and a run that was not won is no hint.
    if (run->scene != scene || run->level != level || run->end.outcome != "won" ||
        run->sceneHash != version)
        return std::nullopt;
    return run;
}

bool RunGhost::showHint(const std::string& scene, int level) {
    std::optional<RunRecording> run = hintRun(scene, level);
    if (run) showNext(std::move(*run));
    return run.has_value();
}

void RunGhost::take(RunRecording run, bool hint) {
    poses_ = std::move(run.poses);
    vehicles_ = std::move(run.vehicles);
    // One empty slot per vehicle path, at the same index; at() fills a slot when a pose first
    // needs it.
    found_.assign(vehicles_.size(), {});
    hint_ = hint;
}

void RunGhost::sceneStarting(Scene& scene) {
    poses_.clear();
    vehicles_.clear();
    found_.clear();
    hint_ = false;
    const AutoplayCatalog::Entry* entry = AutoplayCatalog::global().find(scene.name());
    // Returning here leaves next_ untouched, so a run handed over earlier survives a scene without
    // levels and waits for the next level start.
    if (!entry || RunRecorder::of(world_).replaying()) return;
    const int level = world_.store().getInt(entry->mode.levelKey, 0);
    // Hashing the scene's file takes about a millisecond a megabyte: only with a run to match.
    auto version = [&] {
        return RunRecorder::of(world_).sceneVersion(
            SceneManager::of(world_).sceneFile(scene.name()));
    };
    if (next_ && next_->scene == scene.name() && next_->level == level) {
        if (next_->sceneHash == version()) {
            log::info("ghost: the driver bot's run of {} level {} drives along", scene.name(),
                      level + 1);
            take(std::move(*next_), true);
        }
        // The handed-over run is used up even when its hash did not match, and the best run is not
        // tried in its place.
        next_.reset();
        return;
    }
    next_.reset();
    if (!Settings::of(world_).values().ghost) return;
    auto bytes =
        DataFiles::of(world_).read(keptRunName(scene.name(), level, "best"), kMaxRunFileBytes);
    if (!bytes) return;
    std::string error;
    std::optional<RunRecording> best = decodeRun(*bytes, error);
    if (!best) {
        log::warn("ghost: the best run of {} level {} is not usable: {}", scene.name(), level + 1,
                  error);
        return;
    }
    // A run on another version of the level would drive through its new walls.
    if (best->scene == scene.name() && best->level == level && best->sceneHash == version()) {
        log::info("ghost: the best run of {} level {} drives along", scene.name(), level + 1);
        take(std::move(*best), false);
    }
}

std::optional<RunGhost::Pose> RunGhost::now() {
    if (poses_.empty()) return std::nullopt;
    return at(world_.time().timeSinceLevelLoad);
}

std::optional<RunGhost::Pose> RunGhost::at(double t) {
    if (poses_.empty()) return std::nullopt;
    // Finds the first pose later than t; the one before it starts the segment. With poses at 0,
    // 0.25 and 0.5 and t = 0.3, i is 1 and f is 0.05 / 0.25 = 0.2. Before the first pose f clamps
    // to 0, and after the last one b is a, so the ghost stands still at either end. The poses must
    // be in order of time.
    auto after = std::upper_bound(poses_.begin(), poses_.end(), t,
                                  [](double v, const RunPose& p) { return v < p.time; });
    const size_t i = after == poses_.begin() ? 0 : static_cast<size_t>(after - poses_.begin()) - 1;
    const RunPose& a = poses_[i];
    const RunPose& b = i + 1 < poses_.size() ? poses_[i + 1] : a;
    if (a.vehicle >= vehicles_.size()) return std::nullopt;
    Ref<GameObject>& ref = found_[a.vehicle];
    // The object is searched by path only when the slot is empty or its object is gone, not on
    // every call.
    if (!ref.tryGet()) ref = Ref<GameObject>(world_.find(vehicles_[a.vehicle]));
    Pose pose;
    pose.vehicle = ref.tryGet();
    if (!pose.vehicle) return std::nullopt;
    const float span = b.time - a.time;
    // When the next pose belongs to another vehicle, f stays 0: the ghost holds its place until
    // that pose's time and then jumps, instead of sliding from one vehicle to the other.
    const float f = b.vehicle == a.vehicle && span > 0
                        ? std::clamp(static_cast<float>(t - a.time) / span, 0.f, 1.f)
                        : 0.f;
    // A curve through the poses either side, so a turn stays round between samples.
    const RunPose& before = i > 0 && poses_[i - 1].vehicle == a.vehicle ? poses_[i - 1] : a;
    // A neighbour of another vehicle, or none at all, is replaced by the segment's own end, so a
    // distant point cannot bend the curve.
    const RunPose& later =
        i + 2 < poses_.size() && poses_[i + 2].vehicle == a.vehicle ? poses_[i + 2] : b;
    const float f2 = f * f, f3 = f2 * f;
    // A Catmull-Rom curve: f = 0 gives exactly a.position and f = 1 exactly b.position, so
    // segments join without a gap. On one axis with the points 0, 1, 2, 3, f = 0.5 gives 1.5.
    pose.position =
        0.5f *
        ((2.f * a.position) + (-before.position + b.position) * f +
         (2.f * before.position - 5.f * a.position + 4.f * b.position - later.position) * f2 +
         (-before.position + 3.f * a.position - 3.f * b.position + later.position) * f3);
    pose.rotation = glm::slerp(a.rotation, b.rotation, f);
    return pose;
}

}  // namespace hp
