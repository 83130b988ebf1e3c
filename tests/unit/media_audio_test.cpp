// Audio state: playback length on scaled game time, loops, pauses, listener volume.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/core/world.hpp"
#include "engine/media/audio.hpp"
#include "engine/media/particles.hpp"
#include "engine/reflect/registry.hpp"

namespace hp {
namespace {

// Drives a World in fixed 50 ms frames and checks how an AudioSource advances, wraps, pauses and
// works out its effective volume. Each test gets a new World with one source on "Speaker" that has
// no clip yet; a test assigns a clip, calls Play, runs frames and reads the state back, so nothing
// waits on real time. Listener and player volumes are set per World and multiply into the volume
// of its sources. The last test checks the same kind of timing for particle systems.
struct AudioTest : ::testing::Test {
    World world;
    // Must stay below world: members are initialised in declaration order and this initialiser
    // uses it.
    AudioSource& source = world.createObject("Speaker").addComponent<AudioSource>();

    // The scene takes ownership of the clip, so the reference holds for as long as the scene keeps
    // the asset. Several clips may ask for the same name, as the length cases do with "c", so
    // tests keep the reference instead of looking it up.
    AudioClip& clip(const char* name, float duration) {
        auto c = std::make_unique<AudioClip>();
        c->setName(name);
        c->duration = duration;
        return static_cast<AudioClip&>(world.activeScene().addAsset(std::move(c)));
    }
    // Whole frames of 50 ms.
    void run(float seconds) {
        // Rounded, not truncated: a difference such as 1.0f - 0.95f may come out just under one
        // frame and would otherwise run none.
        for (int i = 0, n = static_cast<int>(std::lround(seconds / 0.05f)); i < n; ++i)
            world.frame(0.05f);
    }
};

// Both times count from Play in game seconds and lie one frame apart, which pins the end to a
// single frame: 0.3 s at pitch 0.5 lasts 0.6 s, so it still plays at 0.55.
struct LengthCase {
    float duration, pitch, playingAt, stoppedAt;
};

TEST_F(AudioTest, NonLoopingClipStopsAfterItsLengthOverPitch) {
    const std::vector<LengthCase> cases = {
        {1.0f, 1, 0.95f, 1.0f},
        {1.0f, 2, 0.45f, 0.5f},
        {0.3f, 0.5f, 0.55f, 0.6f},
        {0.0f, 1, 0.0f, 0.05f},  // an empty clip ends on the first frame
    };
    for (const LengthCase& c : cases) {
        source.clip = Ref<AudioClip>(clip("c", c.duration));
        source.setPitch(c.pitch);
        source.Play();
        run(c.playingAt);
        EXPECT_TRUE(source.isPlaying()) << c.duration << " s at pitch " << c.pitch;
        run(c.stoppedAt - c.playingAt);
        EXPECT_FALSE(source.isPlaying()) << c.duration << " s at pitch " << c.pitch;
    }
}

TEST_F(AudioTest, LoopingClipWrapsAndKeepsPlaying) {
    source.clip = Ref<AudioClip>(clip("engine", 0.5f));
    source.loop = true;
    source.Play();
    // 32 frames: three full passes of 0.5 s leave 0.1 s into the fourth.
    run(1.6f);
    EXPECT_TRUE(source.isPlaying());
    EXPECT_NEAR(source.time(), 0.1f, 1e-3);
}

TEST_F(AudioTest, TimeScaleZeroAndListenerPauseFreezePlayback) {
    source.clip = Ref<AudioClip>(clip("c", 1));
    source.Play();
    run(0.5f);
    world.time().timeScale = 0;
    // Far longer than the 0.5 s left of the clip, so playback on unscaled time would end here.
    run(3);
    EXPECT_TRUE(source.isPlaying());
    EXPECT_NEAR(source.time(), 0.5f, 1e-3);
    world.time().timeScale = 1;

    AudioListener::setPause(world, true);
    run(3);
    EXPECT_NEAR(source.time(), 0.5f, 1e-3);
    source.ignoreListenerPause = true;  // a menu click sound still plays
    // Five frames with the listener still paused take the position from 0.5 to 0.75.
    run(0.25f);
    EXPECT_NEAR(source.time(), 0.75f, 1e-3);
    AudioListener::setPause(world, false);
    run(0.3f);
    EXPECT_FALSE(source.isPlaying());
}

TEST_F(AudioTest, PauseHoldsPositionAndPlayRestarts) {
    source.clip = Ref<AudioClip>(clip("c", 1));
    source.Play();
    run(0.4f);
    source.Pause();
    EXPECT_FALSE(source.isPlaying());
    EXPECT_TRUE(source.isPaused());
    run(1);
    source.UnPause();
    run(0.2f);
    EXPECT_NEAR(source.time(), 0.6f, 1e-3);
    uint64_t first = source.voice()->id;
    source.Play();
    EXPECT_EQ(source.time(), 0.f);
    EXPECT_NE(source.voice()->id, first) << "a restart is a new voice for the output";
}

TEST_F(AudioTest, PlayOnAwakeStartsWhenEnabledAndDisablingStops) {
    GameObject& o = world.createObject("Horn");
    // Inactive before the source is added, so play on awake finds the clip already set when the
    // object is activated.
    o.setActive(false);
    auto& horn = o.addComponent<AudioSource>();
    horn.clip = Ref<AudioClip>(clip("horn", 2));
    EXPECT_FALSE(horn.isPlaying());
    o.setActive(true);
    EXPECT_TRUE(horn.isPlaying());
    auto sources = AudioMixer::of(world).sources();
    EXPECT_NE(std::find(sources.begin(), sources.end(), &horn), sources.end());
    o.setActive(false);
    EXPECT_FALSE(horn.isPlaying());
    sources = AudioMixer::of(world).sources();
    EXPECT_EQ(std::find(sources.begin(), sources.end(), &horn), sources.end());

    // Play on a disabled source, or without a clip, is logged and ignored.
    log::Capture capture;
    horn.Play();
    EXPECT_FALSE(horn.isPlaying());
    EXPECT_TRUE(capture.contains("/Horn: AudioSource.Play ignored"));
    source.Play();
    EXPECT_FALSE(source.isPlaying());
    EXPECT_TRUE(capture.contains("/Speaker: AudioSource.Play ignored: it has no clip"));
}

TEST_F(AudioTest, OneShotPlaysOnTopWithoutReplacingTheClip) {
    AudioClip& music = clip("music", 10);
    source.clip = Ref<AudioClip>(music);
    source.loop = true;
    source.Play();
    source.PlayOneShot(Ref<AudioClip>(clip("coin", 0.2f)), 0.5f);
    ASSERT_EQ(source.oneShots().size(), 1u);
    EXPECT_EQ(source.oneShots()[0].volumeScale, 0.5f);
    run(0.3f);
    EXPECT_TRUE(source.oneShots().empty());
    EXPECT_EQ(source.clip.tryGet(), &music);
    source.Stop();
    source.PlayOneShot(Ref<AudioClip>(clip("coin2", 0.2f)));
    EXPECT_TRUE(source.isPlaying()) << "a one-shot alone counts as playing";
}

TEST_F(AudioTest, VolumesAreClampedAndMuteSilences) {
    const FieldInfo* volume = Registry::global().find("AudioSource")->field("volume");
    // An empty result means no error: 1.5 is clamped to 1, not refused.
    EXPECT_TRUE(volume->set(source, Value(1.5f)).empty());
    EXPECT_EQ(source.volume(), 1.f);
    source.setVolume(-1);
    EXPECT_EQ(source.volume(), 0.f);
    source.setVolume(NAN);
    EXPECT_EQ(source.volume(), 0.f);
    source.setVolume(0.8f);
    AudioListener::setVolume(world, 0.5f);
    EXPECT_FLOAT_EQ(source.effectiveVolume(), 0.4f);
    AudioListener::setVolume(world, 7);
    EXPECT_EQ(AudioListener::volume(world), 1.f);
    source.mute = true;
    EXPECT_EQ(source.effectiveVolume(), 0.f);
    source.setPitch(NAN);
    EXPECT_EQ(source.pitch(), 1.f);
    source.setPitch(10);
    EXPECT_EQ(source.pitch(), 3.f);
}

TEST_F(AudioTest, PlayerVolumesScaleMusicAndSoundApart) {
    AudioSource& music = world.createObject("Tune").addComponent<AudioSource>();
    music.music = true;
    source.setVolume(0.8f);
    music.setVolume(0.5f);
    AudioListener::setVolume(world, 0.5f);
    // The first factor scales both sources, the second only the music and the third only the other
    // source: 0.8 * 0.5 * 0.5 * 0.9 = 0.18 against 0.5 * 0.5 * 0.5 * 0.2 = 0.025.
    AudioMixer::of(world).setPlayerVolumes(0.5f, 0.2f, 0.9f);
    EXPECT_FLOAT_EQ(source.effectiveVolume(), 0.8f * 0.5f * 0.5f * 0.9f);
    EXPECT_FLOAT_EQ(music.effectiveVolume(), 0.5f * 0.5f * 0.5f * 0.2f);
    // Out of range or NaN from a hand-edited file: clamped, silent rather than loud.
    AudioMixer::of(world).setPlayerVolumes(NAN, 3, -1);
    EXPECT_EQ(music.effectiveVolume(), 0.f);
    AudioMixer::of(world).setPlayerVolumes(1, 3, -1);
    // The music factor 3 counts as 1, leaving 0.5 of the source times 0.5 of the listener; the -1
    // for sounds counts as 0.
    EXPECT_FLOAT_EQ(music.effectiveVolume(), 0.25f);
    EXPECT_EQ(source.effectiveVolume(), 0.f);
}

TEST_F(AudioTest, ParticlesStopAfterTheirDurationUnlessLooping) {
    auto& burst = world.createObject("Burst").addComponent<ParticleSystem>();
    auto& smoke = world.createObject("Smoke").addComponent<ParticleSystem>();
    burst.loop = false;
    burst.duration = 1;
    EXPECT_TRUE(burst.isPlaying()) << "plays on awake";
    run(0.9f);
    EXPECT_TRUE(burst.isPlaying());
    run(0.2f);
    EXPECT_FALSE(burst.isPlaying());
    EXPECT_TRUE(smoke.isPlaying());
    ASSERT_TRUE(Registry::call(smoke, "Stop", Value()).empty());
    EXPECT_FALSE(smoke.isPlaying());
}

}  // namespace
}  // namespace hp
