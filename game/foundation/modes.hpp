#pragma once
// The five game modes: number, level scene, level count and the two progress keys of each.
#include <array>
#include <cstdint>
#include <string_view>

#include "game/foundation/progress_keys.hpp"
#include "game/foundation/scene_names.hpp"

namespace hp::game {

// Values are the mode numbers stored under "Mode_Select".
enum class Mode : int32_t {
    carTransport = 1,
    bikeTransport = 2,
    carParking = 3,
    bikeParking = 4,
    offroad = 5,
};

struct ModeInfo {
    Mode mode;
    std::string_view scene;
    int32_t levelCount;
    std::string_view selectedLevelKey;
    std::string_view unlockedKey;

    constexpr int32_t number() const { return static_cast<int32_t>(mode); }
    constexpr bool holdsLevel(int64_t index) const { return index >= 0 && index < levelCount; }
};

inline constexpr std::array<ModeInfo, 5> modeTable{{
    {Mode::carTransport, scenes::G160_CarTransfer, 20, keys::SelectedLevelIndex,
     keys::UnlockedLevels},
    {Mode::bikeTransport, scenes::G160_BikeTransport, 20, keys::SelectedLevelIndexBike,
     keys::UnlockedLevelsBike},
    {Mode::carParking, scenes::G160_Parking, 50, keys::SelectedLevelIndexParking,
     keys::UnlockedLevelsParking},
    {Mode::bikeParking, scenes::G160_BikeParking, 50, keys::SelectedLevelIndexBikeParking,
     keys::UnlockedLevelsBikeParking},
    {Mode::offroad, scenes::Offroad_G160, 20, keys::SelectedLevelIndex_Offroad,
     keys::UnlockedLevels_Offroad},
}};

constexpr const ModeInfo& modeInfo(Mode m) {
    return modeTable[static_cast<size_t>(static_cast<int32_t>(m) - 1)];
}

// The mode of a stored mode number; null for 0 (none chosen yet) or a tampered value.
constexpr const ModeInfo* modeByNumber(int32_t number) {
    for (const ModeInfo& m : modeTable)
        if (m.number() == number) return &m;
    return nullptr;
}

// The mode whose levels a scene holds; null for the menus and unknown scenes.
constexpr const ModeInfo* modeOfScene(std::string_view scene) {
    for (const ModeInfo& m : modeTable)
        if (m.scene == scene) return &m;
    return nullptr;
}

static_assert(modeInfo(Mode::bikeParking).levelCount == 50);
static_assert(modeInfo(Mode::offroad).scene == scenes::Offroad_G160);

}  // namespace hp::game
