/*
 * Registers the off-road setup class with reflection, naming its marker-setup parent and instance.
 */
#include "game/level/game_checker_offroad.hpp"

#include "engine/reflect/registry.hpp"

using hp::game::GameChecker_Offroad;
using hp::game::MarkerLevelSetup;

HP_REGISTER(GameChecker_Offroad)
    .inherits<MarkerLevelSetup>()
    .instance(&GameChecker_Offroad::instance);
