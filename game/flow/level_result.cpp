/*
 * Turns a level's outcome into panel text and a lasting record. LevelUiController::keepResult
 * chains the steps: seconds become whole hundredths, which compete with the best stored under a
 * per-level key. No state is held here; the record lives in the store passed in.
 */
#include "game/flow/level_result.hpp"

#include <fmt/format.h>

#include <cmath>
#include <limits>

#include "engine/store/store.hpp"

namespace hp::game {

namespace {

struct ReasonRow {
    FailCause cause;
    std::string_view text;
};

constexpr ReasonRow reasons[] = {
    {FailCause::unknown, ""},
    {FailCause::timeUp, "OUT OF TIME"},
    {FailCause::hits, "TOO MANY HITS"},
    {FailCause::water, "YOU DROVE INTO THE WATER"},
    {FailCause::forbiddenArea, "YOU LEFT THE TRACK"},
    {FailCause::fellOff, "YOU FELL OFF"},
};

}  // namespace

std::string_view failReasonText(FailCause cause) {
    for (const ReasonRow& r : reasons)
        if (r.cause == cause) return r.text;
    return "";
}

std::string bestTimeKey(std::string_view scene, int32_t levelIndex) {
    // Widened to 64 bits so that adding 1 cannot overflow; index 0 of a scene gives the key ending
    // in _1.
    return fmt::format("BestTime_{}_{}", scene, static_cast<int64_t>(levelIndex) + 1);
}

int32_t toHundredths(double seconds) {
    if (!(seconds > 0)) return 0;  // also NaN
    const double h = std::round(seconds * 100);
    constexpr double top = std::numeric_limits<int32_t>::max();
    // The limit is tested before the cast, as casting an out-of-range double, infinity included,
    // is undefined.
    return h >= top ? std::numeric_limits<int32_t>::max() : static_cast<int32_t>(h);
}

int32_t keepBestTime(PlayerStore& store, std::string_view key, int32_t hundredths) {
    const int32_t stored = store.getInt(key, 0);
    if (hundredths <= 0) return stored > 0 ? stored : 0;
    // A tie keeps the stored time and skips the write.
    if (stored > 0 && stored <= hundredths) return stored;
    store.setInt(key, hundredths);
    return hundredths;
}

std::string formatHundredths(int32_t hundredths) {
    if (hundredths < 0) hundredths = 0;
    const int32_t seconds = hundredths / 100;
    // 8345 gives 83 seconds, remainder 45: 01:23.45.
    return fmt::format("{:02}:{:02}.{:02}", seconds / 60, seconds % 60, hundredths % 100);
}

}  // namespace hp::game
