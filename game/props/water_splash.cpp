/*
 * Plays the referenced spray effect whenever a collider tagged Player enters the trigger, and
 * ignores everything else that enters.
 */
#include "game/props/water_splash.hpp"

#include "engine/media/particles.hpp"
#include "engine/physics/collider.hpp"
#include "engine/reflect/registry.hpp"

namespace hp::game {

void WaterSplash::onTriggerEnter(Collider& other) {
    if (!other.compareTag("Player")) return;
    spray->Play();
}

}  // namespace hp::game

using hp::game::WaterSplash;

HP_REGISTER(WaterSplash).field("spray", &WaterSplash::spray);
