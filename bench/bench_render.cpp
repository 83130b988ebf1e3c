// The window's drawing on a level-sized scene (~2,000 draws) at 1280×720, offscreen on software
// GL. Figures: whole frames (glFinish included) and the CPU part outside the GL driver (the
// scene walk, culling, batching and instance data, and the UI draw lists).
//   SDL_VIDEODRIVER=offscreen bench/bench_render
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <cstdlib>
#include <memory>

#include "engine/core/world.hpp"
#include "engine/platform/application.hpp"
#include "engine/render/game_view.hpp"
#include "engine/render/gl.hpp"
#include "engine/render/scene_renderer.hpp"
#include "engine/render/window.hpp"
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
