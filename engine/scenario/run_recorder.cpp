/*
 * Follows one level run at a time, from its scene's start to its ending, either writing it down or
 * watching a replay of it. sceneStarting() sets up run_ and the per-run state, frameStarting()
 * stores the frame's step and input changes, and frameEnded() samples the pose and asks the rules
 * for an outcome. All endings go through finish(), which moves run_ into last_ and calls
 * onFinished. A replay takes the same path, but writes no frames, keeps no files and leaves the
 * failure counts alone.
 */
#include "engine/scenario/run_recorder.hpp"

#include <fmt/format.h>

#include <bit>
#include <cmath>
#include <tuple>

#include "engine/core/gameobject.hpp"
#include "engine/core/log.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/platform/application.hpp"
#include "engine/platform/data_files.hpp"
#include "engine/platform/input.hpp"
#include "engine/scenario/build_identity.hpp"
#include "engine/store/store.hpp"
#include "engine/ui/ui_events.hpp"
#include "engine/vehicle/driving_settings.hpp"

namespace hp {
namespace fs = std::filesystem;

namespace {

constexpr double kPoseInterval = 0.25;  // seconds of level time between ghost poses

// Runs while the program's statics are initialised, so both values are registered without anyone
// calling in; the bool exists only to give the lambda a place to run.
[[maybe_unused]] const bool presetKept = [] {
    RunStartValues::global().add(
        {"DrivingSettings.preset",
         [](World&) {
             const DrivingSettings* d = DrivingSettings::instance.tryGet();
             return static_cast<int32_t>(d ? d->preset : DrivingPreset::simulator);
         },
         [](World& w, int32_t v) {
             // A number that is not the fun preset is read as simulator, which is also what the
             // getter reports when there is no settings object.
             DrivingSettings::ensure(w).preset = v == static_cast<int32_t>(DrivingPreset::fun)
                                                     ? DrivingPreset::fun
                                                     : DrivingPreset::simulator;
         }});
    // The window draws bodies between physics steps, and game code reads those poses.
    RunStartValues::global().add(
        {"PhysicsWorld.interpolation",
         [](World& w) { return PhysicsWorld::of(w).interpolates() ? 1 : 0; },
         [](World& w, int32_t v) { PhysicsWorld::of(w).setInterpolation(v != 0); }});
    return true;
}();

// The vehicle's stepped pose: the window draws bodies between steps, and a drawn pose read
// back through the object's parents is not the same to the bit as headless.
std::pair<Vec3, Quat> poseOf(const GameObject& o) {
    if (const Rigidbody* rb = o.getComponent<Rigidbody>()) return {rb->position(), rb->rotation()};
    return {o.transform().position(), o.transform().rotation()};
}

// Time decides and hits only break an exact tie: 41.5 s with 3 hits beats 42.0 s with none. An
// equal run is not better, so the older one stays.
bool better(const RunEnd& a, const RunEnd& b) {
    return a.seconds != b.seconds ? a.seconds < b.seconds : a.hits < b.hits;
}

}  // namespace

// A static inside the function is built on first use, so registrations from other files' static
// initialisers work in whatever order they run.
RunStartValues& RunStartValues::global() {
    static RunStartValues values;
    return values;
}

// Characters that validName() refuses on their own become underscores, so two scene names can
// share one file name. Readers therefore compare the scene stored in the run as well.
std::string keptRunName(const std::string& scene, int level, std::string_view which) {
    std::string safe;
    for (char c : scene) safe += DataFiles::validName(std::string_view(&c, 1)) ? c : '_';
    return fmt::format("{}-level{:02}-{}.hprun", safe, level + 1, which);
}

// The observer holds this, so the destructor has to take it away again. Pointer events are queued
// as they arrive and go into the next recorded frame; past kMaxRunListEntries further ones are
// dropped.
RunRecorder::RunRecorder(World& world) : world_(world) {
    UiEvents::of(world).setPointerObserver(
        [this](UiEvents::PointerAction a, float x, float y, int pointer) {
            if (run_ && !replaying_ && pointers_.size() < kMaxRunListEntries)
                pointers_.push_back({a, x, y, pointer});
        });
}

RunRecorder::~RunRecorder() {
    // Uses findSystem() because UiEvents may already be gone while the world is torn down.
    if (UiEvents* ui = world_.findSystem<UiEvents>()) ui->setPointerObserver({});
}

void RunRecorder::replayNext(RunRecording run) {
    pendingReplay_ = std::move(run);
}

RunRecorder::SceneVersion RunRecorder::stampOf(const fs::path& file) {
    std::error_code ec;
    SceneVersion stamp{file.string(), fs::file_size(file, ec), {}, 0};
    // Asked only after the size was read, since a success here would clear ec and hide the first
    // failure.
    if (!ec) stamp.modified = fs::last_write_time(file, ec);
    return ec ? SceneVersion{} : stamp;
}

// The run's hash is worked out at its end, but must describe the file its first frame saw. If size
// or time changed in between, 0 is returned rather than the hash of bytes the run was not played
// on.
uint64_t RunRecorder::versionOfStamped(const SceneVersion& stamp) {
    if (stamp.file.empty()) return 0;
    const SceneVersion now = stampOf(stamp.file);
    if (now.size != stamp.size || now.modified != stamp.modified) return 0;
    return sceneVersion(stamp.file);
}

uint64_t RunRecorder::sceneVersion(const fs::path& file) {
    std::error_code ec;
    const auto size = fs::file_size(file, ec);
    const auto modified = fs::last_write_time(file, ec);
    if (ec) return 0;
    // Path, size and time together stand for the content: while all three are unchanged, the kept
    // hash is returned without reading the file.
    for (const SceneVersion& v : versions_)
        if (v.file == file.string() && v.size == size && v.modified == modified) return v.hash;
    std::string error;
    // The size limit passed here is 256 MiB.
    auto bytes = readWholeFile(file, 256u << 20, error);
    if (!bytes) return 0;
    // Removing the outdated entry first keeps at most one hash per file.
    std::erase_if(versions_, [&](const SceneVersion& v) { return v.file == file.string(); });
    versions_.push_back({file.string(), size, modified, fnv1a64(*bytes)});
    return versions_.back().hash;
}

// Takes everything that restoreStart() puts back; a value added to one has to be added to the
// other, or a replay starts from a different state.
RunStart RunRecorder::takeStart() {
    RunStart s;
    Random& random = world_.random();
    s.seed = random.seedValue();
    s.draws = random.draws();
    if (s.draws > (1ull << 32)) {
        // Never reached in play; keeps the replay's catch-up bounded all the same.
        random.seed(random.seedValue() + s.draws);
        s.seed = random.seedValue();
        s.draws = 0;
    }
    const Time& t = world_.time();
    s.time = t.time;
    s.unscaledTime = t.unscaledTime;
    s.fixedOwed = world_.fixedTimeOwed();
    s.frameCount = t.frameCount;
    s.timeScale = t.timeScale;
    s.held = t.held;
    s.screenWidth = world_.screen().width();
    s.screenHeight = world_.screen().height();
    for (const auto& [action, key] : world_.input().keyBindings())
        s.bindings.emplace_back(action, key);
    s.store = world_.store().entries();
    for (const RunStartValues::Value& v : RunStartValues::global().values())
        s.values.emplace_back(v.name, v.get(world_));
    return s;
}

// Must run before the level's own code reads any of this, which is why sceneStarting() calls it.
void RunRecorder::restoreStart(const RunRecording& run) {
    const RunStart& s = run.start;
    world_.random().restore(s.seed, s.draws);
    Time& t = world_.time();
    t.time = s.time;
    t.unscaledTime = s.unscaledTime;
    t.frameCount = s.frameCount;
    t.timeScale = s.timeScale;
    t.held = s.held;
    world_.setFixedTimeOwed(s.fixedOwed);
    world_.screen().setSize(s.screenWidth, s.screenHeight);
    world_.input().setKeyBindings({s.bindings.begin(), s.bindings.end()});
    PlayerStore& store = world_.store();
    // Cleared first, so keys that the recorded run did not have cannot remain and change what the
    // level reads.
    store.clear();
    for (const PlayerStore::Entry& e : s.store) {
        if (e.isText)
            store.setString(e.key, e.text);
        else
            store.setInt(e.key, e.value);
    }
    // Values are matched by name, not by place in the list. A recorded name that nobody registers
    // now is skipped, and a registered value missing from the run keeps its current state.
    for (const auto& [name, value] : s.values)
        for (const RunStartValues::Value& v : RunStartValues::global().values())
            if (v.name == name) v.set(world_, value);
}

void RunRecorder::sceneStarting(Scene& scene) {
    // A run still open when another scene starts was left by the player, and its last frame
    // already filled in the ending.
    if (run_) finish("left");
    const AutoplayCatalog::Entry* entry = AutoplayCatalog::global().find(scene.name());
    // A waiting replay goes before recording. If it is for another scene it stays pending until
    // that scene starts.
    if (pendingReplay_ && pendingReplay_->scene == scene.name()) {
        run_ = std::make_unique<RunRecording>(std::move(*pendingReplay_));
        pendingReplay_.reset();
        replaying_ = true;
        restoreStart(*run_);
        // The recorded poses and ending are emptied because the replay fills them again; last_
        // then holds what the replay did, which can be compared with the recording.
        run_->poses.clear();
        run_->vehicles.clear();
        run_->end = {};
        if (entry) rules_ = entry->make();
    } else if (entry && recording_) {
        begin(scene, *entry);
    } else {
        return;
    }
    framesSeen_ = 0;
    runScene_ = {};
    nextPose_ = 0;
    vehicle_.reset();
    inputs_.clear();
    pointers_.clear();
    // No real size is 0 by 0, so the first frame stores the screen size.
    screen_ = {0, 0};
}

void RunRecorder::begin(Scene& scene, const AutoplayCatalog::Entry& entry) {
    run_ = std::make_unique<RunRecording>();
    replaying_ = false;
    run_->build = buildIdentity();
    run_->scene = scene.name();
    run_->levelKey = entry.mode.levelKey;
    run_->level = world_.store().getInt(entry.mode.levelKey, 0);
    run_->bot = bot_;
    // Taken before the rules are made and before the first frame, so the snapshot holds the state
    // the level itself starts from.
    run_->start = takeStart();
    rules_ = entry.make();
    frames_ = RunFrameWriter();
}

// Stores only what changed since the previous frame. An input held with the same value and bits
// for 100 frames is written once, and again when it changes.
void RunRecorder::recordFrame(float dt) {
    RunFrame f;
    f.dt = dt;
    const std::pair<int32_t, int32_t> screen{world_.screen().width(), world_.screen().height()};
    if (screen != screen_) {
        f.screen = screen;
        screen_ = screen;
    }
    f.pointers = std::move(pointers_);
    // A moved-from vector has no guaranteed content, so it is cleared before new events are
    // queued.
    pointers_.clear();
    // The bot's own inputs come again from the bot when its run is replayed: not even read.
    if (run_->bot) {
        frames_.add(f);
        return;
    }
    // The marks are cleared, then set again for each input that still exists; those left unmarked
    // have disappeared since the last frame.
    for (auto& [key, seen] : inputs_) seen.present = false;
    world_.input().forEachState(
        [&](Input::Kind kind, const std::string& name, float value, uint8_t bits) {
            auto [it, fresh] = inputs_.try_emplace({static_cast<int>(kind), name});
            InputSeen& seen = it->second;
            // Values are compared by their bits, so 0.0 and -0.0 count as different and an
            // unchanged NaN does not count as a change in each frame.
            if (fresh || seen.bits != bits ||
                std::bit_cast<uint32_t>(seen.value) != std::bit_cast<uint32_t>(value))
                f.inputs.push_back({kind, name, value, bits});
            seen = {value, bits, true};
        });
    // An input gone since (a cleared Input) reads as released.
    for (auto& [key, seen] : inputs_)
        if (!seen.present && (seen.bits != 0 || seen.value != 0)) {
            f.inputs.push_back({static_cast<Input::Kind>(key.first), key.second, 0, 0});
            // Leaves value and bits at zero, so the release is written once and not repeated while
            // the input stays away.
            seen = {};
        }
    frames_.add(f);
}

void RunRecorder::frameStarting(float dt) {
    if (!run_) return;
    // The scene's file is known by now.
    if (framesSeen_ == 0 && !replaying_) runScene_ = stampOf(world_.activeScene().path());
    ++framesSeen_;
    if (!replaying_) recordFrame(dt);
}

void RunRecorder::samplePose(bool force) {
    GameObject* v = rules_ ? rules_->currentVehicle(world_) : nullptr;
    // When the rules name no vehicle, the last one is kept and goes on being sampled as long as it
    // exists.
    if (v) vehicle_ = Ref<GameObject>(v);
    const double t = world_.time().timeSinceLevelLoad;
    // The small tolerance keeps a rounding error in the summed time from delaying a due sample by
    // a whole frame.
    if (!force && t + 1e-9 < nextPose_) return;
    GameObject* now = vehicle_.tryGet();
    if (!now) return;
    // Counted from the actual time, not from the planned one: a sample taken at 0.26 puts the next
    // at 0.51, and a long frame causes no burst of catch-up samples.
    nextPose_ = t + kPoseInterval;
    const std::string path = now->path();
    // Poses hold an index into the list of paths, so each path is stored once however often it is
    // driven.
    uint32_t index = 0;
    while (index < run_->vehicles.size() && run_->vehicles[index] != path) ++index;
    if (index == run_->vehicles.size()) {
        if (run_->vehicles.size() >= kMaxRunListEntries) return;
        run_->vehicles.push_back(path);
    }
    if (run_->poses.size() >= kMaxRunFrames) return;
    const auto [position, rotation] = poseOf(*now);
    run_->poses.push_back({static_cast<float>(t), index, position, rotation});
}

void RunRecorder::frameEnded() {
    if (!run_) return;
    // frameStarting() has already counted this frame, so 1 means the first frame has just ended.
    if (framesSeen_ == 1 && rules_) rules_->levelLoaded(world_);
    // Comes before the outcome is asked, because finish() can close the run in this same call.
    samplePose(false);
    // The ending as it stands: a level left for another scene ends where its last frame did.
    RunEnd& end = run_->end;
    end.seconds = world_.time().timeSinceLevelLoad;
    end.hits = rules_ ? rules_->hits(world_) : 0;
    end.frames = framesSeen_;
    // If the vehicle is gone, the position from the last frame that had it stays as the ending.
    if (const GameObject* v = vehicle_.tryGet()) std::tie(end.position, end.rotation) = poseOf(*v);
    const AutoplayOutcome o = rules_ ? rules_->outcome(world_) : AutoplayOutcome::playing;
    // finish() gives run_ away, so the reference end must not be used after this switch.
    switch (o) {
        case AutoplayOutcome::won:
            finish("won");
            break;
        case AutoplayOutcome::failed:
            finish("failed");
            break;
        case AutoplayOutcome::timedOut:
            finish("timed out");
            break;
        case AutoplayOutcome::playing:
            break;
    }
}

int RunRecorder::failuresInARow(const std::string& scene, int level) const {
    auto it = failures_.find({scene, level});
    return it == failures_.end() ? 0 : it->second;
}

void RunRecorder::finishNow(const std::string& outcome) {
    if (run_) finish(outcome);
}

// Also forgets a replay that is still waiting for its scene.
void RunRecorder::dropCurrent() {
    run_.reset();
    rules_.reset();
    replaying_ = false;
    pendingReplay_.reset();
}

// Needs an open run; the callers check run_ first.
void RunRecorder::finish(const std::string& outcome) {
    RunRecording& run = *run_;
    run.end.outcome = outcome;
    // Samples are 0.25 s apart, so the ending usually falls between two. With a last sample at
    // 40.00 and an end at 40.13, a pose at 40.13 is added and the ghost reaches the true end.
    if (!run.poses.empty() && run.poses.back().time < run.end.seconds) {
        RunPose last = run.poses.back();
        last.time = static_cast<float>(run.end.seconds);
        last.position = run.end.position;
        last.rotation = run.end.rotation;
        run.poses.push_back(last);
    }
    if (!replaying_) {
        run.frames = frames_.finish();
        run.sceneHash = versionOfStamped(runScene_);
    }
    // The recorder is made idle before files are written and onFinished is called, so active() and
    // replaying() are already false for the callback.
    std::unique_ptr<RunRecording> done = std::move(run_);
    rules_.reset();
    const bool replayed = replaying_;
    replaying_ = false;
    if (!replayed) {
        keep(*done);
        // A win sets the count to 0, a failure or time-out adds one, and other outcomes change
        // nothing: failed, left, timed out gives 2.
        int& failed = failures_[{done->scene, done->level}];
        if (outcome == "won") failed = 0;
        if (outcome == "failed" || outcome == "timed out") ++failed;
    }
    last_ = std::move(*done);
    if (onFinished) onFinished(*last_);
}

void RunRecorder::keep(const RunRecording& run) {
    const std::string bytes = encodeRun(run);
    DataFiles& files = DataFiles::of(world_);
    // Written for every outcome, while the best file below changes only after a win.
    files.write(keptRunName(run.scene, run.level, "last"), bytes);
    if (run.end.outcome == "won") {
        const std::string bestName = keptRunName(run.scene, run.level, "best");
        std::optional<RunRecording> best;
        if (auto old = files.read(bestName, kMaxRunFileBytes)) {
            std::string error;
            best = decodeRun(*old, error);
        }
        // A best file that cannot be decoded, or that belongs to another scene with the same file
        // name, is replaced without comparing times.
        if (!best || best->scene != run.scene || better(run.end, best->end))
            files.write(bestName, bytes);
    }
    if (!copyFolder_.empty()) {
        std::error_code ec;
        fs::create_directories(copyFolder_, ec);
        // The name has the form that RunGhost::hintRun() looks for. A later run of the same level
        // overwrites it, even if it was slower or lost.
        const fs::path file =
            copyFolder_ / fmt::format("{}-level{:02}.hprun", run.scene, run.level + 1);
        // A separate DataFiles object, so pointing it at the copy folder does not move the world's
        // own data files.
        DataFiles copy(world_);
        copy.setFolder(copyFolder_);
        if (!copy.write(file.filename().string(), bytes))
            log::error("run: cannot write {}", file.string());
    }
}

}  // namespace hp
