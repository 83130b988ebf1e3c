#pragma once
// What the failure and completion panels say: why a level failed, the time taken, the best
// time kept for each level ("BestTime_<scene>_<level number>", hundredths of a second) and the
// most stars won on it ("Stars_<scene>_<level number>", 1 to 3).
#include <cstdint>
#include <string>
#include <string_view>

#include "game/flow/level_ui_controller.hpp"
#include "game/foundation/modes.hpp"

namespace hp {
class PlayerStore;
}

namespace hp::game {

// The failure panel's line for a cause; empty for an unknown cause.
std::string_view failReasonText(FailCause cause);

// `levelIndex` is zero-based; the key names the level number the player sees.
std::string bestTimeKey(std::string_view scene, int32_t levelIndex);

// Whole hundredths, rounded; negative or absurd times clamp into 0 .. int32 max.
int32_t toHundredths(double seconds);

// Keeps `hundredths` under `key` when no valid best is stored or it beats the stored one;
// returns the best time now kept. A stored value of 0 or less (tampered) counts as none.
int32_t keepBestTime(PlayerStore& store, std::string_view key, int32_t hundredths);

// "01:23.45"; minutes grow past two digits for very long times.
std::string formatHundredths(int32_t hundredths);

// Stars for a won level: three with at least half of the level's time left and no hit, two
// with at least a quarter left and at most one hit, one otherwise. A level without a clock
// (`allowedSeconds` <= 0) counts as all its time left.
inline constexpr int32_t maxStars = 3;
int32_t starsFor(double secondsTaken, double allowedSeconds, int32_t hits);

std::string starsKey(std::string_view scene, int32_t levelIndex);
// The stars kept for a level; a tampered value reads as none (below 1) or as three (above).
int32_t storedStars(const PlayerStore& store, std::string_view key);
// Keeps `stars` when they beat the stored ones; returns the stars now kept.
int32_t keepStars(PlayerStore& store, std::string_view key, int32_t stars);
// Stars of every level of a mode, added up.
int32_t modeStarTotal(const PlayerStore& store, const ModeInfo& mode);
// Whether the mode's last level has been won (it holds stars).
bool lastLevelWon(const PlayerStore& store, const ModeInfo& mode);
// Filled and empty stars, e.g. "★★☆" for 2.
std::string starLine(int32_t stars);

}  // namespace hp::game
