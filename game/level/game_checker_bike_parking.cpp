/*
 * Registers the bike-parking setup class, its marker-setup parent and its current instance with
 * reflection.
 */
#include "game/level/game_checker_bike_parking.hpp"

#include "engine/reflect/registry.hpp"

using hp::game::GameCheckerBikeParking;
using hp::game::MarkerLevelSetup;

HP_REGISTER(GameCheckerBikeParking)
    .inherits<MarkerLevelSetup>()
    .instance(&GameCheckerBikeParking::instance);
