#pragma once
// What the failure and completion panels say: why a level failed, the time taken and the best
// time kept for each level ("BestTime_<scene>_<level number>", hundredths of a second).
#include <cstdint>
#include <string>
#include <string_view>

#include "game/flow/level_ui_controller.hpp"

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

}  // namespace hp::game
