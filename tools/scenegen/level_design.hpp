#pragma once
// The level tables the scenes are generated from.
#include <array>

namespace scenegen {

struct ParkingLevel {
    const char* plan;
    float lane;  // corridor width, metres
    float bay;   // width of the goal bay
    int cones;   // slalom cones on the longest straight
    int parked;  // parked cars beside the bay: 0, 1 or 2
};

// What stands across the lane behind a car-parking level's start.
enum class Entrance { gate, doors, garage };
struct ParkingEntrance {
    int level;
    Entrance kind;
};

struct OffroadLevel {
    const char* plan;
    int hills;
    float slope;   // degrees
    float height;  // metres
    int forbidden;
    int rocks;
    int environment;  // 0 snow, 1 forest, 2 desert
};

struct TransportLevel {
    const char* plan;  // from the first vehicle's start to the truck's loading spot
    float road;
    bool water;
    int coins;
};

extern const std::array<ParkingLevel, 50> parkingLevels;
extern const std::array<ParkingEntrance, 9> parkingEntrances;
extern const std::array<OffroadLevel, 20> offroadLevels;
extern const std::array<TransportLevel, 20> transportLevels;

}  // namespace scenegen
