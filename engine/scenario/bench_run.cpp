#include "engine/scenario/bench_run.hpp"

#include <fmt/format.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>

#include "engine/core/world.hpp"
#include "engine/physics/bare_bullet.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/scenario/autoplay.hpp"
#include "engine/scenario/autoplay_rules.hpp"
#include "engine/scene/json_tree.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/store/store.hpp"
#include "engine/vehicle/car_controller.hpp"
#include "engine/vehicle/vehicle_manager.hpp"

namespace hp {
namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

struct Frame {
    double fullPerStep = 0;                 // s
    long long botSteps = 0;                 // the steps the driver took to end the level
    double bulletRays = 0, exactBoxes = 0;  // the floors' step, s
    size_t bareObjects = 0, bareWheels = 0, bareSteps = 0, drivenSteps = 0;
    int substeps = 1;
    bool ok = false;
};

AutoplayOptions autoplayOf(const BenchLevel& l, const BenchOptions& o) {
    AutoplayOptions a;
    a.skipPicture = o.shortcuts;
    a.scene = l.scene;
    a.levelKey = l.levelKey;
    a.levelCount = l.levelCount;
    return a;
}

// The two floors, stepped beside the level as the driver plays it: after each of the game's
// steps, each copy puts the driven vehicle where the game has it and takes one step.
struct Floors {
    std::unique_ptr<BareBullet> bare[2];
    double seconds[2] = {0, 0};
    long long steps = 0;

