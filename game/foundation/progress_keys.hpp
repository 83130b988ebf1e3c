#pragma once
// The keys the game keeps in the progress store. They are the saved games of every player
// who ever ran the game: never rename one.
#include <string_view>

namespace hp::game::keys {

// Selected level index of each mode, zero-based.
inline constexpr std::string_view SelectedLevelIndex = "SelectedLevelIndex";
inline constexpr std::string_view SelectedLevelIndexBike = "SelectedLevelIndexBike";
inline constexpr std::string_view SelectedLevelIndexParking = "SelectedLevelIndexParking";
inline constexpr std::string_view SelectedLevelIndexBikeParking = "SelectedLevelIndexBikeParking";
inline constexpr std::string_view SelectedLevelIndex_Offroad = "SelectedLevelIndex_Offroad";

// Unlocked-level counter of each mode.
inline constexpr std::string_view UnlockedLevels = "UnlockedLevels";
inline constexpr std::string_view UnlockedLevelsBike = "UnlockedLevelsBike";
inline constexpr std::string_view UnlockedLevelsParking = "UnlockedLevelsParking";
inline constexpr std::string_view UnlockedLevelsBikeParking = "UnlockedLevelsBikeParking";
inline constexpr std::string_view UnlockedLevels_Offroad = "UnlockedLevels_Offroad";

// Mode last chosen on the mode screen: 1..5, 0 when none was chosen yet.
inline constexpr std::string_view Mode_Select = "Mode_Select";
// Last highlighted mode button, 1..7.
inline constexpr std::string_view animatorpref = "animatorpref";
// Off-road environment: 1 snow, 2 forest, 3 desert.
inline constexpr std::string_view modeselect = "modeselect";
// 0: no advertising consent (yet, or withdrawn); anything else: consent given.
inline constexpr std::string_view ConsentAd = "ConsentAd";
// Text: the game identifier, prefix of the consent and splash picture names.
inline constexpr std::string_view GameId = "GameId";

inline constexpr std::string_view all[] = {
    SelectedLevelIndex,
    SelectedLevelIndexBike,
    SelectedLevelIndexParking,
    SelectedLevelIndexBikeParking,
    SelectedLevelIndex_Offroad,
    UnlockedLevels,
    UnlockedLevelsBike,
    UnlockedLevelsParking,
    UnlockedLevelsBikeParking,
    UnlockedLevels_Offroad,
    Mode_Select,
    animatorpref,
    modeselect,
    ConsentAd,
    GameId,
};

}  // namespace hp::game::keys
