// Physics layer figures: resting piles, ray casts among many colliders, trigger traffic.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/core/world.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigidbody.hpp"

namespace {

using namespace hp;

// Seconds per frame, so 50 frames make one second of game time. Warm-up and timed frames share it.
constexpr float kStep = 0.02f;

// Adds a collider but no Rigidbody, which keeps the box static. The world owns the object, so the
// reference is valid only while it lives there.
GameObject& staticBox(World& w, Vec3 at, Vec3 size) {
    GameObject& o = w.createObject("Box");
    o.transform().setLocalPosition(at);
    o.addComponent<BoxCollider>().setSize(size);
    return o;
}

// 200 crates resting on the ground in a grid: a step with 200 resting contacts.
void BM_RestingCratesStep(benchmark::State& state) {
    World w;
    // One unit thick and centred at y -0.5, which puts the top of the ground at y 0.
    staticBox(w, Vec3(0, -0.5f, 0), Vec3(400, 1, 400));
    for (int i = 0; i < 200; ++i) {
        GameObject& o = w.createObject("Crate");
        // Twenty crates to a row, two units apart. The integer division must happen before the
        // cast: crate 57 has column 17 and row 2, so x is 14 and z is -6.
        o.transform().setLocalPosition(Vec3(float(i % 20) * 2 - 20, 0.5f, float(i / 20) * 2 - 10));
        o.addComponent<BoxCollider>();
        o.addComponent<Rigidbody>().setMaxAngularVelocity(50);
    }
    // One untimed second lets the crates settle, so the timed loop measures rest and not landing.
    for (int i = 0; i < 50; ++i) w.frame(kStep);
    for (auto _ : state) w.frame(kStep);
}
BENCHMARK(BM_RestingCratesStep)->Unit(benchmark::kMicrosecond);

// Rays across a level of 1000 static boxes.
void BM_Raycast(benchmark::State& state) {
    World w;
    // 40 columns by 25 rows, five units apart: x runs from -100 to 95, z from -60 to 60.
    for (int i = 0; i < 1000; ++i)
        staticBox(w, Vec3(float(i % 40) * 5 - 100, 1, float(i / 40) * 5 - 60), Vec3(1, 2, 1));
    PhysicsWorld& physics = PhysicsWorld::of(w);
    // No frame runs in this benchmark, so this call brings the new boxes into the physics world
    // before the first ray.
    physics.sync();
    int n = 0;
    RaycastHit hit;
    for (auto _ : state) {
        // Start points sweep x from -100 to 99 and repeat, so the rays do not all take one path.
        float x = float(n++ % 200) - 100;
        benchmark::DoNotOptimize(physics.raycast(Vec3(x, 1, -80), Vec3(0.05f, 0, 1), hit, 150));
    }
}
BENCHMARK(BM_Raycast);

// 100 balls crossing 100 trigger volumes back and forth: overlaps begin and end every step.
void BM_TriggerTrafficStep(benchmark::State& state) {
    World w;
    for (int i = 0; i < 100; ++i) {
        // Boxes two wide stand four apart, so each ball passes through its own trigger only.
        GameObject& t = staticBox(w, Vec3(float(i) * 4, 0, 0), Vec3(2, 2, 2));
        t.getComponent<BoxCollider>()->setIsTrigger(true);
        GameObject& b = w.createObject("Ball");
        b.transform().setLocalPosition(Vec3(float(i) * 4, 0, -3));
        b.addComponent<SphereCollider>().setRadius(0.3f);
        auto& rb = b.addComponent<Rigidbody>();
        rb.setUseGravity(false);
        rb.setVelocity(Vec3(0, 0, 6));
    }
    int frame = 0;
    for (auto _ : state) {
        // At speed 6, fifty frames carry a ball about six units, from z -3 to the far side of its
        // box. Turning it round then keeps it crossing, and the pause keeps the object walk out of
        // the figure.
        if (++frame % 50 == 0) {
            state.PauseTiming();
            w.forEachObject([](GameObject& o) {
                if (auto* rb = o.getComponent<Rigidbody>()) rb->setVelocity(-rb->velocity());
            });
            state.ResumeTiming();
        }
        w.frame(kStep);
    }
}
BENCHMARK(BM_TriggerTrafficStep)->Unit(benchmark::kMicrosecond);

}  // namespace

// Tearing down a level of N static colliders (a scene unload): linear, not an erase each.
void BM_TeardownColliders(benchmark::State& state) {
    // The unload uses up the level, so each pass builds a new one. Only replaceActiveScene is
    // timed.
    for (auto _ : state) {
        state.PauseTiming();
        auto w = std::make_unique<World>();
        for (int64_t i = 0; i < state.range(0); ++i)
            staticBox(*w, Vec3(float(i % 500) * 2, 0, float(i / 500) * 2), Vec3(1, 1, 1));
        PhysicsWorld::of(*w).sync();
        state.ResumeTiming();
        w->replaceActiveScene("Empty", -1);
        state.PauseTiming();
        w.reset();
        state.ResumeTiming();
    }
}
// The sizes differ tenfold, so a linear teardown should take roughly ten times as long for the
// second.
BENCHMARK(BM_TeardownColliders)
    ->Arg(30000)
    ->Arg(300000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// One step of a few moving crates among N static boxes that never move: the step should not
// grow with N (the scenery's transforms and bounds are not visited). The second argument 0
// steps with Bullet's own island manager, which walks every object.
void BM_StepAmongStatics(benchmark::State& state) {
    World w;
    PhysicsWorld::of(w).leanIslands = state.range(1) != 0;
    staticBox(w, Vec3(0, -0.5f, 0), Vec3(800, 1, 800));
    const int n = int(state.range(0));
    for (int i = 0; i < n; ++i)
        staticBox(w, Vec3(float(i % 128) * 5 - 320, 1, float(i / 128) * 5 - 320), Vec3(1, 2, 1));
    Rigidbody* pushed = nullptr;
    for (int i = 0; i < 4; ++i) {
        GameObject& o = w.createObject("Crate");
        o.transform().setLocalPosition(Vec3(float(i) * 3 + 1.5f, 3, 1.5f));
        o.addComponent<BoxCollider>();
        pushed = &o.addComponent<Rigidbody>();
    }
    for (int i = 0; i < 10; ++i) w.frame(kStep);
    int k = 0;
    for (auto _ : state) {
        // Keep one crate moving so that the step has work of its own.
        pushed->setVelocity(Vec3(k++ % 2 ? 1 : -1, 0, 0));
        w.frame(kStep);
    }
}
BENCHMARK(BM_StepAmongStatics)
    ->ArgsProduct({{1000, 4000, 16000}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
