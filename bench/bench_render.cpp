// The window's drawing at 1280×720, offscreen on software GL: a hand-built level-sized scene
// (~2,000 draws) and the generated parking levels with the most in them, at their first frame
// with the game's own settings for this GL. Figures: whole frames (glFinish included) and the
// CPU part outside the GL driver (the scene walk, culling, batching and instance data, and the
// UI draw lists).
//   SDL_VIDEODRIVER=offscreen bench/bench_render
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <sys/resource.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "engine/core/world.hpp"
#include "engine/media/renderer.hpp"
#include "engine/platform/application.hpp"
#include "engine/render/game_view.hpp"
#include "engine/render/gl.hpp"
#include "engine/render/scene_renderer.hpp"
#include "engine/render/window.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/store/store.hpp"
#include "game/foundation/modes.hpp"
#include "tests/render/demo_scene.hpp"

namespace hp {
namespace {

struct Fixture {
    std::unique_ptr<Window> window;
    std::unique_ptr<GameView> view;
    World world;

    explicit Fixture(int msaa) {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        WindowConfig c;
        c.hidden = true;
        c.vsync = false;
        window = Window::open(c);
        if (!window) return;
        view = std::make_unique<GameView>(*window, ViewConfig{{}, msaa});
        world.replaceActiveScene("Level", -1);
        demo::parkingLot(world, 10, 12);
        world.screen().setSize(1280, 720);
        world.frame(1.f / 60);
        for (int i = 0; i < 3; ++i) view->render(world);  // uploads and shader warm-up
        glFinish();
    }
};

void BM_Frame(benchmark::State& state) {
    Fixture f(static_cast<int>(state.range(0)));
    if (!f.view || !f.view->ready()) {
        state.SkipWithError("no OpenGL 3.3 context");
        return;
    }
    f.view->scene().shadowMapSize = static_cast<int>(state.range(1));
    double cpu = 0;
    for (auto _ : state) {
        f.view->render(f.world);
        glFinish();
        cpu += f.view->scene().stats().prepareMs + f.view->lastUiMs();
    }
    const SceneStats& s = f.view->scene().stats();
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["cpu_ms"] = cpu / static_cast<double>(state.iterations());
    state.counters["renderers"] = s.renderers;
    state.counters["drawn"] = s.drawn;
    state.counters["batches"] = s.batches;
    state.counters["tris"] = static_cast<double>(s.triangles);
}
BENCHMARK(BM_Frame)
    ->Args({0, 2048})
    ->Args({0, 1024})
    ->Args({4, 2048})
    ->Args({0, 0})
    ->ArgNames({"msaa", "shadowmap"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// CPU seconds of every thread of the process, software GL's workers included: on a shared,
// busy machine a steadier measure of a frame's work than its wall time.
double processCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

int renderersUnder(const GameObject& o) {
    int n = o.getComponent<MeshRenderer>() ? 1 : 0;
    for (const auto& c : o.children()) n += renderersUnder(*c);
    return n;
}

// A generated level of a parking mode, started as the player starts it: the given level number,
// or with 0 the one whose group holds the most renderers.
struct LevelFixture {
    std::unique_ptr<Window> window;
    std::unique_ptr<GameView> view;
    World world;
    PlayerStore store = PlayerStore::memory();
    int level = -1;

    LevelFixture(game::Mode mode, int number) {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        WindowConfig c;
        c.hidden = true;
        c.vsync = false;
        window = Window::open(c);
        if (!window) return;
        view = std::make_unique<GameView>(*window, ViewConfig{{}, -1});
        const game::ModeInfo& info = game::modeInfo(mode);
        world.setStore(&store);
        world.screen().setSize(1280, 720);
        SceneManager& scenes = SceneManager::of(world);
        if (!scenes.setBuildList(std::string(HP_BUILT_SCENES) + "/scenes.json") ||
            !scenes.loadSceneNow(std::string(info.scene)))
            return;
        int most = -1;
        for (int i = 0; i < info.levelCount; ++i)
            if (const GameObject* g = world.find("/Levels/Level " + std::to_string(i + 1))) {
                const int n = renderersUnder(*g);
                if (number > 0 ? i + 1 == number : n > most) most = n, level = i;
            }
        store.setInt(std::string(info.selectedLevelKey), std::max(level, 0));
        scenes.loadSceneNow(std::string(info.scene));
        world.frame(1.f / 60);
        for (int i = 0; i < 3; ++i) view->render(world);
        glFinish();
    }
};

// Shadow map size 0 is shadows off; -1 keeps what the game picks for this GL. Car parking times
// its level 50, the last and fullest it plays.
void BM_ParkingLevel(benchmark::State& state) {
    LevelFixture f(static_cast<game::Mode>(state.range(0)), static_cast<int>(state.range(2)));
    if (!f.view || !f.view->ready()) {
        state.SkipWithError("no OpenGL 3.3 context");
        return;
    }
    if (f.level < 0) {
        state.SkipWithError("no generated level scene");
        return;
    }
    if (state.range(1) >= 0) f.view->scene().shadowMapSize = static_cast<int>(state.range(1));
    double cpu = 0;
    const double all0 = processCpuSeconds();
    for (auto _ : state) {
        f.view->render(f.world);
        glFinish();
        cpu += f.view->scene().stats().prepareMs + f.view->lastUiMs();
    }
    const double frames = static_cast<double>(state.iterations());
    const SceneStats& s = f.view->scene().stats();
    state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    state.counters["cpu_ms"] = cpu / frames;
    state.counters["all_cpu_ms"] = (processCpuSeconds() - all0) * 1e3 / frames;
    state.counters["level"] = f.level + 1;
    state.counters["renderers"] = s.renderers;
    state.counters["drawn"] = s.drawn;
    state.counters["casters"] = s.shadowCasters;
    state.counters["lights"] = s.localLights;
    state.counters["batches"] = s.batches;
    state.counters["tris"] = static_cast<double>(s.triangles);
}
BENCHMARK(BM_ParkingLevel)
    ->Args({static_cast<int>(game::Mode::carParking), -1, 50})
    ->Args({static_cast<int>(game::Mode::carParking), 0, 50})
    ->Args({static_cast<int>(game::Mode::bikeParking), -1, 0})
    ->ArgNames({"mode", "shadowmap", "level"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The scene walk, culling, sorting and instance data alone.
void BM_PrepareScene(benchmark::State& state) {
    Fixture f(0);
    if (!f.view || !f.view->ready()) {
        state.SkipWithError("no OpenGL 3.3 context");
        return;
    }
    for (auto _ : state) f.view->scene().prepare(f.world, 1280, 720);
    state.counters["renderers"] = f.view->scene().stats().renderers;
}
BENCHMARK(BM_PrepareScene)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace hp

BENCHMARK_MAIN();
