#pragma once
// The roads of a transport level: the planned route, and where a row asks for it a straight
// split round a block into a short tight road and a longer full-width one.
#include <vector>

#include "layout.hpp"

namespace scenegen {

struct TransportRoads {
    std::vector<Path> pieces;  // every stretch of road drawn, for keeping things off it
    std::vector<V3> drive;     // the driver bot's points from the first corner to the last,
                               // by the short road where there is a choice
};

// Draws the road `road` wide along `path` with its kerbs; splits straight `fork` (if >= 0)
// round a block, the short road on the right (on the left for a mirrored plan). Throws when
// the split does not fit.
TransportRoads transportRoads(Builder& b, const Path& path, float road, int fork, float tight,
                              bool mirrored);

}  // namespace scenegen
