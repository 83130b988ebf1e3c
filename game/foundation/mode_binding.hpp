#pragma once
// Which classes make up each mode. A mode's goal trigger, hit counter, level setup, UI
// controller and countdown timer reach their partners only through this binding (their
// current instances), and the scene contracts check the class names it gives. Adding a mode
// is a row of modeTable, a specialisation here and the mode's own classes.
//
// A new per-mode family follows the goal triggers (game/level/goal_triggers.*):
//   template <class Self, Mode M> class ThingFor : public Thing { ... };   // header
//   class ParkingThing final : public ThingFor<ParkingThing, Mode::carParking> {};
// with ThingFor's members defined in the .cpp through currentUi<M>() / currentSetup<M>(), and
// one explicit instantiation per mode there, so headers need not see the partner classes.
#include <array>
#include <string_view>

#include "game/foundation/modes.hpp"

namespace hp::game {

class UIcONTROL160;
class UiCheckerBike;
class UICheckerParking;
class UICheckerBikeParking;
class UiChecker_Offroad;
class GameControl160;
class GameControlerBike;
class GameCheckerParking;
class GameCheckerBikeParking;
class GameChecker_Offroad;

// The class names a level scene must carry, as scenes name them.
struct ModeClassNames {
    Mode mode;
    std::string_view ui;     // in-level UI controller
    std::string_view setup;  // level setup controller
    std::string_view timer;  // countdown timer
};

template <Mode M>
struct ModeBinding;

template <>
struct ModeBinding<Mode::carTransport> {
    using Ui = UIcONTROL160;
    using Setup = GameControl160;
    static constexpr ModeClassNames names{Mode::carTransport, "UIcONTROL160", "GameControl160",
                                          "TimeController"};
};

template <>
struct ModeBinding<Mode::bikeTransport> {
    using Ui = UiCheckerBike;
    using Setup = GameControlerBike;
    static constexpr ModeClassNames names{Mode::bikeTransport, "UiCheckerBike", "GameControlerBike",
                                          "TimeCheckererBike"};
};

template <>
struct ModeBinding<Mode::carParking> {
    using Ui = UICheckerParking;
    using Setup = GameCheckerParking;
    static constexpr ModeClassNames names{Mode::carParking, "UICheckerParking",
                                          "GameCheckerParking", "TimeControllerParking"};
};

template <>
struct ModeBinding<Mode::bikeParking> {
    using Ui = UICheckerBikeParking;
    using Setup = GameCheckerBikeParking;
    static constexpr ModeClassNames names{Mode::bikeParking, "UICheckerBikeParking",
                                          "GameCheckerBikeParking", "TimeControllerBikeParking"};
};

template <>
struct ModeBinding<Mode::offroad> {
    using Ui = UiChecker_Offroad;
    using Setup = GameChecker_Offroad;
    static constexpr ModeClassNames names{Mode::offroad, "UiChecker_Offroad", "GameChecker_Offroad",
                                          "TimeHandler_Offroad"};
};

template <Mode M>
using UiOf = typename ModeBinding<M>::Ui;
template <Mode M>
using SetupOf = typename ModeBinding<M>::Setup;

// The mode's partners through their current instances; a dead one is a scene error. Used
// from .cpp files that see the complete classes.
template <Mode M>
auto& currentUi() {
    return *UiOf<M>::instance;
}
template <Mode M>
auto& currentSetup() {
    return *SetupOf<M>::instance;
}

// The row of mode M in a per-mode rule table (rows carry their `mode`). Evaluated at compile
// time: a mode without a row does not build.
template <Mode M, class Row, size_t N>
consteval const Row& modeRow(const Row (&rows)[N]) {
    for (const Row& r : rows)
        if (r.mode == M) return r;
    throw "the table has no row for this mode";
}

namespace detail {
template <size_t... I>
constexpr auto classNameTable(std::index_sequence<I...>) {
    return std::array<ModeClassNames, sizeof...(I)>{ModeBinding<modeTable[I].mode>::names...};
}
}  // namespace detail

// In the order of modeTable.
inline constexpr auto modeClassNames =
    detail::classNameTable(std::make_index_sequence<modeTable.size()>{});

constexpr const ModeClassNames& classNamesOf(Mode m) {
    return modeClassNames[static_cast<size_t>(static_cast<int32_t>(m) - 1)];
}

static_assert([] {
    for (size_t i = 0; i < modeTable.size(); ++i)
        if (modeClassNames[i].mode != modeTable[i].mode) return false;
    return true;
}());

}  // namespace hp::game
