/*
 * Keeps a set of OpenAL sources in step with the voices the mixer's sources report. Each update
 * walks those voices, creates a source for an id it has not met, refreshes its settings, then
 * deletes the sources whose ids did not turn up. A clip's samples are loaded or synthesised when
 * first needed and kept in a buffer cache that its later voices share. A null context means there
 * is no device: voices are then still tracked, but nothing is sent to OpenAL.
 */
#include "engine/render/audio_output.hpp"
#include "engine/core/file_read.hpp"

#include <AL/al.h>
#include <AL/alc.h>
#include <SDL.h>

#include <algorithm>
#include <unordered_set>

#include "engine/core/log.hpp"
#include "engine/core/world.hpp"
#include "engine/media/audio.hpp"
#include "engine/render/audio_synth.hpp"

namespace hp {
namespace {

constexpr int kRate = 44100;

uint64_t clipKey(const AudioClip& c) {
    // Generation 2 with index 5 gives 0x200000005, so a clip that reuses an index under a new
    // generation gets its own buffer and not the old clip's sound.
    return (static_cast<uint64_t>(c.handleGeneration()) << 32) | c.handleIndex();
}

}  // namespace

AudioOutput::AudioOutput(std::vector<std::filesystem::path> assetDirs, const std::string& device)
    : dirs_(std::move(assetDirs)) {
    ALCdevice* dev = alcOpenDevice(device.empty() ? nullptr : device.c_str());
    if (!dev) {
        log::warn("audio: no output device{}; the game runs silent",
                  device.empty() ? "" : " '" + device + "'");
        return;
    }
    ALCcontext* ctx = alcCreateContext(dev, nullptr);
    if (!ctx || !alcMakeContextCurrent(ctx)) {
        log::warn("audio: the output device does not start; the game runs silent");
        if (ctx) alcDestroyContext(ctx);
        alcCloseDevice(dev);
        return;
    }
    // Set only once both device and context work, so a non-null context_ is the one test the other
    // methods need before they call OpenAL.
    device_ = dev;
    context_ = ctx;
    const ALCchar* name = alcGetString(dev, ALC_DEVICE_SPECIFIER);
    log::info("audio: {}", name ? name : "OpenAL device");
}

AudioOutput::~AudioOutput() {
    if (!context_) return;
    // Sources go before buffers, because OpenAL refuses to delete a buffer that a source still
    // uses. The context must stop being current before it is destroyed, and the device closes
    // last.
    for (auto& [id, v] : voices_) {
        alSourceStop(v.source);
        alDeleteSources(1, &v.source);
    }
    for (auto& [k, b] : buffers_)
        if (b.id) alDeleteBuffers(1, &b.id);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(static_cast<ALCcontext*>(context_));
    alcCloseDevice(static_cast<ALCdevice*>(device_));
}

void AudioOutput::check(const char* where) {
    if (!context_) return;
    // Reading the error also clears it. Five errors at most are logged, so a failure that repeats
    // every frame does not flood the log, but errors_ goes on counting.
    ALenum e = alGetError();
    if (e == AL_NO_ERROR) return;
    if (errors_++ < 5)
        log::error("audio: OpenAL error 0x{:x} in {}", static_cast<unsigned>(e), where);
}

// Fills samples with 16-bit mono at kRate, whatever format the WAV has. On false, bufferFor
// synthesises a sound instead.
bool AudioOutput::loadWav(const AudioClip& clip, std::vector<int16_t>& samples, int& rate) {
    std::filesystem::path path;
    std::error_code ec;
    if (const std::string why = assetNameProblem(clip.file); !why.empty()) {
        log::error("audio: {}: sound file '{}' refused: {}", clip.describe(), clip.file, why);
        return false;
    }
    // The first directory that holds the file wins, so the order of dirs_ matters. With ec, a
    // failing lookup counts as not found and does not throw.
    for (const auto& d : dirs_)
        if (std::filesystem::exists(d / clip.file, ec)) {
            path = d / clip.file;
            break;
        }
    if (path.empty()) {
        log::error("audio: {}: sound file '{}' not found", clip.describe(), clip.file);
        return false;
    }
    // A regular file of a sound's size only, read without blocking on a FIFO or a device.
    const FileRead read = readRegularFile(path, fileLimit::sound);
    if (!read.ok()) {
        log::error("audio: cannot read {}: {}", path.string(), read.error);
        return false;
    }
    SDL_AudioSpec wav;
    Uint8* data = nullptr;
    Uint32 len = 0;
    // The stream only borrows the bytes, so `read` has to outlive the load. The 1 passed to the
    // loader makes SDL close the stream, on failure too.
    SDL_RWops* wavBytes =
        SDL_RWFromConstMem(read.bytes.data(), static_cast<int>(read.bytes.size()));
    if (!wavBytes || !SDL_LoadWAV_RW(wavBytes, 1, &wav, &data, &len)) {
        log::error("audio: cannot read {}: {}", path.string(), SDL_GetError());
        return false;
    }
    SDL_AudioCVT cvt;
    // Negative is an error, 0 means the data already has the wanted format, 1 means it must be
    // converted.
    int built = SDL_BuildAudioCVT(&cvt, wav.format, wav.channels, wav.freq, AUDIO_S16SYS, 1, kRate);
    if (built < 0) {
        log::error("audio: cannot convert {}: {}", path.string(), SDL_GetError());
        SDL_FreeWAV(data);
        return false;
    }
    // SDL converts in place, so the buffer needs room for growth: 8-bit mono at 22050 Hz becomes
    // about four times as long, twice for the sample width and twice for the rate.
    std::vector<Uint8> buf(static_cast<size_t>(len) *
                           static_cast<size_t>(std::max(cvt.len_mult, 1)));
    std::copy_n(data, len, buf.data());
    SDL_FreeWAV(data);
    cvt.buf = buf.data();
    cvt.len = static_cast<int>(len);
    if (built > 0 && SDL_ConvertAudio(&cvt) != 0) {
        log::error("audio: cannot convert {}: {}", path.string(), SDL_GetError());
        return false;
    }
    // len_cvt is filled in by the conversion, so it counts only when one ran.
    size_t bytes = built > 0 ? static_cast<size_t>(cvt.len_cvt) : len;
    samples.resize(bytes / 2);
    std::copy_n(reinterpret_cast<const int16_t*>(buf.data()), samples.size(), samples.data());
    rate = kRate;
    return !samples.empty();
}

unsigned AudioOutput::bufferFor(const AudioClip& clip, float& seconds) {
    // An id of 0 marks an entry just created by this lookup. The fallback sound of a file that
    // failed to load is cached as well, so the file is not read again for each new voice.
    Buffer& b = buffers_[clipKey(clip)];
    if (!b.id) {
        std::vector<int16_t> samples;
        int rate = kRate;
        if (clip.kind != ClipKind::file || !loadWav(clip, samples, rate))
            samples = synthesise(synthStyle(clip.kind, clip.name(), clip.length()), clip.frequency,
                                 clip.length(), kRate);
        alGenBuffers(1, &b.id);
        alBufferData(b.id, AL_FORMAT_MONO16, samples.data(),
                     static_cast<ALsizei>(samples.size() * sizeof(int16_t)), rate);
        b.clip = Ref<AudioClip>(const_cast<AudioClip*>(&clip));
        // Measured from the samples, since a file's length need not match clip.length(): 22050
        // samples at 44100 Hz give 0.5 s.
        b.seconds = static_cast<float>(samples.size()) / static_cast<float>(rate);
        check("buffer upload");
    }
    seconds = b.seconds;
    return b.id;
}

void AudioOutput::update(World& world, bool running) {
    AudioMixer& mixer = AudioMixer::of(world);
    std::unordered_set<uint64_t> seen;
    const bool hold = !running || world.time().scale() <= 0;
    for (AudioSource* src : mixer.sources()) {
        const bool listenerHeld = mixer.paused() && !src->ignoreListenerPause;
        auto mirror = [&](const AudioVoice& v, bool main) {
            const AudioClip* clip = v.clip.tryGet();
            if (!clip) return;
            seen.insert(v.id);
            if (!context_) {
                // The id is recorded even without a device, so voices() still counts it.
                voices_.try_emplace(v.id);
                return;
            }
            auto [it, fresh] = voices_.try_emplace(v.id);
            Voice& voice = it->second;
            if (fresh) {
                alGenSources(1, &voice.source);
                if (alGetError() != AL_NO_ERROR) {
                    if (!warnedSources_) log::warn("audio: out of voices; some sounds are skipped");
                    warnedSources_ = true;
                    // With the entry gone, the id is fresh again next frame and gets another try;
                    // the warning is logged once.
                    voices_.erase(it);
                    return;
                }
                float seconds = 0;
                alSourcei(voice.source, AL_BUFFER, static_cast<ALint>(bufferFor(*clip, seconds)));
                alSourcei(voice.source, AL_LOOPING, main && src->loop ? AL_TRUE : AL_FALSE);
                alSourcei(voice.source, AL_SOURCE_RELATIVE, AL_TRUE);  // 2D: no position
                // An offset at or past the end is an error in OpenAL, so such a voice starts from
                // the beginning.
                if (v.time > 0 && v.time < seconds) alSourcef(voice.source, AL_SEC_OFFSET, v.time);
                alSourcePlay(voice.source);
            }
            // Repeated every frame because loop can change during play. One-shots never loop.
            alSourcei(voice.source, AL_LOOPING, main && src->loop ? AL_TRUE : AL_FALSE);
            alSourcef(voice.source, AL_GAIN, src->effectiveVolume() * v.volumeScale);
            float pitch = src->pitch();
            // OpenAL wants a pitch above zero. A pitch of 0.01 plays at 0.05, while 0 or less
            // pauses the voice below.
            alSourcef(voice.source, AL_PITCH, std::clamp(pitch, 0.05f, 3.f));
            bool paused = hold || listenerHeld || (main && src->isPaused()) || pitch <= 0;
            ALint state = 0;
            alGetSourcei(voice.source, AL_SOURCE_STATE, &state);
            // A source that ran to its end is neither playing nor paused, so it stays stopped and
            // is not restarted while the model still lists its voice.
            if (paused && state == AL_PLAYING) alSourcePause(voice.source);
            if (!paused && state == AL_PAUSED) alSourcePlay(voice.source);
        };
        if (const auto& v = src->voice()) mirror(*v, true);
        for (const AudioVoice& v : src->oneShots()) mirror(v, false);
    }
    // Has to come before the buffer sweep: a buffer can be deleted only when no source holds it.
    for (auto it = voices_.begin(); it != voices_.end();) {
        if (seen.count(it->first)) {
            ++it;
            continue;
        }
        if (context_) {
            alSourceStop(it->second.source);
            alDeleteSources(1, &it->second.source);
        }
        it = voices_.erase(it);
    }
    // Buffers of clips that went away with their scene, once no voice plays them.
    if (context_)
        for (auto it = buffers_.begin(); it != buffers_.end();) {
            if (!it->second.clip.alive()) {
                alDeleteBuffers(1, &it->second.id);
                it = buffers_.erase(it);
            } else {
                ++it;
            }
        }
    check("update");
}

// Asks OpenAL for each source's state, so paused and finished voices are left out, unlike in
// voices().
int AudioOutput::playing() const {
    if (!context_) return 0;
    int n = 0;
    for (const auto& [id, v] : voices_) {
        ALint state = 0;
        alGetSourcei(v.source, AL_SOURCE_STATE, &state);
        if (state == AL_PLAYING) ++n;
    }
    return n;
}

}  // namespace hp
