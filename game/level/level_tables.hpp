#pragma once
// Which vehicle each transport level starts with, and the few levels that start differently.
// Plain constexpr data: the level setup controllers, the scene contracts and the scene
// generator all read these rows, so a level scene and the code that starts it cannot drift.
#include <array>
#include <cstdint>
#include <span>

namespace hp::game {

enum class VehicleKind : uint8_t { car, bike };

enum class LevelStartExtra : uint8_t {
    none,
    simulatorPreset,   // car transport 1: the package's simulator preset
    intro,             // car transport 5: everything waits for the 34-second fly-over
    carInsteadOfBike,  // bike transport 1: the motorbike controls and camera go off again
    noCarCamera,       // bike transport 15: the car camera is switched off first
};

struct LevelStart {
    int32_t vehicle;  // index into the controller's `vehicles` (and `endPositions`)
    VehicleKind kind;
    LevelStartExtra extra = LevelStartExtra::none;
};

inline constexpr int32_t transportLevelCount = 20;
inline constexpr int32_t parkingLevelCount = 50;
// Seconds of game time the car-transport level 5 intro holds the level back.
inline constexpr float introSeconds = 34;
inline constexpr int32_t introLevel = 5;

inline constexpr std::array<LevelStart, transportLevelCount> carTransportStarts{{
    {0, VehicleKind::car},  {2, VehicleKind::car, LevelStartExtra::simulatorPreset},
    {3, VehicleKind::car},  {5, VehicleKind::car},
    {6, VehicleKind::car},  {8, VehicleKind::car, LevelStartExtra::intro},
    {10, VehicleKind::car}, {11, VehicleKind::car},
    {12, VehicleKind::car}, {14, VehicleKind::car},
    {16, VehicleKind::car}, {17, VehicleKind::car},
    {19, VehicleKind::car}, {21, VehicleKind::car},
    {23, VehicleKind::car}, {24, VehicleKind::car},
    {26, VehicleKind::car}, {27, VehicleKind::car},
    {29, VehicleKind::car}, {30, VehicleKind::car},
}};

inline constexpr std::array<LevelStart, transportLevelCount> bikeTransportStarts{{
    {0, VehicleKind::bike},  {2, VehicleKind::car, LevelStartExtra::carInsteadOfBike},
    {3, VehicleKind::bike},  {5, VehicleKind::car},
    {6, VehicleKind::bike},  {8, VehicleKind::bike},
    {10, VehicleKind::bike}, {12, VehicleKind::car},
    {13, VehicleKind::bike}, {15, VehicleKind::bike},
    {17, VehicleKind::car},  {18, VehicleKind::bike},
    {20, VehicleKind::bike}, {22, VehicleKind::bike},
    {24, VehicleKind::car},  {25, VehicleKind::bike, LevelStartExtra::noCarCamera},
    {27, VehicleKind::car},  {28, VehicleKind::car},
    {30, VehicleKind::car},  {31, VehicleKind::car},
}};

// Vehicles the transport scenes must hold: the starts above and the hand-overs of the
// delivery sequence (car transport up to vehicle 30, bike transport up to 32).
inline constexpr int32_t carTransportVehicleCount = 31;
inline constexpr int32_t bikeTransportVehicleCount = 33;

// The row of a level, or null outside the table.
constexpr const LevelStart* startOf(std::span<const LevelStart> table, int64_t level) {
    if (level < 0 || level >= static_cast<int64_t>(table.size())) return nullptr;
    return &table[static_cast<size_t>(level)];
}

static_assert(carTransportStarts[6].vehicle == 10);
static_assert(bikeTransportStarts[15].vehicle == 25);

}  // namespace hp::game