    void afterFrame(World& w, GameObject* vehicle) {
        PhysicsWorld& physics = PhysicsWorld::of(w);
        if (!bare[0])
            for (int k = 0; k < 2; ++k)
                bare[k] = std::make_unique<BareBullet>(
                    physics, k == 0 ? BareRays::bullet : BareRays::exactBoxes);
        const Rigidbody* rb = vehicle ? vehicle->getComponent<Rigidbody>() : nullptr;
        const float step = w.time().fixedDeltaTime;
        for (int k = 0; k < 2; ++k) {
            if (rb) bare[k]->drive(physics, *rb);
            const auto t0 = Clock::now();
            bare[k]->step(step, physics.lastSubsteps());
            seconds[k] += hp::seconds(t0);
        }
        ++steps;
    }
};

// The level's frame per physics step (one step a frame) and the floors' step, the level played
// `repeats` times; the best of each.
Frame timeFrame(World& world, const BenchLevel& l, const BenchOptions& o) {
    Frame f;
    AutoplayOptions a = autoplayOf(l, o);
    a.level = l.level;
    a.fps = 1 / world.time().fixedDeltaTime;
    a.timeFrames = true;
    double best = 1e9, floor[2] = {1e9, 1e9};
    for (int r = 0; r < o.repeats; ++r) {
        std::vector<AutoplayLevelResult> results;
        a.results = &results;
        Floors floors;
        a.afterFrame = [&floors](World& w, GameObject* v) { floors.afterFrame(w, v); };
        std::ostringstream quiet;
        const int rc = runAutoplay(world, a, quiet);
        if (rc != 0 || results.empty() || results[0].frames == 0 || floors.steps == 0) return f;
        best = std::min(best, results[0].frameWallSeconds / double(results[0].frames));
        for (int k = 0; k < 2; ++k)
            floor[k] = std::min(floor[k], floors.seconds[k] / double(floors.steps));
        f.botSteps = results[0].frames;
        f.bareSteps = size_t(floors.steps);
        f.bareObjects = floors.bare[1]->objectCount();
        f.bareWheels = floors.bare[1]->wheelCount();
        f.drivenSteps = floors.bare[1]->drivenSteps();
        f.substeps = PhysicsWorld::of(world).lastSubsteps();
        // The copies go while the level that lends them its shapes is still loaded.
    }
    f.fullPerStep = best;
    f.bulletRays = floor[0];
    f.exactBoxes = floor[1];
    f.ok = true;
    return f;
}

// --- the ledger of speed shortcuts ---

// A path of ours that replaces or bypasses one of a library's, switchable so that its gain
// can be measured, and the test that shows it gives the library's answer.
struct Shortcut {
    const char* name;
    const char* instead;  // the library path it stands for
    const char* test;
    void (*set)(World&, AutoplayOptions&, bool on);
    // Why it stays though the levels gain little from it, or null.
    const char* keptFor = nullptr;
};

constexpr Shortcut kShortcuts[] = {
    {"wheel-ray gathering", "btCollisionWorld::rayTest for every wheel ray",
     "AutoplaySample.HeadlessShortcutsChangeNoOutcome",
     [](World& w, AutoplayOptions&, bool on) { PhysicsWorld::of(w).gatherWheelCandidates = on; }},
    {"world-class passes over movers only",
     "btDiscreteDynamicsWorld's per-step passes, the scenery asleep",
     "AutoplaySample.HeadlessShortcutsChangeNoOutcome",
     [](World& w, AutoplayOptions&, bool on) { PhysicsWorld::of(w).leanWorldPasses = on; }},
    {"island manager over movers only",
     "btSimulationIslandManager's two walks over every object a step",
     "PhysicsIslands.SkippingTheSceneryGivesBulletsIslandsToTheBit, "
     "AutoplaySample.HeadlessShortcutsChangeNoOutcome",
     [](World& w, AutoplayOptions&, bool on) { PhysicsWorld::of(w).leanIslands = on; },
     "the levels have a few dozen objects; it keeps a step's cost flat in the number of static "
     "objects (bench_physics BM_StepAmongStatics)"},
    {"tagged rays culled by the tagged colliders' bounds",
     "btCollisionWorld::rayTest for every tagged ray",
     "RaycastTest.TaggedRayAgreesWithThePlainRayAndATagCheck, "
     "AutoplaySample.HeadlessShortcutsChangeNoOutcome",
     [](World& w, AutoplayOptions&, bool on) { PhysicsWorld::of(w).cullTaggedRays = on; }},
    {"headless skips", "camera placement and wheel-model poses, as the window plays",
     "AutoplaySample.HeadlessShortcutsChangeNoOutcome",
     [](World&, AutoplayOptions& a, bool on) { a.skipPicture = on; }},
};

// The full frame per step of one level, best of `repeats` plays, the shortcut on or off.
double framePerStep(World& world, const BenchLevel& l, const BenchOptions& o, const Shortcut& s,
                    bool on) {
    AutoplayOptions a = autoplayOf(l, o);
    a.level = l.level;
    a.fps = 1 / world.time().fixedDeltaTime;
    a.timeFrames = true;
    s.set(world, a, on);
    std::vector<AutoplayLevelResult> results;
    a.results = &results;
    std::ostringstream quiet;
    const int rc = runAutoplay(world, a, quiet);
    s.set(world, a, true);
    if (rc != 0 || results.empty() || results[0].frames == 0) return -1;
    return results[0].frameWallSeconds / double(results[0].frames);
}

// One line a shortcut: the full frame of every mode's timed level with it and without it,
// the plays taking turns so that the machine's drift meets both alike.
int printLedger(World& world, const BenchOptions& o, std::ostream& out) {
    int problems = 0;
    out << "shortcuts (gain: the full frame's time it saves, summed over the modes' timed "
           "levels, and the least and most of one mode):\n";
    for (const Shortcut& s : kShortcuts) {
        double with = 0, without = 0, least = 1, most = -1;
        bool ok = true;
        for (const BenchLevel& l : o.levels) {
            double on = 1e9, off = 1e9;
            for (int r = 0; r < o.repeats && ok; ++r) {
                const double a = framePerStep(world, l, o, s, true);
                const double b = framePerStep(world, l, o, s, false);
                ok = a > 0 && b > 0;
                on = std::min(on, a);
                off = std::min(off, b);
            }
            if (!ok) break;
            with += on;
            without += off;
            least = std::min(least, 1 - on / off);
            most = std::max(most, 1 - on / off);
        }
        if (!ok) {
            out << fmt::format("  {}: could not be timed\n", s.name);
            ++problems;
            continue;
        }
        out << fmt::format(
            "  {}: {:.2f} us a step with it, {:.2f} us with {}: gain {:.1f}% ({:.1f}% to "
            "{:.1f}%); same answer: {}{}{}\n",
            s.name, with * 1e6, without * 1e6, s.instead, 100 * (1 - with / without), 100 * least,
            100 * most, s.test, s.keptFor ? "; kept: " : "", s.keptFor ? s.keptFor : "");
    }
    return problems;
}

// The scene reader's line: its own reader against the JSON library's parser on the largest
// scene's text, and what the library would make of the cold load.
void printReaderLine(const std::filesystem::path& file, double coldLoad, const BenchOptions& o,
                     std::ostream& out) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string json = text.str();
    double own = 1e9, library = 1e9;
    bool same = true;
    for (int r = 0; r < 2 * o.repeats; ++r) {
        auto t0 = Clock::now();
        const auto a = JsonTree::parseWithOwnReader(json);
        own = std::min(own, seconds(t0));
        std::string error;
        t0 = Clock::now();
        const auto b = JsonTree::parseWithLibrary(json, error);
        library = std::min(library, seconds(t0));
        same = same && a && b;
    }
    out << fmt::format(
        "  own JSON reader: {:.2f} ms for the largest scene's {:.0f} KiB, the library's parser "
        "{:.2f} ms: gain {:.0f}% of the {:.1f} ms cold load{}; same answer: "
        "JsonTree.ReadsEveryTextAsTheLibraryDoes, "
        "JsonTree.ReadsEveryGeneratedSceneAsTheLibraryDoes\n",
        own * 1e3, double(json.size()) / 1024, library * 1e3,
        100 * (library - own) / (coldLoad - own + library), coldLoad * 1e3,
        same ? "" : " (a reader gave up)");
}

