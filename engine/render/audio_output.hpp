#pragma once
// Sound through OpenAL Soft. Each frame the output mirrors what the engine says is playing
// (AudioMixer::sources(): each source's main voice and one-shots): a new voice id starts an AL
// source at the voice's position, volume, pitch, loop and pause follow the model, and voices
// the model dropped are stopped. Clips are synthesised on first use (see audio_synth.hpp), or
// read from WAV files for kind "file".
//
// No device (or ALSOFT_DRIVERS=null) is not an error the player sees: the game runs silent
// and the model keeps working.
#include <cstdint>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/object.hpp"

namespace hp {

class AudioClip;
class World;

class AudioOutput {
  public:
    // `device`: an OpenAL device name, or empty for the default one.
    explicit AudioOutput(std::vector<std::filesystem::path> assetDirs = {},
                         const std::string& device = {});
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    bool available() const { return context_ != nullptr; }
    // `running`: false while the world is not stepping (window in the background); everything
    // holds then and resumes where it was.
    void update(World& world, bool running = true);

    // Voices mirrored now, and how many of them the device is actually playing.
    int voices() const { return static_cast<int>(voices_.size()); }
    int playing() const;
    int errors() const { return errors_; }

  private:
    struct Voice {
        unsigned source = 0;
    };
    struct Buffer {
        Ref<AudioClip> clip;
        unsigned id = 0;
        float seconds = 0;
    };
    unsigned bufferFor(const AudioClip& clip, float& seconds);
    bool loadWav(const AudioClip& clip, std::vector<int16_t>& samples, int& rate);
    void check(const char* where);

    std::vector<std::filesystem::path> dirs_;
    void* device_ = nullptr;   // ALCdevice
    void* context_ = nullptr;  // ALCcontext
    std::unordered_map<uint64_t, Voice> voices_;
    std::unordered_map<uint64_t, Buffer> buffers_;  // by clip handle
    int errors_ = 0;
    bool warnedSources_ = false;
};

}  // namespace hp
