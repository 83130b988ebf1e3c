/*
 * Plays levels with the built-in driver and reports the results. playLevel is the core: it loads
 * one level, hands each new vehicle its route and steps the world until the rules name an outcome
 * or the time runs out. runAutoplay calls it for one level or a whole mode, runAutoplayAllModes
 * calls runAutoplay for each mode, and runAutoplayDemo plays the first level of each mode.
 * AutoplayDriver does the route part alone, at the end of frames that something else steps. What a
 * level's outcome, vehicle and route are is left to the AutoplayRules found for its scene.
 */
#include "engine/scenario/autoplay.hpp"

#include <fmt/format.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <ostream>
#include <string_view>

#include "engine/core/gameobject.hpp"
#include "engine/core/log.hpp"
#include "engine/core/world.hpp"
#include "engine/scenario/autoplay_rules.hpp"
#include "engine/scenario/run_recorder.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/store/store.hpp"

namespace hp {

namespace {

// These words are also data: runAutoplayAllModes counts wins by comparing the stored outcome text
// with the name of won.
const char* nameOf(AutoplayOutcome o) {
    switch (o) {
        case AutoplayOutcome::won:
            return "won";
        case AutoplayOutcome::failed:
            return "failed";
        case AutoplayOutcome::timedOut:
            return "timed out";
        case AutoplayOutcome::playing:
            break;
    }
    return "playing";
}

// The default outcome is what a level reports when its scene does not load. The error holds a load
// or route problem, or else the place where the vehicle stood when the level was not won.
struct LevelResult {
    AutoplayOutcome outcome = AutoplayOutcome::timedOut;
    double gameSeconds = 0;
    int hits = 0;
    double timeAllowed = 0;
    std::vector<Vec3> track;
    double wallSeconds = 0;
    double frameWallSeconds = 0;
    long long frames = 0;
    Vec3 endPosition{0, 0, 0};
    std::string error;
};

// Plays one level to its end and always returns a final outcome, never playing. Failures come back
// in the error text.
LevelResult playLevel(World& world, const AutoplayOptions& o, AutoplayRules& rules, int level) {
    LevelResult r;
    const auto wallStart = std::chrono::steady_clock::now();
    // The level index must be in the store before the load, as it is what tells the scene which
    // level to be.
    world.store().setInt(o.levelKey, level);
    if (!SceneManager::of(world).loadSceneNow(o.scene)) {
        r.error = fmt::format("scene {} could not be loaded", o.scene);
        return r;
    }
    const float dt = 1.f / o.fps;
    // This settling frame runs before the rules hear of the level, and it counts in neither the
    // game time nor the frame count.
    world.frame(dt);
    rules.levelLoaded(world);
    r.timeAllowed = rules.timeAllowed(world);
    // Ten positions per game second: 60 fps gives every 6th frame. At 4 fps the rounding gives 0,
    // and the lower bound of 1 keeps the remainder below from dividing by zero.
    const long long trackEvery = std::max(1LL, std::llround(o.fps / 10));
    // A hand-over to another vehicle (transport levels) gives that one the next leg.
    int leg = 0;
    Ref<GameObject> driving;
    // Tells the first vehicle from a hand-over. The reference alone cannot, since it may be empty
    // again once the earlier vehicle is gone.
    bool drove = false;
    r.outcome = AutoplayOutcome::playing;
    while (r.outcome == AutoplayOutcome::playing) {
        GameObject* now = rules.currentVehicle(world);
        // A moment without a vehicle changes nothing; only a different one starts a leg. The first
        // vehicle gets leg 0, the next one leg 1.
        if (now && now != driving.tryGet()) {
            if (drove) ++leg;
            drove = true;
            driving = Ref<GameObject>(now);
            r.error = rules.giveRoute(world, *now, leg);
            // The outcome is still playing at this point, and the check after the loop turns it
            // into timed out.
            if (!r.error.empty()) break;
        }
        // Counts game time rather than wall time: at 60 fps and a time scale of 0.5, a frame adds
        // 1/120 s.
        r.gameSeconds += world.time().scale() * dt;
        if (o.timeFrames) {
            const auto frameStart = std::chrono::steady_clock::now();
            world.frame(dt);
            r.frameWallSeconds +=
                std::chrono::duration<double>(std::chrono::steady_clock::now() - frameStart)
                    .count();
        } else {
            world.frame(dt);
        }
        ++r.frames;
        if (o.recordTrack && r.frames % trackEvery == 0)
            if (const GameObject* v = driving.tryGet())
                r.track.push_back(v->transform().position());
        if (o.afterFrame) o.afterFrame(world, driving.tryGet());
        r.outcome = rules.outcome(world);
        // The rules are asked first, so a level won on the very frame that passes the limit still
        // counts as won.
        if (r.outcome == AutoplayOutcome::playing && r.gameSeconds > o.maxGameSeconds)
            r.outcome = AutoplayOutcome::timedOut;
    }
    if (r.outcome == AutoplayOutcome::playing) r.outcome = AutoplayOutcome::timedOut;
    if (const GameObject* v = driving.tryGet()) r.endPosition = v->transform().position();
    // Where the vehicle ended up tells a stuck driver from a wrong route.
    if (r.outcome != AutoplayOutcome::won && r.error.empty()) {
        if (const GameObject* v = driving.tryGet()) {
            const Vec3 at = v->transform().position();
            r.error = fmt::format("vehicle at {:.1f} {:.1f} {:.1f}", at.x, at.y, at.z);
        }
    }
    r.hits = rules.hits(world);
    r.wallSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    return r;
}

// Returns null for a scene without a catalog entry; callers have to check.
std::unique_ptr<AutoplayRules> rulesFor(std::string_view scene) {
    const AutoplayCatalog::Entry* e = AutoplayCatalog::global().find(scene);
    return e ? e->make() : nullptr;
}

// "42% of 80 s", or nothing for a level without a limit.
std::string shareText(double gameSeconds, double allowed) {
    if (allowed <= 0) return "";
    return fmt::format(", {:.0f}% of {:.0f} s", 100 * gameSeconds / allowed, allowed);
}

// The shares of the limit the driver used, level by level, as whole percents.
std::string shareCurve(const std::vector<AutoplayLevelResult>& results) {
    std::string curve;
    for (const AutoplayLevelResult& r : results)
        curve += r.timeAllowed > 0 ? fmt::format(" {:.0f}", 100 * r.gameSeconds / r.timeAllowed)
                                   : std::string(" -");
    return curve;
}

// This is the high-water mark of the whole process and never falls, so a mode's summary also
// reflects the modes played before it.
long peakMemoryKiB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

}  // namespace

int runAutoplay(World& world, const AutoplayOptions& o, std::ostream& out) {
    // A level count is needed only when all levels are asked for; a single level does without.
    // Both early returns come before any state of the world or the recorder is changed.
    if (o.levelKey.empty() || o.fps <= 0 || (o.level < 0 && o.levelCount <= 0)) {
        out << fmt::format("autoplay: scene {} has no level key or level count\n", o.scene);
        return 2;
    }
    std::unique_ptr<AutoplayRules> rules = rulesFor(o.scene);
    if (!rules) {
        out << fmt::format("autoplay: the driver cannot play {}\n", o.scene);
        return 2;
    }
    // The previous value is put back after the last level, so the caller's world draws as it did
    // before.
    const bool drewPicture = world.drawsPicture();
    world.setDrawsPicture(!o.skipPicture);
    // The runs are the bot's: a replay puts it on again.
    RunRecorder& recorder = RunRecorder::of(world);
    recorder.setBotDriven(true);
    recorder.setCopyFolder(o.recordDir);
    // Level indexes start at 0: a count of 10 with level -1 plays 0 to 9, and level 4 plays just
    // that one.
    const int first = o.level < 0 ? 0 : o.level;
    const int last = o.level < 0 ? o.levelCount - 1 : o.level;
    int notWon = 0;
    double game = 0, wall = 0;
    std::vector<AutoplayLevelResult> played;
    for (int level = first; level <= last; ++level) {
        LevelResult r = playLevel(world, o, *rules, level);
        game += r.gameSeconds;
        wall += r.wallSeconds;
        if (r.outcome != AutoplayOutcome::won) ++notWon;
        // The track is moved out here, so the printing below must not use it; the other fields of
        // r are still intact.
        played.push_back({level, nameOf(r.outcome), r.gameSeconds, r.hits, r.timeAllowed,
                          r.endPosition, std::move(r.track), r.frames, r.frameWallSeconds,
                          r.wallSeconds});
        if (o.quiet) continue;
        // The hexadecimal float format shows the exact bits, where decimal rounding could hide a
        // small difference between two runs.
        const std::string exact =
            o.exact ? fmt::format(", end {:a} {:a} {:a} after {} frames", r.endPosition.x,
                                  r.endPosition.y, r.endPosition.z, r.frames)
                    : "";
        out << fmt::format("{} level {}: {}, {:.1f} s game time{}, {} hits{}, {:.2f} s wall{}\n",
                           o.scene, level + 1, nameOf(r.outcome), r.gameSeconds,
                           shareText(r.gameSeconds, r.timeAllowed), r.hits, exact, r.wallSeconds,
                           r.error.empty() ? "" : " (" + r.error + ")");
    }
    world.setDrawsPicture(drewPicture);
    recorder.setBotDriven(false);
    recorder.setCopyFolder({});
    if (!o.quiet && played.size() > 1)
        out << fmt::format("autoplay {}: % of the time limit used, level by level:{}\n", o.scene,
                           shareCurve(played));
    // Entries are appended, so a caller's vector keeps what it already held. They are moved, so
    // this has to come after shareCurve has read them.
    if (o.results)
        for (AutoplayLevelResult& r : played) o.results->push_back(std::move(r));
    if (o.quiet) return notWon == 0 ? 0 : 1;
    out << fmt::format(
        "autoplay {}: {} of {} won, {:.1f} s of game time in {:.2f} s wall, {:.1f} game s per "
        "wall s, peak memory {} KiB\n",
        o.scene, last - first + 1 - notWon, last - first + 1, game, wall,
        wall > 0 ? game / wall : 0.0, peakMemoryKiB());
    return notWon == 0 ? 0 : 1;
}

// Plays the modes one after another in the same world and adds up their results. The return code
// of each run is not used; the total is judged from the collected entries.
int runAutoplayAllModes(World& world, const std::vector<const AutoplayCatalog::Entry*>& modes,
                        std::ostream& out, bool exact, const std::filesystem::path& recordDir) {
    int won = 0, played = 0;
    double game = 0, wall = 0;
    for (const AutoplayCatalog::Entry* e : modes) {
        // Each mode as `--scene NAME --all` plays it: its own key, count and scene loads.
        AutoplayOptions o;
        o.scene = e->mode.scene;
        o.levelKey = e->mode.levelKey;
        o.levelCount = e->mode.levelCount;
        o.exact = exact;
        o.recordDir = recordDir;
        std::vector<AutoplayLevelResult> results;
        o.results = &results;
        runAutoplay(world, o, out);
        // Counts the levels the mode has, not those reported. If a mode with 10 levels is refused
        // by runAutoplay, it adds 10 played and none won, and the total fails.
        played += o.levelCount;
        for (const AutoplayLevelResult& r : results) {
            won += r.outcome == nameOf(AutoplayOutcome::won) ? 1 : 0;
            game += r.gameSeconds;
            wall += r.wallSeconds;
        }
    }
    out << fmt::format(
        "all modes: {} of {} levels won, {:.1f} s of game time in {:.2f} s wall, {:.1f} game s "
        "per wall s, peak memory {} KiB\n",
        won, played, game, wall, wall > 0 ? game / wall : 0.0, peakMemoryKiB());
    // An empty list of modes counts as a failure, not as a success.
    return played > 0 && won == played ? 0 : 1;
}

// Sets the scene and its rules and starts the legs over. The rules are looked up before the name
// is moved into scene_. Without rules it returns false, and frameEnded then does nothing.
bool AutoplayDriver::drive(std::string scene) {
    rules_ = rulesFor(scene);
    scene_ = std::move(scene);
    loaded_ = false;
    leg_ = -1;
    return rules_ != nullptr;
}

void AutoplayDriver::frameEnded() {
    if (!rules_ || world_.activeScene().name() != scene_) return;
    // Runs once per call of drive, on the first frame that ends with the named scene active.
    if (!loaded_) {
        loaded_ = true;
        rules_->levelLoaded(world_);
    }
    GameObject* now = rules_->currentVehicle(world_);
    if (!now || now == driving_.tryGet()) return;
    driving_ = Ref<GameObject>(now);
    // The leg starts at -1 and is raised before use, so the first vehicle gets leg 0, as in
    // playLevel. A route that cannot be given is only logged, and play goes on.
    if (const std::string error = rules_->giveRoute(world_, *now, ++leg_); !error.empty())
        log::warn("autoplay: {}", error);
}

// Calls playLevel directly, so whether the world draws its picture stays as the caller set it. The
// recorder is marked as driven by the bot only while a level is played.
int runAutoplayDemo(World& world, std::ostream& out) {
    const auto modes = AutoplayCatalog::global().entries();
    int won = 0;
    double game = 0, wall = 0;
    for (const AutoplayCatalog::Entry* e : modes) {
        AutoplayOptions o;
        o.scene = e->mode.scene;
        o.levelKey = e->mode.levelKey;
        o.levelCount = e->mode.levelCount;
        std::unique_ptr<AutoplayRules> rules = e->make();
        RunRecorder::of(world).setBotDriven(true);
        const LevelResult r = playLevel(world, o, *rules, 0);
        RunRecorder::of(world).setBotDriven(false);
        game += r.gameSeconds;
        wall += r.wallSeconds;
        const bool ok = r.outcome == AutoplayOutcome::won;
        won += ok ? 1 : 0;
        // Anything but a win prints as lost, timeouts included; the text in brackets tells more.
        out << fmt::format("{} level 1: {}, {:.1f} s game time, {:.2f} s wall{}\n", e->mode.mode,
                           ok ? "won" : "lost", r.gameSeconds, r.wallSeconds,
                           ok || r.error.empty() ? "" : " (" + r.error + ")");
    }
    out << fmt::format("demo: the driver won {} of {} modes, {:.1f} s of game time in {:.2f} s\n",
                       won, modes.size(), game, wall);
    // With no modes registered the result is 1, so an empty catalog does not pass.
    return !modes.empty() && won == static_cast<int>(modes.size()) ? 0 : 1;
}

}  // namespace hp
