#pragma once
// Car parking's level setup: vehicle 0 on the level's start marker, levels 0 to 49.
#include "game/level/level_setup.hpp"

namespace hp::game {

class GameCheckerParking final : public MarkerSetupFor<GameCheckerParking, Mode::carParking> {};

}  // namespace hp::game
