/*
 * Steps the voices of sound sources through their clips and keeps the mixer state they share.
 * Enabling a source registers it with its world's mixer, and from then on each update moves its
 * voices by frame time times pitch and drops those that have run out. Volumes and pauses are read
 * from the mixer when needed, so a change there reaches sources already playing.
 */
#include "engine/media/audio.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"
#include "engine/reflect/registry.hpp"

namespace hp {

HP_REGISTER(AudioClip)
    .field("kind", &AudioClip::kind)
    .field("frequency", &AudioClip::frequency)
    .field("duration", &AudioClip::duration)
    .fileName("file", &AudioClip::file);
HP_REGISTER(AudioListener);
HP_REGISTER(AudioSource)
    .field("clip", &AudioSource::clip)
    .property("volume", &AudioSource::volume, &AudioSource::setVolume)
    .property("pitch", &AudioSource::pitch, &AudioSource::setPitch)
    .field("loop", &AudioSource::loop)
    .field("mute", &AudioSource::mute)
    .field("playOnAwake", &AudioSource::playOnAwake)
    .field("ignoreListenerPause", &AudioSource::ignoreListenerPause)
    .field("music", &AudioSource::music)
    .op("Play", &AudioSource::Play)
    .op("Stop", &AudioSource::Stop)
    .op("Pause", &AudioSource::Pause)
    .op("UnPause", &AudioSource::UnPause);

namespace {

constexpr float kEndEpsilon = 1e-5f;  // float sums of frame times fall just short of the end

float clampVolume(float v) {
    return std::isnan(v) ? 0.f : clamp01(v);
}

// Advances a voice; false when a non-looping one has reached the end of its clip.
[[gnu::always_inline]] inline bool advance(AudioVoice& v, float seconds, bool loop) {
    // A voice whose clip has been destroyed ends here, even on a looping source.
    const AudioClip* c = v.clip.tryGet();
    if (!c) return false;
    float len = c->length();
    v.time += seconds;
    // With a 0.4 s clip, a time of 0.399995 already counts as the end, because adding the epsilon
    // passes 0.4.
    if (v.time + kEndEpsilon < len) return true;
    if (!loop) return false;
    // Wrapping keeps the overshoot, so 0.45 s into a 0.4 s loop goes on at 0.05. A zero-length
    // loop stays at 0 and keeps playing.
    v.time = len > 0 ? repeat(v.time, len) : 0.f;
    return true;
}

}  // namespace

// --- AudioMixer ---

void AudioMixer::setVolume(float v) {
    volume_ = clampVolume(v);
}

void AudioMixer::setPlayerVolumes(float master, float music, float sound) {
    master_ = clampVolume(master);
    music_ = clampVolume(music);
    sound_ = clampVolume(sound);
}

std::vector<AudioSource*> AudioMixer::sources() const {
    std::vector<AudioSource*> out;
    for (auto& r : sources_)
        if (AudioSource* s = r.tryGet()) out.push_back(s);
    return out;
}

void AudioMixer::add(AudioSource& s) {
    // Dead entries are swept on every add, and the search below keeps a source that is added twice
    // at its first place.
    std::erase_if(sources_, [](const Ref<AudioSource>& r) { return !r.alive(); });
    Ref<AudioSource> r(s);
    if (std::find(sources_.begin(), sources_.end(), r) == sources_.end()) sources_.push_back(r);
}

void AudioMixer::remove(AudioSource& s) {
    Ref<AudioSource> r(s);
    std::erase_if(sources_, [&](const Ref<AudioSource>& e) { return e == r || !e.alive(); });
}

// --- AudioSource ---

void AudioSource::setVolume(float v) {
    volume_ = clampVolume(v);
}

void AudioSource::setPitch(float p) {
    // NaN needs its own test: std::clamp would hand it back unchanged, since both of its
    // comparisons are false.
    pitch_ = std::isnan(p) ? 1.f : std::clamp(p, -3.f, 3.f);
}

bool AudioSource::canPlay(const char* what) {
    const char* problem = nullptr;
    if (!isActiveAndEnabled() || !gameObject().isLive()) problem = "the source is disabled";
    // Only Play needs the source's own clip; PlayOneShot brings one and checks it itself.
    if (!problem && !clip.alive() && std::string_view(what) == "Play") problem = "it has no clip";
    if (!problem) return true;
    log::write(warned_ ? LogLevel::debug : LogLevel::warn,
               fmt::format("{}: AudioSource.{} ignored: {}", gameObject().path(), what, problem));
    warned_ = true;
    return false;
}

AudioVoice AudioSource::voiceFor(Ref<AudioClip> c, float volumeScale) {
    return AudioVoice{c, 0, volumeScale, AudioMixer::of(world()).nextVoiceId()};
}

void AudioSource::Play() {
    if (!canPlay("Play")) return;
    // Replaces any running voice, so a second Play restarts at 0 under a new id. The voice holds
    // its own clip reference, and changing `clip` later does not affect it.
    voice_ = voiceFor(clip, 1);
    paused_ = false;
}

void AudioSource::Stop() {
    voice_.reset();
    oneShots_.clear();
    paused_ = false;
}

void AudioSource::Pause() {
    // Without a main voice there is nothing to pause. One-shots ignore this flag and run on.
    if (voice_) paused_ = true;
}

void AudioSource::UnPause() {
    paused_ = false;
}

void AudioSource::PlayOneShot(Ref<AudioClip> oneShot, float volumeScale) {
    if (!canPlay("PlayOneShot")) return;
    if (!oneShot.alive()) {
        log::warn("{}: AudioSource.PlayOneShot without a clip", gameObject().path());
        return;
    }
    oneShots_.push_back(voiceFor(oneShot, clampVolume(volumeScale)));
}

bool AudioSource::isPlaying() const {
    return (voice_ && !paused_) || !oneShots_.empty();
}

float AudioSource::effectiveVolume() const {
    if (mute) return 0;
    const AudioMixer& mixer = AudioMixer::of(world());
    // For example, 0.5 × 0.8 × a player gain of 0.5 gives 0.2. A voice's own volumeScale is not
    // included.
    return volume_ * mixer.volume() * mixer.playerGain(music);
}

void AudioSource::onEnable() {
    // advanceVoices uses both pointers unchecked, so they are set before anything can start a
    // voice.
    mixer_ = &AudioMixer::of(world());
    clock_ = &world().time();
    mixer_->add(*this);
    if (playOnAwake && clip.alive()) Play();
}

void AudioSource::onDisable() {
    Stop();
    AudioMixer::of(world()).remove(*this);
}

void AudioSource::update() {
    // Most sources are silent most of the time: they return before any of the work.
    if (voice_ || !oneShots_.empty()) advanceVoices();
}

void AudioSource::advanceVoices() {
    if (mixer_->paused() && !ignoreListenerPause) return;
    // A negative pitch gives a step of 0, while pitch 2 over a 0.02 s frame moves 0.04 s.
    float step = clock_->deltaTime * std::max(0.f, pitch_);
    if (voice_ && !paused_ && !advance(*voice_, step, loop)) voice_.reset();
    if (!oneShots_.empty()) advanceOneShots(step);
}

void AudioSource::advanceOneShots(float step) {
    // Passes false for loop, so a one-shot ends after one run even on a looping source.
    std::erase_if(oneShots_, [&](AudioVoice& v) { return !advance(v, step, false); });
}

}  // namespace hp
