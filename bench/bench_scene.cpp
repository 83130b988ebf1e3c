// Scene loading: a generated 5,000-object scene file read, checked, built and activated (the
// whole loadSceneNow), and its parts alone: the parse a background load runs off the main
// thread, and the writer. Target: the whole load within 50 ms in a release build.
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/core/log.hpp"
#include "engine/core/world.hpp"
#include "engine/reflect/registry.hpp"
#include "engine/scene/json_tree.hpp"
#include "engine/scene/scene_document.hpp"
#include "engine/scene/scene_file.hpp"
#include "engine/scene/scene_manager.hpp"

namespace fs = std::filesystem;

namespace {

// The smallest asset the scene needs: one registered field, so that "$mat" references have
// something to resolve to.
class BenchMat : public hp::Asset {
  public:
    hp::Color color;
};

// A typical level-scene component: numbers, a vector, a text and references.
class BenchPart : public hp::Component {
  public:
    int32_t index = 0;
    float weight = 0;
    hp::Vec3 offset{0, 0, 0};
    std::string label;
    hp::Ref<hp::GameObject> parentObject;
    hp::Ref<BenchMat> material;
    // Gives activation a small piece of work per component. The counter is not registered as a
    // field, so it is not part of the scene text.
    void awake() override { ++awakes; }
    // Does nothing, but must exist and be registered as an op, because the onHit binding of each
    // group names it.
    void Hit() {}
    int awakes = 0;
};

// A controller-like component: lists of references and a button binding.
class BenchLink : public hp::Component {
  public:
    std::vector<hp::Ref<hp::GameObject>> spots;
    std::vector<hp::Ref<BenchPart>> parts;
    // Filled from a target and an op name, the way a button's action is stored in a scene.
    hp::CallSpec onHit;
};

}  // namespace

HP_REGISTER(BenchMat).field("color", &BenchMat::color);
// The strings here are the keys that generateScene writes. Rename a field in one place and the
// other must follow, or the text no longer matches the class.
HP_REGISTER(BenchPart)
    .field("index", &BenchPart::index)
    .field("weight", &BenchPart::weight)
    .field("offset", &BenchPart::offset)
    .field("label", &BenchPart::label)
    .field("parentObject", &BenchPart::parentObject)
    .field("material", &BenchPart::material)
    .op("Hit", &BenchPart::Hit);
HP_REGISTER(BenchLink)
    .field("spots", &BenchLink::spots)
    .field("parts", &BenchLink::parts)
    .field("onHit", &BenchLink::onHit);

namespace {

constexpr int kRoots = 250, kChildren = 19;  // 250 × (1 + 19) = 5,000 objects

// Builds the scene text in memory: 20 materials, then each group with its children nested inside.
// Doubled braces are fmt's escape for a single one. The result is the same on every call, so runs
// can be compared.
std::string generateScene() {
    std::string s = R"({"name": "Bench5000", "assets": {)";
    // The red channel rises in steps of 0.05, so mat5 has 0.25 and no two materials are equal.
    for (int m = 0; m < 20; ++m)
        s += fmt::format(R"({}"mat{}": {{"type": "BenchMat", "color": [{}, 0.5, 0.25, 1]}})",
                         m ? ", " : "", m, m / 20.0);
    s += R"(}, "objects": [)";
    for (int r = 0; r < kRoots; ++r) {
        std::string rid = fmt::format("r{}", r);
        // Group 57 gets id r57, position [171, 0, 114], a rotation of 57 and mat17. Its
        // references, such as @r57c0, name children that appear later in the text, so they can be
        // resolved only after those have been read.
        s += fmt::format(
            R"({}{{"id": "{}", "name": "Group{}", "position": [{}, 0, {}], "rotation": [0, {}, 0],
              "components": [{{"type": "BenchPart", "index": {}, "weight": 1.5, "label": "group",
                               "material": "$mat{}"}},
                             {{"type": "BenchLink", "spots": ["@{}c0", "@{}c1", "@{}c2"],
                               "parts": ["@{}c0:BenchPart", "@{}c5:BenchPart"],
                               "onHit": {{"target": "@{}c3:BenchPart", "op": "Hit"}}}}],
              "children": [)",
            r ? ", " : "", rid, r, r * 3, r * 2, r % 360, r, r % 20, rid, rid, rid, rid, rid, rid);
        // Each child points back to its group through parentObject, so references run both up and
        // down the tree. Ids carry the group's id, as in r57c3, which keeps them unique across the
        // file.
        for (int c = 0; c < kChildren; ++c)
            s += fmt::format(
                R"({}{{"id": "{}c{}", "name": "Item{}", "tag": "Prop", "layer": 2,
                  "position": [{}, 0.5, {}], "scale": [1, 1, 1],
                  "components": [{{"type": "BenchPart", "index": {}, "weight": {},
                    "offset": [0, {}, 0], "label": "item", "parentObject": "@{}",
                    "material": "$mat{}"}}]}})",
                c ? ", " : "", rid, c, c, c * 0.5, c * 0.25, c, c * 0.1, c * 0.01, rid, c % 20);
        // Closes the children array and the group object. The line after the loop closes the
        // objects array and the document.
        s += "]}";
    }
    s += "]}";
    return s;
}

