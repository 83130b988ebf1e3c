#pragma once
// Level maps: a level drawn from above, for designers and reviewers. Every drawn object of the
// playing level is laid down as its footprint in its material's colour, lowest first (so a
// wall stands over the lane it bounds, and higher things look lighter), with the route
// markers, the start and the goal, and the line the driver bot drove.
//
//   haulpark map --scene G160_Parking --level 12 level12.png
//   haulpark map --scene G160_Parking --all parking.png      (one tile per level)
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "engine/core/math.hpp"

namespace hp {

class World;

// One drawn object seen from above: a convex outline on the ground plane (x, z).
struct MapShape {
    std::vector<Vec2> outline;
    float top = 0;  // highest point, metres
    Color color{1, 1, 1, 1};
    bool solid = false;  // it has a collider that is not a trigger: drawn with an edge
};

struct LevelPlan {
    std::vector<MapShape> shapes;
    std::vector<Vec3> markers;  // the route's markers, every leg in order; the goal last
    std::vector<Vec3> track;    // where the bot drove
    bool won = false;
};

struct MapPicture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;  // rows top-down
};

// The footprints of every enabled renderer on an active object, lowest first.
std::vector<MapShape> mapShapes(World& world);

// The plan drawn at `pixelsPerMetre` (at most `maxSide` pixels wide or high), framing the
// markers and the track with some room around them. North (+z) is up.
MapPicture drawLevelMap(const LevelPlan& plan, float pixelsPerMetre, int maxSide);

// Tiles side by side, `columns` a row, each labelled with its number (from `firstNumber`).
MapPicture contactSheet(const std::vector<MapPicture>& tiles, int columns, int firstNumber);

bool writePng(const std::string& file, const MapPicture& picture);

struct LevelMapOptions {
    std::string scene;
    int level = 0;     // zero-based
    bool all = false;  // every level of the scene, as a contact sheet
    std::string file;
};

// Plays the level(s) with the driver bot, draws the map(s) and writes the PNG. Prints one line
// per level; 0 on success, 1 when the picture could not be written, 2 for a scene the bot
// cannot play.
int runLevelMap(World& world, const LevelMapOptions& options, std::ostream& out);

}  // namespace hp