// Goes through builtChildren so that objects the load left unbuilt are not counted. An object with
// two built, childless children gives 3.
size_t builtObjects(const GameObject& o) {
    size_t n = 1;
    for (const auto& c : o.builtChildren()) n += builtObjects(*c);
    return n;
}

// On Linux ru_maxrss is in KiB. It is a high-water mark for the whole process, so everything run
// before the call counts too.
long peakMemoryKiB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// The largest scene of the build list: cold (after another scene, so its file is read and
// parsed again) and warm (loaded again over itself: the parsed document is reused). The number
// of problems; `largest` and `cold` for the reader's line.
int timeLargestScene(World& world, const BenchOptions& o, std::ostream& out, std::string& largest,
                     double& cold) {
    int problems = 0;
    SceneManager& scenes = SceneManager::of(world);
    std::uintmax_t largestSize = 0;
    for (int i = 0; i < scenes.sceneCount(); ++i) {
        std::error_code ec;
        auto size = std::filesystem::file_size(scenes.sceneFile(scenes.sceneName(i)), ec);
        if (!ec && size > largestSize) largestSize = size, largest = scenes.sceneName(i);
    }
    const std::string other =
        scenes.sceneName(0) == largest ? scenes.sceneName(1) : scenes.sceneName(0);
    cold = 1e9;
    double warm = 1e9;
    size_t objects = 0, built = 0;
    for (int r = 0; r < o.repeats && !largest.empty(); ++r) {
        if (!scenes.loadSceneNow(other)) break;
        auto t0 = Clock::now();
        bool ok = scenes.loadSceneNow(largest);
        cold = std::min(cold, seconds(t0));
        t0 = Clock::now();
        ok = scenes.loadSceneNow(largest) && ok;
        warm = std::min(warm, seconds(t0));
        // What the load built: the inside of inactive groups waits until it is used.
        built = 0;
        for (const auto& root : world.activeScene().roots()) built += builtObjects(*root);
        objects = 0;
        world.forEachObject([&](GameObject&) { ++objects; });
        if (!ok) {
            ++problems;
            break;
        }
    }
    if (largest.empty() || cold > 1e8) {
        out << "largest scene: none could be loaded\n";
        ++problems;
    } else {
        out << fmt::format(
            "largest scene {} ({:.0f} KiB): load {:.1f} ms cold, {:.1f} ms warm; the load builds "
            "{} of its {} objects, the rest when first used\n",
            largest, double(largestSize) / 1024, cold * 1e3, warm * 1e3, built, objects);
    }
    return problems;
}

}  // namespace

