// Scenario scripts: any bytes as a script, run against small test scenes. Lines that would
// only make the run long (many frames) are what a fuzzer should not spend its time on, so
// scripts asking for more than a few thousand frames in all are skipped; every other script
// must finish without crashing.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>

#include "engine/core/log.hpp"
#include "engine/core/world.hpp"
#include "engine/scenario/scenario.hpp"
#include "engine/scene/scene_manager.hpp"

#ifndef HP_FUZZ_TEST_SCENES
#error "HP_FUZZ_TEST_SCENES names the folder of test scenes"
#endif

namespace {

struct NullBuffer : std::streambuf {
    int overflow(int c) override { return c; }
};

// Read as the runner reads counts.
double number(const std::string& w) {
    char* end = nullptr;
    double v = std::strtod(w.c_str(), &end);
    return end == w.c_str() + w.size() && std::isfinite(v) ? v : 0;
}

// Frames the script would run at most; huge when it is not worth running.
double framesAsked(const std::string& script) {
    std::istringstream in(script);
    std::string line;
    double fps = 60, total = 0;
    while (std::getline(in, line)) {
        std::string error;
        auto w = hp::splitScenarioLine(line, error);
        if (w.size() < 2) continue;
        if (w[0] == "fps") fps = std::max(fps, number(w[1]));
        if (w[0] == "frames") total += std::fabs(number(w[1]));
        if (w[0] == "seconds") total += std::fabs(number(w[1])) * fps;
        if (w[0] == "load") total += 1;
    }
    return total;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        hp::log::setLevel(hp::LogLevel::off);
        return true;
    }();
    (void)quiet;
    std::string script(reinterpret_cast<const char*>(data), size);
    if (framesAsked(script) > 2000) return -1;  // not added to the corpus

    hp::World world;
    auto& scenes = hp::SceneManager::of(world);
    scenes.setBuildList(std::string(HP_FUZZ_TEST_SCENES) + "/data/scenes/scenes.json");
    scenes.addSearchDir(std::string(HP_FUZZ_TEST_SCENES) + "/scenes");
    NullBuffer nothing;
    std::ostream out(&nothing);
    hp::ScenarioRunner runner(world, out);
    (void)runner.runText(script, "fuzz.hps");
    return 0;
}