// A folder with the build list and the scene, removed at the end.
struct BenchDir {
    fs::path path;
    BenchDir() {
        // mkdtemp writes the chosen name over the six X's, so it needs a writable string of its
        // own and not a temporary.
        std::string tmpl = (fs::temp_directory_path() / "hp-bench-scene-XXXXXX").string();
        if (mkdtemp(tmpl.data())) path = tmpl;
        std::ofstream(path / "scenes.json") << R"({"scenes": ["Bench5000"]})";
        // The file name is the build list's scene name plus .scene.json. Each stream is a
        // temporary that closes at the end of its statement, so the text is on disk before a load
        // reads it.
        std::ofstream(path / "Bench5000.scene.json") << generateScene();
    }
    ~BenchDir() {
        // The error_code form keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

void BM_LoadScene5000(benchmark::State& state) {
    // Keeps info and debug lines from being written during the timed loads.
    hp::log::setLevel(hp::LogLevel::warn);
    BenchDir dir;
    std::unique_ptr<hp::World> world;
    for (auto _ : state) {
        state.PauseTiming();
        world.reset();  // tearing the last one down is not part of a load
        // Every pass loads into a fresh world, so no pass profits from objects or assets left by
        // the one before. Building the world and reading the build list stay outside the timing.
        world = std::make_unique<hp::World>();
        auto& scenes = hp::SceneManager::of(*world);
        scenes.setBuildList(dir.path / "scenes.json");
        state.ResumeTiming();
        if (!scenes.loadSceneNow("Bench5000")) {
            state.SkipWithError("load refused");
            break;
        }
    }
    size_t objects = 0;
    if (world) world->forEachObject([&](hp::GameObject&) { ++objects; });
    // Guards the figure: a load that reports success but leaves objects out would look fast. The
    // last world must hold 250 × 20 = 5,000.
    if (objects != kRoots * (1 + kChildren)) state.SkipWithError("wrong object count");
    state.counters["objects"] = static_cast<double>(objects);
    world.reset();
}
// Five repetitions are run, and only their summary figures, such as mean and median, are printed.
BENCHMARK(BM_LoadScene5000)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

void BM_ParseScene5000(benchmark::State& state) {
    const std::string text = generateScene();
    for (auto _ : state) {
        // No world is involved, only text to document. The document is destroyed at the end of
        // each pass, so freeing it is part of the time.
        hp::SceneDocument doc = hp::parseScene(text, "Bench5000.scene.json");
        if (!doc.problems.empty()) {
            state.SkipWithError(doc.problems[0].toString().c_str());
            break;
        }
        benchmark::DoNotOptimize(doc.objects.data());
    }
    // Lets the library print bytes per second, which makes texts of different sizes comparable.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseScene5000)->Unit(benchmark::kMillisecond);

void BM_WriteScene5000(benchmark::State& state) {
    hp::World world;
    // The world is filled once, before the loop, because writing the scene is all that is
    // measured.
    if (!hp::readSceneText(world, world.activeScene(), generateScene(), "Bench5000").ok) {
        state.SkipWithError("read failed");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(hp::writeScene(world.activeScene()));
}
BENCHMARK(BM_WriteScene5000)->Unit(benchmark::kMillisecond);

// The largest generated scene of the build: its text read once, then parsed as a cold load
// does, whole and the JSON alone (the scene reader's own and the library's).
const std::string& largestBuiltScene() {
    // A function-local static, so the folder is searched and the file read on first use only. The
    // benchmarks that share this text then time no disk access.
    static const std::string text = [] {
        fs::path best;
        std::uintmax_t bestSize = 0;
        std::error_code ec;
        // With ec, a missing folder gives an empty range and not an exception. The text then stays
        // empty, which callers report as a skipped benchmark.
        for (auto& e : fs::directory_iterator(HP_BUILT_SCENES, ec)) {
            if (!e.path().string().ends_with(".scene.json")) continue;
            // Size and path change together, so best always names the file that bestSize was taken
            // from.
            if (auto size = e.file_size(ec); !ec && size > bestSize)
                bestSize = size, best = e.path();
        }
        std::string out;
        if (!best.empty()) hp::readTextFile(best.string(), out);
        return out;
    }();
    return text;
}

void BM_ParseLargestBuiltScene(benchmark::State& state) {
    const std::string& text = largestBuiltScene();
    if (text.empty()) return state.SkipWithError("no generated scenes in " HP_BUILT_SCENES);
    for (auto _ : state) {
        hp::SceneDocument doc = hp::parseScene(text, "largest.scene.json");
        if (!doc.problems.empty()) {
            state.SkipWithError(doc.problems[0].toString().c_str());
            break;
        }
        benchmark::DoNotOptimize(doc.objects.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseLargestBuiltScene)->Unit(benchmark::kMillisecond);

// The parser is a template argument, so both variants run exactly the same loop. It must take the
// text and an error string and return an owning pointer that is null on failure.
template <auto Parse>
void BM_JsonLargestBuiltScene(benchmark::State& state) {
    const std::string& text = largestBuiltScene();
    if (text.empty()) return state.SkipWithError("no generated scenes in " HP_BUILT_SCENES);
    for (auto _ : state) {
        std::string error;
        auto tree = Parse(text, error);
        if (!tree) {
            state.SkipWithError(error.c_str());
            break;
        }
        benchmark::DoNotOptimize(tree.get());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
// The explicit names replace the template spelling, so the two results line up as own and library
// in the report.
BENCHMARK(BM_JsonLargestBuiltScene<&hp::JsonTree::parse>)
    ->Name("BM_JsonLargestBuiltScene/own")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonLargestBuiltScene<&hp::JsonTree::parseWithLibrary>)
    ->Name("BM_JsonLargestBuiltScene/library")
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
