#pragma once
// Off-road's level setup: vehicle 0 on the level's start marker, for any index the scene's
// arrays hold.
#include "game/level/level_setup.hpp"

namespace hp::game {

class GameChecker_Offroad final : public MarkerSetupFor<GameChecker_Offroad, Mode::offroad> {};

}  // namespace hp::game
