#pragma once
// Audio state: clips, sources and the listener's process-wide volume and pause. Nothing is
// heard here; the window front end reads AudioMixer::sources() and plays their voices.
//   "assets": {"horn": {"type": "AudioClip", "kind": "tone", "frequency": 392, "duration": 0.4}}
//   {"type": "AudioSource", "clip": "$horn", "volume": 0.8, "loop": false, "playOnAwake": false}
// Playback runs on scaled game time: a paused game (time scale 0) freezes every source.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/world.hpp"
#include "engine/reflect/value.hpp"

namespace hp {

class AudioSource;

// How the output makes the sound: synthesised, or decoded from a WAV file.
enum class ClipKind { tone, noise, chime, engine, file };

class AudioClip : public Asset {
  public:
    ClipKind kind = ClipKind::tone;
    float frequency = 440;  // Hz: the tone or chime pitch, the engine's idle note
    // Seconds. For a file clip the scene states it; the output may correct it once decoded.
    float duration = 1;
    std::string file;  // WAV path for kind "file", relative to the assets folder

    float length() const { return duration > 0 ? duration : 0.f; }
};

// One sound a source is playing.
struct AudioVoice {
    Ref<AudioClip> clip;
    float time = 0;  // seconds into the clip
    float volumeScale = 1;
    uint64_t id = 0;  // new for every start, so the output knows to restart its voice
};

// World-owned audio state: the listener's volume and pause, and the playing sources.
class AudioMixer : public System {
  public:
    explicit AudioMixer(World&) {}
    static AudioMixer& of(World& world) { return world.system<AudioMixer>(); }

    float volume() const { return volume_; }
    void setVolume(float v);  // clamped 0..1, NaN: 0
    // The player's volumes from the settings, each clamped 0..1: `master` on everything,
    // `music` on sources marked as music, `sound` on the rest. Apart from the listener volume,
    // which the game itself sets.
    void setPlayerVolumes(float master, float music, float sound);
    float playerGain(bool music) const { return master_ * (music ? music_ : sound_); }
    // Pausing the listener holds every source that does not ignore it.
    bool paused() const { return paused_ || held_; }
    void setPaused(bool p) { paused_ = p; }
    // A hold from over the game (a full-screen ad): paused until released, keeping whatever
    // the game set meanwhile.
    void setHeld(bool h) { held_ = h; }

    // Enabled sources, in the order they were enabled.
    std::vector<AudioSource*> sources() const;
    uint64_t nextVoiceId() { return ++lastVoiceId_; }

    void add(AudioSource& s);
    void remove(AudioSource& s);

  private:
    float volume_ = 1;
    float master_ = 1, music_ = 1, sound_ = 1;
    bool paused_ = false;
    bool held_ = false;
    uint64_t lastVoiceId_ = 0;
    std::vector<Ref<AudioSource>> sources_;
};

// The ears, usually on the camera. Volume and pause are the whole process's, kept in the
// world's AudioMixer.
class AudioListener final : public Component {
  public:
    static float volume(World& world) { return AudioMixer::of(world).volume(); }
    static void setVolume(World& world, float v) { AudioMixer::of(world).setVolume(v); }
    static bool pause(World& world) { return AudioMixer::of(world).paused(); }
    static void setPause(World& world, bool p) { AudioMixer::of(world).setPaused(p); }
};

class AudioSource final : public Component {
  public:
    Ref<AudioClip> clip;
    bool loop = false;
    bool mute = false;
    bool playOnAwake = true;  // starts whenever the source becomes enabled and active
    bool ignoreListenerPause = false;
    bool music = false;  // follows the player's music volume instead of the sound volume

    float volume() const { return volume_; }
    void setVolume(float v);  // clamped 0..1, NaN: 0
    // Playback speed; clamped to -3..3, NaN: 1. At or below 0 the clip does not advance.
    float pitch() const { return pitch_; }
    void setPitch(float p);

    // From the start of the clip. Logged and ignored without a clip or while disabled.
    void Play();
    void Stop();  // also ends one-shots
    void Pause();
    void UnPause();
    // Plays a clip on top of the main one, once, without changing `clip`.
    void PlayOneShot(Ref<AudioClip> oneShot, float volumeScale = 1);

    // True while the main clip or a one-shot is playing (not paused).
    bool isPlaying() const;
    bool isPaused() const { return voice_.has_value() && paused_; }
    // Position in the main clip, seconds.
    float time() const { return voice_ ? voice_->time : 0.f; }
    const std::optional<AudioVoice>& voice() const { return voice_; }
    const std::vector<AudioVoice>& oneShots() const { return oneShots_; }
    // What the output plays at: 0 when muted, else volume × listener volume × the player's
    // volume for its kind.
    float effectiveVolume() const;

    void onEnable() override;
    void onDisable() override;
    void update() override;

  private:
    bool canPlay(const char* what);
    // Out of line, so a silent source's step stays a test and a return.
    [[gnu::noinline]] void advanceVoices();
    // Out of line too: one-shots are rare, and the main voice's step stays lean without them.
    [[gnu::noinline]] void advanceOneShots(float step);
    AudioVoice voiceFor(Ref<AudioClip> c, float volumeScale);

    float volume_ = 1;
    float pitch_ = 1;
    bool paused_ = false;
    bool warned_ = false;  // one warning per source, not one per frame
    std::optional<AudioVoice> voice_;
    std::vector<AudioVoice> oneShots_;
    // The world's mixer and clock, set on enable (steps run only while enabled).
    AudioMixer* mixer_ = nullptr;
    const Time* clock_ = nullptr;
};

}  // namespace hp

HP_ENUM(hp::ClipKind, "tone", "noise", "chime", "engine", "file");
