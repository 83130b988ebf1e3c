/*
 * Swaps the live game for a recorded run and swaps it back afterwards. requestLastRun() only parks
 * a decoded recording in pending_; the next play() turns it into a playback through begin(), and
 * later calls advance it until end() takes it down. Between those two, saved_ holds the player's
 * side of what the playback overwrites, so a change to what begin() saves needs its counterpart in
 * end().
 */
#include "engine/scenario/run_watch.hpp"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/platform/data_files.hpp"
#include "engine/platform/input.hpp"
#include "engine/scenario/autoplay_rules.hpp"
#include "engine/scenario/run_recorder.hpp"
#include "engine/scenario/run_replay.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/store/store.hpp"

namespace hp {

// What the recording's start puts back that is the player's: given back after the watching.
struct RunWatch::Saved {
    PlayerStore* store = nullptr;
    std::map<std::string, std::string> bindings;
    // The pointers go into the global table's own entries, so that table must keep them in place
    // while a run is watched.
    std::vector<std::pair<const RunStartValues::Value*, int32_t>> values;
    double time = 0, unscaledTime = 0;
    int64_t frameCount = 0;
    std::string scene;
};

RunWatch::RunWatch(World& world) : world_(world) {}
RunWatch::~RunWatch() = default;

std::optional<RunRecording> RunWatch::lastRun() const {
    const std::string& scene = world_.activeScene().name();
    const AutoplayCatalog::Entry* entry = AutoplayCatalog::global().find(scene);
    if (!entry) return std::nullopt;
    const int level = world_.store().getInt(entry->mode.levelKey, 0);
    auto bytes = DataFiles::of(world_).read(keptRunName(scene, level, "last"), kMaxRunFileBytes);
    if (!bytes) return std::nullopt;
    std::string error;
    std::optional<RunRecording> run = decodeRun(*bytes, error);
    // The file name already carries scene and level, but the contents must agree with it too.
    if (!run || run->scene != scene || run->level != level) return std::nullopt;
    if (!replayRefusal(world_, *run).empty()) return std::nullopt;
    return run;
}

bool RunWatch::requestLastRun() {
    if (busy()) return false;
    pending_ = lastRun();
    if (!pending_)
        log::warn("replay: level {} has no last run this build can play back",
                  world_.activeScene().name());
    return pending_.has_value();
}

void RunWatch::setSpeed(int speed) {
    // Rounds down to a speed on offer: 3 becomes 2, 9 becomes 4, and 0 or less becomes 1.
    speed = speed >= 4 ? 4 : speed >= 2 ? 2 : 1;
    if (speed == speed_) return;
    speed_ = speed;
    log::info("replay: {}x", speed_);
}

void RunWatch::play(double seconds) {
    // A failed begin() has already run end(), which leaves playback_ null for the check that
    // follows.
    if (pending_) begin();
    if (!playback_) return;
    if (stopping_) return end();
    if (playback_->advance(seconds * speed_)) return;
    // Counted in wall time, without speed_, so the last frame stays up equally long at 4x.
    heldFor_ += seconds;
    if (heldFor_ >= kHoldAtEnd) end();
}

void RunWatch::begin() {
    RunRecording run = std::move(*pending_);
    // Moving from the optional leaves it engaged; without the reset the next play() would begin
    // again.
    pending_.reset();
    saved_ = std::make_unique<Saved>();
    saved_->store = &world_.store();
    for (const auto& [action, key] : world_.input().keyBindings())
        saved_->bindings.emplace(action, key);
    for (const RunStartValues::Value& v : RunStartValues::global().values())
        saved_->values.emplace_back(&v, v.get(world_));
    const Time& t = world_.time();
    saved_->time = t.time;
    saved_->unscaledTime = t.unscaledTime;
    saved_->frameCount = t.frameCount;
    saved_->scene = run.scene;
    // The run being played is given up, not kept as the level's last run.
    RunRecorder::of(world_).dropCurrent();
    watchStore_ = std::make_unique<PlayerStore>(PlayerStore::memory());
    world_.setStore(watchStore_.get());
    speed_ = 1;
    heldFor_ = 0;
    stopping_ = false;
    log::info("replay: watching the last run of {} level {}", run.scene, run.level + 1);
    playback_ = std::make_unique<RunPlayback>(world_, std::move(run));
    if (std::string problem = playback_->start(); !problem.empty()) {
        log::error("replay: {}", problem);
        end();
    }
}

void RunWatch::end() {
    playback_.reset();
    Saved saved = std::move(*saved_);
    saved_.reset();
    // The world has to let go of watchStore_ before it is destroyed.
    world_.setStore(saved.store);
    watchStore_.reset();
    world_.input().clear();
    world_.input().setKeyBindings(saved.bindings);
    for (const auto& [value, was] : saved.values) value->set(world_, was);
    // The recording set the clock back to its start: it only goes forward from here.
    Time& t = world_.time();
    // With 120 s saved, a replay ending at 45 s gives 120, and one ending at 150 s stays at 150.
    t.time = std::max(t.time, saved.time);
    t.unscaledTime = std::max(t.unscaledTime, saved.unscaledTime);
    t.frameCount = std::max(t.frameCount, saved.frameCount);
    // The scale is not among the saved values, as the level starts afresh.
    t.timeScale = 1;
    t.held = false;
    if (stopping_) log::info("replay: stopped early");
    stopping_ = false;
    log::info("replay: back to {}", saved.scene);
    if (!SceneManager::of(world_).loadSceneNow(saved.scene))
        log::error("replay: {} could not be loaded again", saved.scene);
}

}  // namespace hp