int runBench(World& world, const BenchOptions& options, std::ostream& out) {
    BenchOptions o = options;
    if (o.levels.empty())
        for (const AutoplayCatalog::Entry* e : AutoplayCatalog::global().entries())
            o.levels.push_back(
                {e->mode.mode, e->mode.scene, e->mode.levelKey, e->mode.levelCount, 0});
    int problems = 0;
    const bool drew = world.drawsPicture();
    world.setDrawsPicture(!o.shortcuts);
    for (const BenchLevel& l : o.levels) {
        AutoplayOptions a = autoplayOf(l, o);
        a.level = o.allLevels ? -1 : l.level;
        std::vector<AutoplayLevelResult> results;
        a.results = &results;
        std::ostringstream quiet;
        runAutoplay(world, a, quiet);
        double game = 0, wall = 0;
        int won = 0;
        for (auto& r : results) {
            game += r.gameSeconds;
            wall += r.wallSeconds;
            won += r.outcome == "won";
        }
        if (won != int(results.size()) || results.empty()) ++problems;
        out << fmt::format(
            "{} ({}): {} of {} levels won, {:.0f} game s in {:.3f} wall s: {:.0f}x real time\n",
            l.label, l.scene, won, results.size(), game, wall, wall > 0 ? game / wall : 0.0);

        const Frame f = timeFrame(world, l, o);
        if (!f.ok) {
            out << fmt::format("{} level {}: could not be timed\n", l.label, l.level + 1);
            ++problems;
            continue;
        }
        out << fmt::format(
            "{} level {} frame: {:.2f} us a physics step over the driver's {} steps; floor "
            "{:.2f} us with Bullet's rays, {:.2f} us with exact boxes ({} steps, the vehicle "
            "driven in {}; {} objects, {} wheel rays, {} sub-steps): {:.2f}x and {:.2f}x\n",
            l.label, l.level + 1, f.fullPerStep * 1e6, f.botSteps, f.bulletRays * 1e6,
            f.exactBoxes * 1e6, f.bareSteps, f.drivenSteps, f.bareObjects, f.bareWheels, f.substeps,
            f.fullPerStep / f.bulletRays, f.fullPerStep / f.exactBoxes);
    }
    out << "floor: plain Bullet with the same bodies, colliders, triggers, shapes, groups, "
           "gravity, step and sub-steps, the scenery asleep, stepped beside the game with the "
           "driven vehicle put where the game has it; one wheel ray each a step through the "
           "broadphase and a plain spring; no tyre friction, contact events, transforms or "
           "game\n";

    std::string largest;
    double cold = 0;
    problems += timeLargestScene(world, o, out, largest, cold);
    if (o.ledger) {
        problems += printLedger(world, o, out);
        if (!largest.empty())
            printReaderLine(SceneManager::of(world).sceneFile(largest), cold, o, out);
    }
    out << fmt::format("peak memory {:.1f} MiB\n", double(peakMemoryKiB()) / 1024);
    world.setDrawsPicture(drew);
    return problems == 0 ? 0 : 1;
}

}  // namespace hp
