#pragma once
// The level tables the scenes are generated from.
#include <array>

namespace scenegen {

// How a parking level ends: a bay straight ahead; a bay against the wall behind a parked car,
// entered tail first from beyond it; a gap between parked cars along the wall, backed into;
// a bay at an angle to the lane. A motorbike rides forwards into every one of them.
enum class Finish { ahead, reverse, parallel, angled };
// What stands on the way: nothing, a raised deck with a ramp up and one down, a sliding door
// that must open before the vehicle can pass, or a barrier arm lifting and lowering across the
// lane on its own (the motorbike's levels leave it out: its rider does not wait for it).
enum class Feature { none, deck, door, barrier };

struct ParkingLevel {
    const char* plan;
    float lane;  // corridor width, metres
    float bay;   // width of the goal bay (a parallel gap is three of these long)
    int cones;   // slalom cones on the longest straight
    int parked;  // parked cars beside a bay ahead: 0, 1 or 2
    Finish finish = Finish::ahead;
    Feature feature = Feature::none;
    float deck = 0;  // height of the deck, metres
    int deckOn = 0;  // the straight it stands on, from 0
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
    // Shallow water crossings and jumps, on straights that hold no hill.
    int splashes = 0;
    int jumps = 0;
};

struct TransportLevel {
    const char* plan;  // from the first vehicle's start to the truck's loading spot
    float road;
    bool water;
    int coins;
    // A straight split in two round a block of flats (-1: none): a short road `tight` metres
    // wide on the right of it and a full-width one looping further out on the left.
    int fork = -1;
    float tight = 0;
};

// How a mode's time limits grow. A level's estimate (seconds, from its layout) times `pace`
// is about the driver bot's time there, measured per mode; the level gets that over the share
// of its limit it should take, a share rising from `firstShare` at the first level to
// `lastShare` at the last. Levels sharing a limit (index modulo 10) take the longest.
struct TimeCurve {
    float pace;
    float firstShare, lastShare;
};

extern const TimeCurve parkingTime, bikeParkingTime, offroadTime, carTransportTime,
    bikeTransportTime;

extern const std::array<ParkingLevel, 50> parkingLevels;
extern const std::array<ParkingEntrance, 9> parkingEntrances;
extern const std::array<OffroadLevel, 20> offroadLevels;
extern const std::array<TransportLevel, 20> transportLevels;

}  // namespace scenegen
