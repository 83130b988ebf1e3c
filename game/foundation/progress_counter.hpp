#pragma once
// Unlocked-level counters only grow: a win raises one by one, and a counter already at the
// largest stored value stays there instead of wrapping to a negative number.
#include <cstdint>
#include <limits>

namespace hp::game {

constexpr int32_t raisedCounter(int32_t value) {
    return value < std::numeric_limits<int32_t>::max() ? value + 1 : value;
}

}  // namespace hp::game
