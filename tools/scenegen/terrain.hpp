#pragma once
// Off-road ground: distances to a level's trail and the heightfield terrain around it.
#include <string>

#include "layout.hpp"

namespace scenegen {

// Ground distance from a point to the nearest segment of the path.
float distanceToPath(const Path& path, V3 p);
// True when no part of a ground rectangle comes closer than `clearance` to the path.
bool clearOfPath(const Path& path, V3 center, float heading, float width, float length,
                 float clearance);
// Height of the terrain at a ground point: flat along the trail, gentle hills away from it.
float terrainHeight(const Path& path, float trail, V3 p, int level);
// Scenery round a walled parking corridor `lane` wide: lamp posts along the walls, trees and
// buildings further out, and a dashed centre line on the lane (not in the last straight, where
// the bay is). Nothing stands within reach of any straight of the route.
void parkingScenery(Builder& b, const Path& path, float lane, int level);
// A solid block of flats `size` big standing on `at` (looks 0-2: its colour).
void building(Builder& b, V3 at, float heading, V3 size, int look);
// The scenery's materials, for the scene's assets.
void sceneryAssets(Json& assets);
// A drawn heightfield covering the level with a margin round it.
Obj terrainField(const std::string& id, const Path& path, float trail, int level,
                 const char* material);

}  // namespace scenegen
