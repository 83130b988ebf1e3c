/*
 * Turns a level's time and hits into stars and display text, and keeps the best of each in the
 * PlayerStore. Callers build a key from scene and level index, then pass it to the keep functions,
 * which write only on improvement and return the value that now stands. A stored 0 means no result
 * yet, for times and stars alike.
 */
#include "game/flow/level_result.hpp"

#include <fmt/format.h>

#include <algorithm>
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

// A cause without a row gives an empty text, as unknown does. The views point at string literals,
// so they stay valid.
std::string_view failReasonText(FailCause cause) {
    for (const ReasonRow& r : reasons)
        if (r.cause == cause) return r.text;
    return "";
}

// Keys count levels from 1: index 0 ends in _1. Widening first keeps the + 1 from overflowing.
std::string bestTimeKey(std::string_view scene, int32_t levelIndex) {
    return fmt::format("BestTime_{}_{}", scene, static_cast<int64_t>(levelIndex) + 1);
}

int32_t toHundredths(double seconds) {
    if (!(seconds > 0)) return 0;  // also NaN
    const double h = std::round(seconds * 100);
    // Converting a double beyond the int32_t range is undefined, so larger values stop at the
    // maximum.
    constexpr double top = std::numeric_limits<int32_t>::max();
    return h >= top ? std::numeric_limits<int32_t>::max() : static_cast<int32_t>(h);
}

// Lower is better: with 5000 stored, 4800 is written and returned, while 5200 returns 5000. Zero
// or less counts as no time and is never written.
int32_t keepBestTime(PlayerStore& store, std::string_view key, int32_t hundredths) {
    const int32_t stored = store.getInt(key, 0);
    if (hundredths <= 0) return stored > 0 ? stored : 0;
    if (stored > 0 && stored <= hundredths) return stored;
    store.setInt(key, hundredths);
    return hundredths;
}

// 7525 gives 01:15.25; minutes run on past 59.
std::string formatHundredths(int32_t hundredths) {
    if (hundredths < 0) hundredths = 0;
    const int32_t seconds = hundredths / 100;
    return fmt::format("{:02}:{:02}.{:02}", seconds / 60, seconds % 60, hundredths % 100);
}

// Both conditions must hold. Of 100 s allowed, 50 s without a hit earns 3 stars, 50 s with one hit
// 2, and 80 s 1. Without a time limit only the hits decide.
int32_t starsFor(double secondsTaken, double allowedSeconds, int32_t hits) {
    const double left =
        allowedSeconds > 0 ? std::clamp(1 - secondsTaken / allowedSeconds, 0.0, 1.0) : 1.0;
    if (left >= 0.5 && hits <= 0) return 3;
    if (left >= 0.25 && hits <= 1) return 2;
    return 1;
}

std::string starsKey(std::string_view scene, int32_t levelIndex) {
    return fmt::format("Stars_{}_{}", scene, static_cast<int64_t>(levelIndex) + 1);
}

// Clamps what was stored, so an out-of-range value cannot inflate modeStarTotal().
int32_t storedStars(const PlayerStore& store, std::string_view key) {
    const int32_t s = store.getInt(key, 0);
    return s < 1 ? 0 : std::min(s, maxStars);
}

int32_t keepStars(PlayerStore& store, std::string_view key, int32_t stars) {
    stars = std::clamp(stars, 0, maxStars);
    const int32_t stored = storedStars(store, key);
    if (stars <= stored) return stored;
    store.setInt(key, stars);
    return stars;
}

int32_t modeStarTotal(const PlayerStore& store, const ModeInfo& mode) {
    int32_t total = 0;
    for (int32_t i = 0; i < mode.levelCount; ++i)
        total += storedStars(store, starsKey(mode.scene, i));
    return total;
}

// starsFor() gives at least 1 star, so 0 here means no recorded win.
bool lastLevelWon(const PlayerStore& store, const ModeInfo& mode) {
    return storedStars(store, starsKey(mode.scene, mode.levelCount - 1)) > 0;
}

std::string starLine(int32_t stars) {
    std::string line;
    for (int32_t i = 0; i < maxStars; ++i) line += i < stars ? "\u2605" : "\u2606";
    return line;
}

}  // namespace hp::game
