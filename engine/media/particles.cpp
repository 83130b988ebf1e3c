/*
 * Runs the play state and clock of a particle emitter. Enabling may start it, update() advances
 * the clock and ends a run that does not loop, and disabling resets it.
 */
#include "engine/media/particles.hpp"

#include "engine/core/world.hpp"
#include "engine/reflect/registry.hpp"

namespace hp {

HP_REGISTER(ParticleSystem)
    .field("playOnAwake", &ParticleSystem::playOnAwake)
    .field("loop", &ParticleSystem::loop)
    .field("duration", &ParticleSystem::duration)
    .field("emissionRate", &ParticleSystem::emissionRate)
    .field("color", &ParticleSystem::color)
    .field("startSize", &ParticleSystem::startSize)
    .field("startSpeed", &ParticleSystem::startSpeed)
    .field("startLifetime", &ParticleSystem::startLifetime)
    .field("rateOverSpeed", &ParticleSystem::rateOverSpeed)
    .op("Play", &ParticleSystem::Play)
    .op("Stop", &ParticleSystem::Stop)
    .op("Pause", &ParticleSystem::Pause);

void ParticleSystem::Play() {
    playing_ = true;
    // Play on a paused emitter restarts it at 0 instead of resuming.
    paused_ = false;
    time_ = 0;
}

void ParticleSystem::Stop() {
    playing_ = false;
    paused_ = false;
    time_ = 0;
}

void ParticleSystem::Pause() {
    if (playing_) paused_ = true;
}

void ParticleSystem::onEnable() {
    if (playOnAwake) Play();
}

void ParticleSystem::onDisable() {
    Stop();
}

void ParticleSystem::update() {
    if (!isPlaying()) return;
    time_ += world().time().deltaTime;
    // With duration 2 and steps of 0.5 the fourth update stops it. The negated test also ends a
    // NaN duration.
    if (!loop && !(time_ < duration)) Stop();
}

}  // namespace hp
