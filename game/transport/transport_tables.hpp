#pragma once
// Who takes over after a delivery in the transport modes, and when a bike-transport level is
// complete. Plain constexpr rows by level index: the delivery sequence, the scene contracts and
// the scene generator read the same tables.
#include <array>
#include <cstdint>
#include <span>

#include "game/level/level_tables.hpp"

namespace hp::game {

// The few rows of the hand-over that do more than the common steps.
enum class HandOverExtra : uint8_t {
    none,
    firstOrder,        // row 0: its own order of steps (car: vehicle 0's controller off)
    parentFirstChild,  // the first child of the detector's parent comes on before the switch
    switchPlanks,      // car row 2: the level's second ramp plank replaces the first
    hidePartAndImage,  // bike rows 17, 19: vehicle k's child 5 off, the parking image hidden
};

// What the next vehicle is in bike transport; car transport always hands over to a car.
enum class NextKind : uint8_t { car, bike, neither };

struct HandOver {
    int32_t delivered;        // k: the vehicle just delivered
    int32_t next;             // n: the vehicle that takes over
    bool hidesPart7 = false;  // car transport: vehicle k's child 7 goes off
    NextKind kind = NextKind::car;
    bool policeOff = false;  // bike transport: vehicle k's police lights go off
    HandOverExtra extra = HandOverExtra::none;
};

using HX = HandOverExtra;

inline constexpr std::array<HandOver, transportLevelCount> carHandOvers{{
    {0, 1, true, NextKind::car, false, HX::firstOrder},
    {1, 2, false, NextKind::car, false, HX::parentFirstChild},
    {3, 4, true, NextKind::car, false, HX::switchPlanks},
    {4, 5, false},
    {6, 7, true},
    {8, 9, true},
    {10, 11, true},
    {10, 11, false},
    {12, 13, true},
    {14, 15, false},
    {15, 16, true},
    {17, 18, false},
    {19, 20, true},
    {21, 22, true},
    {22, 23, false},
    {24, 25, true},
    {25, 26, false},
    {27, 28, true},
    {28, 29, false},
    {29, 30, true},
}};

inline constexpr std::array<HandOver, transportLevelCount> bikeHandOvers{{
    {0, 1, false, NextKind::bike, true, HX::firstOrder},
    {1, 2, false, NextKind::car, false, HX::parentFirstChild},
    {3, 4, false, NextKind::bike, true},
    {4, 5, false, NextKind::neither},
    {6, 7, false, NextKind::bike, true},
    {8, 9, false, NextKind::bike},
    {10, 11, false, NextKind::bike},
    {11, 12, false, NextKind::car},
    {13, 14, false, NextKind::bike},
    {15, 16, false, NextKind::bike},
    {16, 17, false, NextKind::car},
    {18, 19, false, NextKind::bike},
    {20, 21, false, NextKind::bike},
    {22, 23, false, NextKind::bike},
    {23, 24, false, NextKind::car},
    {25, 26, false, NextKind::bike},
    {26, 27, false, NextKind::car, false, HX::parentFirstChild},
    {28, 29, false, NextKind::car, false, HX::hidePartAndImage},
    {29, 30, false, NextKind::car},
    {31, 32, false, NextKind::car, false, HX::hidePartAndImage},
}};

// Bike-transport levels delivered with one vehicle: complete at every delivery. The others
// need exactly two.
inline constexpr std::array<int32_t, 7> bikeOneVehicleLevels{1, 3, 7, 10, 14, 16, 18};

// The row of a level, or null outside the table.
constexpr const HandOver* handOverOf(std::span<const HandOver> table, int64_t level) {
    if (level < 0 || level >= static_cast<int64_t>(table.size())) return nullptr;
    return &table[static_cast<size_t>(level)];
}

// Whether the delivery that brought the counter to `count` completes the bike level.
constexpr bool bikeLevelComplete(int64_t level, int32_t count) {
    if (level < 0 || level >= transportLevelCount) return false;
    for (int32_t one : bikeOneVehicleLevels)
        if (level == one) return true;
    return count == 2;
}

// The vehicles the tables name must exist in the scenes.
constexpr int32_t highestVehicle(std::span<const HandOver> table) {
    int32_t most = 0;
    for (const HandOver& h : table) most = h.next > most ? h.next : most;
    return most;
}
static_assert(highestVehicle(carHandOvers) < carTransportVehicleCount);
static_assert(highestVehicle(bikeHandOvers) < bikeTransportVehicleCount);
static_assert(bikeLevelComplete(3, 1) && !bikeLevelComplete(0, 1) && !bikeLevelComplete(0, 3));
// The one-vehicle levels are those that start directly with their row's second vehicle.
static_assert([] {
    for (int32_t level = 0; level < transportLevelCount; ++level) {
        const bool startsWithNext = bikeTransportStarts[static_cast<size_t>(level)].vehicle ==
                                    bikeHandOvers[static_cast<size_t>(level)].next;
        if (startsWithNext != bikeLevelComplete(level, 1)) return false;
    }
    return true;
}());
static_assert(!bikeLevelComplete(20, 2));

}  // namespace hp::game
