// Frame cost of the object model: 1,000 objects, 500 behaviours with an (empty) frame step.
#include <benchmark/benchmark.h>

#include "engine/core/world.hpp"

namespace {

class EmptyStep : public hp::Component {
  public:
    void update() override { benchmark::DoNotOptimize(this); }
};

class NoSteps : public hp::Component {};

void BM_FrameStep(benchmark::State& state) {
    hp::World world;
    const int objects = static_cast<int>(state.range(0));
    const int behaviours = static_cast<int>(state.range(1));
    hp::GameObject* parent = nullptr;
    for (int i = 0; i < objects; ++i) {
        // Shallow trees of ten, as level groups are.
        hp::GameObject& o = world.createObject("o" + std::to_string(i), i % 10 ? parent : nullptr);
        if (i % 10 == 0) parent = &o;
        if (i < behaviours)
            o.addComponent<EmptyStep>();
        else
            o.addComponent<NoSteps>();
    }
    world.frame(1 / 60.f);
    for (auto _ : state) world.frame(1 / 60.f);
    state.counters["objects"] = objects;
    state.counters["behaviours"] = behaviours;
}
BENCHMARK(BM_FrameStep)->Args({1000, 500})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
