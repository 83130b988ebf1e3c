#pragma once
// One car- or bike-parking level from its table row: the walled lane, its cones, deck and
// door, the way it ends (see Finish) and the route the driver bot follows.
#include <string>

#include "layout.hpp"
#include "level_design.hpp"

namespace scenegen {

// A level's start marker, 3 m into the route's first straight.
Obj startMarker(const std::string& id, const Path& path);

// Level group `i`; `estimate` gets the seconds a careful drive takes and `goal` the goal's id.
Obj parkingLevel(int i, const ParkingLevel& row, bool bike, float& estimate, std::string& goal);

}  // namespace scenegen
