/*
 * Plays recorded runs back through the real game and reports whether they end the same to the bit.
 * RunPlayback drives one run: after start(), each frame needs feedNext(), then world.frame() with
 * the returned step, then afterFrame(). advance() does this against real time for a front end, and
 * replayRun() does it without pause. RunRecorder restores the starting state, watches the replay
 * and decides when it has ended; its last finished run supplies the ending that is compared.
 * runReplayFile() and runReplayFiles() turn the result into text and exit codes.
 */
#include "engine/scenario/run_replay.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <bit>
#include <ostream>

#include "engine/core/gameobject.hpp"
#include "engine/core/log.hpp"
#include "engine/core/world.hpp"
#include "engine/platform/application.hpp"
#include "engine/platform/data_files.hpp"
#include "engine/platform/input.hpp"
#include "engine/scenario/build_identity.hpp"
#include "engine/scenario/run_recorder.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/ui/ui_events.hpp"

namespace hp {

class RunPlayback::Frames {
  public:
    explicit Frames(std::string_view bytes) : reader(bytes) {}
    RunFrameReader reader;
};

// Returns an empty text when the run may be replayed, otherwise the reason for a person to read.
// The build comes first, since even a small change in code can alter the last bits of a result.
std::string replayRefusal(World& world, const RunRecording& run) {
    if (run.build != buildIdentity())
        return fmt::format(
            "recorded by another build of haulpark (build {}, this is {}): it would not replay "
            "to the bit",
            run.build, buildIdentity());
    const std::filesystem::path file = SceneManager::of(world).sceneFile(run.scene);
    if (file.empty()) return fmt::format("this build has no scene {}", run.scene);
    if (RunRecorder::of(world).sceneVersion(file) != run.sceneHash)
        return fmt::format(
            "recorded on another version of scene {}: it would not replay to "
            "the bit",
            run.scene);
    if (!AutoplayCatalog::global().find(run.scene))
        return fmt::format("scene {} has no levels to replay", run.scene);
    return {};
}

// One error text serves both steps: reading the file and decoding its bytes.
std::optional<RunRecording> readRunFile(const std::filesystem::path& file, std::string& error) {
    auto bytes = readWholeFile(file, kMaxRunFileBytes, error);
    if (!bytes) return std::nullopt;
    return decodeRun(*bytes, error);
}

namespace {

// How many playbacks the world has now (a front end's and a headless one may overlap in tests).
struct PlaybacksNow : System {
    explicit PlaybacksNow(World&) {}
    int count = 0;
};

}  // namespace

bool playingBack(World& world) {
    // findSystem() does not create anything, so asking about a world that never had a playback
    // leaves it as it was.
    const PlaybacksNow* now = world.findSystem<PlaybacksNow>();
    return now && now->count > 0;
}

// Frames is given a view of run_.frames, not of the parameter, which has already been moved from.
RunPlayback::RunPlayback(World& world, RunRecording run)
    : world_(world), run_(std::move(run)), frames_(std::make_unique<Frames>(run_.frames)) {
    ++world_.system<PlaybacksNow>().count;
}

RunPlayback::~RunPlayback() {
    // A playback the world outlives; while the world tears down, its count may be gone first.
    if (PlaybacksNow* now = world_.findSystem<PlaybacksNow>()) --now->count;
}

// Returns an empty text on success. It must succeed before the first feedNext(), as it loads the
// scene the frames belong to.
std::string RunPlayback::start() {
    const AutoplayCatalog::Entry* entry = AutoplayCatalog::global().find(run_.scene);
    if (!entry) return fmt::format("scene {} has no levels to replay", run_.scene);
    // A second set of rules beside the recorder's own: this one steers the bot, while the
    // recorder's judges the outcome.
    if (run_.bot) botRules_ = entry->make();
    // The recording holds only changes, so a key held down now would otherwise stay down through
    // the replay.
    world_.input().clear();
    // Has to come before the scene is loaded, because the recorder picks up the waiting run when
    // that scene starts.
    RunRecorder::of(world_).replayNext(run_);
    if (!SceneManager::of(world_).loadSceneNow(run_.scene))
        return fmt::format("scene {} could not be loaded", run_.scene);
    return {};
}

// Prepares one frame and returns its time step without running it. Nothing is returned at the end
// of the recording or on damaged data; only the second is logged.
std::optional<float> RunPlayback::feedNext() {
    RunFrame f;
    if (!frames_->reader.next(f)) {
        if (!frames_->reader.error().empty()) log::error("replay: {}", frames_->reader.error());
        return std::nullopt;
    }
    // Nothing is asked before the first frame has run, since the rules get levelLoaded() only
    // after it.
    if (botRules_ && played_ > 0) {
        // As autoplay drives: a new vehicle gets the next leg of the route.
        GameObject* now = botRules_->currentVehicle(world_);
        if (now && now != driving_.tryGet()) {
            // The first vehicle gets the leg that leg_ already holds, and each change of vehicle
            // after that moves on by one.
            if (!driving_.empty()) ++leg_;
            driving_ = Ref<GameObject>(now);
            std::string error = botRules_->giveRoute(world_, *now, leg_);
            if (!error.empty()) log::error("replay: {}", error);
        }
    }
    if (f.screen) world_.screen().setSize(f.screen->first, f.screen->second);
    Input& input = world_.input();
    // Inputs not listed keep their state from earlier frames, so no frame may be skipped or
    // applied twice.
    for (const RunInputChange& c : f.inputs) input.restoreState(c.kind, c.name, c.value, c.bits);
    // These calls reach the recorder's pointer observer too, which ignores them while a replay is
    // on.
    UiEvents& ui = UiEvents::of(world_);
    for (const RunPointerEvent& p : f.pointers) {
        switch (p.action) {
            case UiEvents::PointerAction::down:
                ui.pointerDown(p.x, p.y, p.pointer);
                break;
            case UiEvents::PointerAction::up:
                ui.pointerUp(p.x, p.y, p.pointer);
                break;
            case UiEvents::PointerAction::move:
                ui.pointerMove(p.x, p.y, p.pointer);
                break;
        }
    }
    return f.dt;
}

void RunPlayback::afterFrame() {
    ++played_;
    if (!botRules_) return;
    // As autoplay asks: the rules may act on what they see (let go of a car the game drives).
    if (played_ == 1)
        botRules_->levelLoaded(world_);
    else
        botRules_->outcome(world_);
}

// Runs as many recorded frames as fit the real time passed, and returns false once the replay is
// over. With 0.05 s owed and steps of 0.02 s it runs three frames and keeps -0.01 s, which the
// next call has to make up first.
bool RunPlayback::advance(double seconds) {
    const RunRecorder& recorder = RunRecorder::of(world_);
    // At most one second is owed, so after a long stall the replay carries on from where it was
    // instead of racing to catch up.
    owed_ = std::min(owed_ + seconds, 1.0);
    // The limit of 64 frames ends the loop even when steps are tiny or zero and the debt hardly
    // shrinks.
    for (int n = 0; n < 64 && owed_ > 0 && !ended_; ++n) {
        std::optional<float> dt = feedNext();
        if (!dt) {
            ended_ = true;
            break;
        }
        world_.frame(*dt);
        afterFrame();
        owed_ -= *dt;
        // The recorder stops replaying when its rules see an ending, which can come before the
        // recorded frames run out.
        ended_ = !recorder.replaying();
    }
    return !ended_;
}

namespace {

// Stricter than ==, which calls 0.0 and -0.0 equal; it also accepts two NaNs with the same bits.
bool sameBits(float a, float b) {
    return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}

// Gives one text for each thing that differs, and an empty list when the endings agree to the bit.
std::vector<std::string> differences(const RunEnd& want, const RunEnd& got) {
    std::vector<std::string> out;
    if (want.outcome != got.outcome)
        out.push_back(fmt::format("outcome {} (recorded {})", got.outcome, want.outcome));
    if (want.frames != got.frames)
        out.push_back(fmt::format("{} frames (recorded {})", got.frames, want.frames));
    if (std::bit_cast<uint64_t>(want.seconds) != std::bit_cast<uint64_t>(got.seconds))
        out.push_back(fmt::format("{} s (recorded {})", got.seconds, want.seconds));
    if (want.hits != got.hits)
        out.push_back(fmt::format("{} hits (recorded {})", got.hits, want.hits));
    bool pose = true;
    for (int i = 0; i < 3; ++i) pose = pose && sameBits(want.position[i], got.position[i]);
    for (int i = 0; i < 4; ++i) pose = pose && sameBits(want.rotation[i], got.rotation[i]);
    // Printed as hexadecimal floats, which show each value exactly, so a difference in the last
    // bit is visible.
    if (!pose)
        out.push_back(fmt::format(
            "end at {:a} {:a} {:a} turned {:a} {:a} {:a} {:a} (recorded {:a} {:a} {:a} turned {:a} "
            "{:a} {:a} {:a})",
            got.position.x, got.position.y, got.position.z, got.rotation.w, got.rotation.x,
            got.rotation.y, got.rotation.z, want.position.x, want.position.y, want.position.z,
            want.rotation.w, want.rotation.x, want.rotation.y, want.rotation.z));
    return out;
}

}  // namespace

ReplayReport replayRun(World& world, const RunRecording& run) {
    ReplayReport report;
    report.error = replayRefusal(world, run);
    if (!report.error.empty()) return report;
    RunRecorder& recorder = RunRecorder::of(world);
    RunPlayback playback(world, run);
    report.error = playback.start();
    if (!report.error.empty()) return report;
    // Ends in one of two ways: the recorder sees an outcome, or the recording has no more frames.
    while (recorder.replaying()) {
        std::optional<float> dt = playback.feedNext();
        if (!dt) break;
        world.frame(*dt);
        playback.afterFrame();
    }
    // Frames ran out with no outcome. That is right only for a run that was left and was played to
    // its last frame; a recorded win that has not come by then is reported as "unfinished" and so
    // shows up as a difference.
    if (recorder.replaying())
        recorder.finishNow(playback.framesPlayed() < run.end.frames || run.end.outcome != "left"
                               ? "unfinished"
                               : "left");
    if (const auto& done = recorder.lastFinished()) report.end = done->end;
    report.differences = differences(run.end, report.end);
    return report;
}

// Returns 0 when the endings are the same, 1 when they differ and 2 when the run could not be read
// or started.
int runReplayFile(World& world, const std::filesystem::path& file, std::ostream& out) {
    std::string error;
    std::optional<RunRecording> run = readRunFile(file, error);
    if (!run) {
        out << fmt::format("replay {}: {}\n", file.string(), error);
        return 2;
    }
    // The picture is switched off for the replay, and the former setting is put back before the
    // results are looked at, on failure too.
    const bool drew = world.drawsPicture();
    world.setDrawsPicture(false);
    const ReplayReport r = replayRun(world, *run);
    world.setDrawsPicture(drew);
    if (!r.error.empty()) {
        out << fmt::format("replay {}: {}\n", file.string(), r.error);
        return 2;
    }
    const Vec3 at = r.end.position;
    const float heading = eulerFromQuat(r.end.rotation).y;
    out << fmt::format(
        "replay {}: {} level {}, {}: {}, {:.2f} s, {} hits, {} frames, end {:.3f} {:.3f} {:.3f} "
        "heading {:.1f} (exact {:a} {:a} {:a}); {}\n",
        file.string(), run->scene, run->level + 1, run->bot ? "the driver bot" : "the player",
        r.end.outcome, r.end.seconds, r.end.hits, r.end.frames, at.x, at.y, at.z, heading, at.x,
        at.y, at.z,
        r.differences.empty()
            ? std::string("the same to the bit as recorded")
            : "differs from the recording: " + fmt::format("{}", fmt::join(r.differences, "; ")));
    return r.differences.empty() ? 0 : 1;
}

}  // namespace hp

