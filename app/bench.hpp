#pragma once
// `haulpark bench`: the simulation figures for one level of each playable mode.
#include <iosfwd>

namespace hp {
class World;
int runBenchCommand(World& world, bool allLevels, bool shortcuts, std::ostream& out);
}  // namespace hp
