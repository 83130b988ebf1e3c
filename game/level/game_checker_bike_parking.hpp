#pragma once
// Bike parking's level setup: the motorbike (vehicle 0) on the level's start marker, levels 0
// to 49. The car camera object is switched on but keeps the target the scene gave it.
#include "game/level/level_setup.hpp"

namespace hp::game {

class GameCheckerBikeParking final
    : public MarkerSetupFor<GameCheckerBikeParking, Mode::bikeParking> {};

}  // namespace hp::game