namespace hp {

int runReplayFiles(World& world, const std::vector<std::filesystem::path>& files,
                   std::ostream& out) {
    std::vector<std::filesystem::path> all;
    for (const auto& f : files) {
        std::error_code ec;
        // A path that is not a folder is taken as it is, whatever its extension, so a mistyped
        // name is reported as unreadable instead of being passed over.
        if (!std::filesystem::is_directory(f, ec)) {
            all.push_back(f);
            continue;
        }
        std::vector<std::filesystem::path> inside;
        // Looks only at the folder's own files, not at those in folders below it.
        for (const auto& e : std::filesystem::directory_iterator(f, ec))
            if (e.path().extension() == ".hprun") inside.push_back(e.path());
        // The order of a directory listing is not specified; sorting makes the output the same
        // each time.
        std::sort(inside.begin(), inside.end());
        all.insert(all.end(), inside.begin(), inside.end());
    }
    int worst = 0, same = 0, won = 0;
    RunRecorder& recorder = RunRecorder::of(world);
    for (const auto& f : all) {
        const int rc = runReplayFile(world, f, out);
        // The codes rise with severity, so the largest stands for the whole batch: 0, 1, 0 gives
        // 1.
        worst = std::max(worst, rc);
        same += rc == 0 ? 1 : 0;
        // After a code of 2 the recorder may still hold the run of an earlier file, which would be
        // counted as won twice.
        if (rc != 2 && recorder.lastFinished() && recorder.lastFinished()->end.outcome == "won")
            ++won;
    }
    if (all.size() != 1)
        out << fmt::format("replay: {} of {} runs won, {} of {} the same to the bit as recorded\n",
                           won, all.size(), same, all.size());
    // Finding nothing to replay counts as a failure, so an empty folder does not look like a
    // success.
    return all.empty() ? 2 : worst;
}

}  // namespace hp
