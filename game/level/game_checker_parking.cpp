/*
 * Registers the car-parking setup class with reflection, naming its marker-setup parent and
 * instance.
 */
#include "game/level/game_checker_parking.hpp"

#include "engine/reflect/registry.hpp"

using hp::game::GameCheckerParking;
using hp::game::MarkerLevelSetup;

HP_REGISTER(GameCheckerParking)
    .inherits<MarkerLevelSetup>()
    .instance(&GameCheckerParking::instance);
