#include "engine/scenario/bench_run.hpp"

#include <fmt/format.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <ostream>
#include <sstream>

#include "engine/core/world.hpp"
#include "engine/physics/bare_bullet.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/scenario/autoplay.hpp"
#include "engine/scenario/autoplay_rules.hpp"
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
    double fullPerStep = 0;  // s
    double barePerStep = 0;  // s
    size_t bareObjects = 0, bareWheels = 0;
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

// The level's frame per physics step (one step a frame), and plain Bullet's step of its world.
Frame timeFrame(World& world, const BenchLevel& l, const BenchOptions& o) {
    Frame f;
    const float step = world.time().fixedDeltaTime;
    AutoplayOptions a = autoplayOf(l, o);
    a.level = l.level;
    a.fps = 1 / step;
    a.timeFrames = true;
    double best = 1e9;
    // The player's car's motion, recorded on the first play, for the plain Bullet copy.
    std::vector<BodyMotion> path;
    for (int r = 0; r < o.repeats; ++r) {
        std::vector<AutoplayLevelResult> results;
        a.results = &results;
        a.afterFrame = nullptr;
        if (r == 0)
            a.afterFrame = [&path](World& w) {
                const CarController* car =
                    VehicleManager::instance.tryGet()
                        ? VehicleManager::instance->activePlayerVehicle.tryGet()
                        : nullptr;
                const Rigidbody* rb = car ? car->gameObject().getComponent<Rigidbody>() : nullptr;
                BodyMotion m;
                if (rb && BareBullet::motionOf(PhysicsWorld::of(w), *rb, m)) path.push_back(m);
            };
        std::ostringstream quiet;
        if (runAutoplay(world, a, quiet) != 0 || results.empty() || results[0].frames == 0)
            return f;
        best = std::min(best, results[0].frameWallSeconds / double(results[0].frames));
    }
    f.fullPerStep = best;

    // The same level just loaded, its car about to drive off.
    world.store().setInt(l.levelKey, l.level);
    if (!SceneManager::of(world).loadSceneNow(l.scene)) return f;
    world.frame(step);
    PhysicsWorld& physics = PhysicsWorld::of(world);
    const CarController* car = VehicleManager::instance.tryGet()
                                   ? VehicleManager::instance->activePlayerVehicle.tryGet()
                                   : nullptr;
    const Rigidbody* driven = car ? car->gameObject().getComponent<Rigidbody>() : nullptr;
    f.substeps = physics.lastSubsteps();
    best = 1e9;
    for (int r = 0; r < o.repeats; ++r) {
        BareBullet bare(physics, driven, path);
        f.bareObjects = bare.objectCount();
        f.bareWheels = bare.wheelCount();
        const int steps = std::max<int>(1, static_cast<int>(path.size()));
        const auto t0 = Clock::now();
        for (int i = 0; i < steps; ++i) bare.step(step, f.substeps);
        best = std::min(best, seconds(t0) / steps);
    }
    f.barePerStep = best;
    f.ok = true;
    return f;
}

size_t builtObjects(const GameObject& o) {
    size_t n = 1;
    for (const auto& c : o.builtChildren()) n += builtObjects(*c);
    return n;
}

long peakMemoryKiB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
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
    PhysicsWorld::of(world).gatherWheelCandidates = o.shortcuts;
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
            "{} level {} frame: {:.2f} us a physics step, plain Bullet {:.2f} us ({} objects, {} "
            "wheel rays, {} sub-steps): ratio {:.2f}\n",
            l.label, l.level + 1, f.fullPerStep * 1e6, f.barePerStep * 1e6, f.bareObjects,
            f.bareWheels, f.substeps, f.fullPerStep / f.barePerStep);
    }
    out << "plain Bullet: same bodies, colliders, triggers, shapes, groups, gravity, step and "
           "sub-steps, the car moved along the path it drove; wheel rays through the broadphase "
           "with exact boxes and a plain spring; no tyre friction, contact events, transforms "
           "or game\n";

    // The largest scene of the build list: cold (after another scene, so its file is read and
    // parsed again) and warm (loaded again over itself: the parsed document is reused).
    SceneManager& scenes = SceneManager::of(world);
    std::string largest;
    std::uintmax_t largestSize = 0;
    for (int i = 0; i < scenes.sceneCount(); ++i) {
        std::error_code ec;
        auto size = std::filesystem::file_size(scenes.sceneFile(scenes.sceneName(i)), ec);
        if (!ec && size > largestSize) largestSize = size, largest = scenes.sceneName(i);
    }
    const std::string other =
        scenes.sceneName(0) == largest ? scenes.sceneName(1) : scenes.sceneName(0);
    double cold = 1e9, warm = 1e9;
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
    out << fmt::format("peak memory {:.1f} MiB\n", double(peakMemoryKiB()) / 1024);
    world.setDrawsPicture(drew);
    PhysicsWorld::of(world).gatherWheelCandidates = true;
    return problems == 0 ? 0 : 1;
}

}  // namespace hp
