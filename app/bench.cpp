#include "app/bench.hpp"

#include "engine/scenario/bench_run.hpp"
#include "game/foundation/modes.hpp"

namespace hp {
namespace {

// The modes the driver bot can play, one row each, with the level whose frame is timed.
struct BenchRow {
    game::Mode mode;
    const char* label;
    int level;
};
constexpr BenchRow kBenchRows[] = {
    {game::Mode::carParking, "car parking", 0},
    {game::Mode::offroad, "off-road", 0},
};

}  // namespace

int runBenchCommand(World& world, bool allLevels, bool shortcuts, std::ostream& out) {
    BenchOptions o;
    o.allLevels = allLevels;
    o.shortcuts = shortcuts;
    for (const BenchRow& row : kBenchRows) {
        const game::ModeInfo& m = game::modeInfo(row.mode);
        o.levels.push_back({row.label, std::string(m.scene), std::string(m.selectedLevelKey),
                            m.levelCount, row.level});
    }
    return runBench(world, o, out);
}

}  // namespace hp
