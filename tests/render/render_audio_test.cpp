// Audio output through OpenAL Soft's null driver (set by the test's environment), and the
// synthesised clips.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/core/world.hpp"
#include "engine/media/audio.hpp"
#include "engine/render/audio_output.hpp"
#include "engine/render/audio_synth.hpp"

namespace hp {
namespace {

// Checks the audio output against the model it mirrors, and the synthesiser against the raw
// samples it returns. The fixture makes one half-second tone clip and a source that plays it.
// Calls on the source change only the model, so each test calls AudioOutput::update before reading
// the counts: voices() for the sounds being tracked, playing() for those actually running. The
// synthesiser tests need neither a world nor a device.
struct AudioOutputTest : ::testing::Test {
    World world;
    AudioClip* clip = nullptr;
    AudioSource* source = nullptr;

    void SetUp() override {
        // Must be set before an AudioOutput opens OpenAL. The final 0 keeps a value that is
        // already in the environment.
        setenv("ALSOFT_DRIVERS", "null", 0);
        auto c = std::make_unique<AudioClip>();
        c->setName("horn");
        c->kind = ClipKind::tone;
        c->frequency = 392;
        c->duration = 0.5f;
        // The scene takes ownership; the raw pointer stays for the tests. The downcast holds
        // because the asset was just made as an AudioClip.
        clip = static_cast<AudioClip*>(&world.activeScene().addAsset(std::move(c)));
        GameObject& o = world.createObject("Horn");
        source = &o.addComponent<AudioSource>();
        // Leaves it to each test to say when the sound starts.
        source->playOnAwake = false;
        source->clip = Ref<AudioClip>(clip);
    }
};

TEST_F(AudioOutputTest, NullDriverPlaysPausesAndStopsWhatTheModelSays) {
    AudioOutput out;
    if (!out.available()) GTEST_SKIP() << "OpenAL has no device, not even the null driver";
    // Looping keeps the main voice from running out while the later checks are made.
    source->loop = true;
    source->Play();
    world.frame(0.016f);
    out.update(world);
    EXPECT_EQ(out.voices(), 1);
    EXPECT_EQ(out.playing(), 1);

    source->PlayOneShot(Ref<AudioClip>(clip));
    out.update(world);
    EXPECT_EQ(out.voices(), 2) << "a one-shot plays beside the main clip";

    world.time().timeScale = 0;  // a paused game holds every sound
    out.update(world);
    EXPECT_EQ(out.voices(), 2);
    EXPECT_EQ(out.playing(), 0);
    world.time().timeScale = 1;
    out.update(world, false);  // the window in the background: held too
    EXPECT_EQ(out.playing(), 0);
    out.update(world);
    EXPECT_EQ(out.playing(), 2);

    // Stop ends the one-shot along with the main clip, so both voices go.
    source->Stop();
    out.update(world);
    EXPECT_EQ(out.voices(), 0);
    EXPECT_EQ(out.errors(), 0);
}

TEST_F(AudioOutputTest, WithoutADeviceTheGameRunsSilent) {
    AudioOutput out({}, "no such device");
    EXPECT_FALSE(out.available());
    source->Play();
    out.update(world);
    EXPECT_EQ(out.voices(), 1) << "the mirror keeps counting";
    EXPECT_EQ(out.playing(), 0);
    source->Stop();
    out.update(world);
    EXPECT_EQ(out.voices(), 0);
}

TEST(AudioSynth, ClipsAreAudibleUnclippedAndLoopsHaveNoSeam) {
    struct Case {
        SynthStyle style;
        float frequency, duration;
        bool loops;
    };
    // Some of the looping cases do not fit a whole number of cycles: 441.3 Hz for 0.5 s is 220.65.
    // Cutting such a wave at its nominal length could leave a jump at the seam.
    const std::vector<Case> cases = {
        {SynthStyle::tone, 441.3f, 0.5f, true},  {SynthStyle::engine, 83.7f, 1.f, true},
        {SynthStyle::siren, 610.f, 1.3f, true},  {SynthStyle::music, 220.f, 6.f, true},
        {SynthStyle::noise, 440.f, 1.f, true},   {SynthStyle::click, 440.f, 0.04f, false},
        {SynthStyle::crash, 440.f, 0.8f, false}, {SynthStyle::chime, 988.f, 0.5f, false},
    };
    for (const Case& c : cases) {
        auto s = synthesise(c.style, c.frequency, c.duration, 44100);
        const int style = static_cast<int>(c.style);
        ASSERT_GT(s.size(), 100u) << style;
        // The tolerance of 0.06 s is 2646 samples, which leaves room to adjust a loop's length. It
        // is wider than the 0.04 s click itself, so for that one the size check above is the real
        // lower bound.
        EXPECT_NEAR(static_cast<double>(s.size()) / 44100, c.duration, 0.06) << style;
        int peak = 0, step = 0;
        for (size_t i = 0; i < s.size(); ++i) {
            peak = std::max(peak, std::abs(static_cast<int>(s[i])));
            // The first sample has no predecessor, so steps are measured from the second on.
            if (i) step = std::max(step, std::abs(s[i] - s[i - 1]));
        }
        EXPECT_GT(peak, 16000) << style << ": too quiet";
        // A peak at 32767, the top of the 16-bit range, counts as clipped, so even one sample
        // there fails.
        EXPECT_LT(peak, 32767) << style << ": clipped";
        // Wrapping from the last sample to the first must be no bigger a jump than the sound
        // makes anyway, or a loop clicks once a round.
        if (c.loops) {
            EXPECT_LE(std::abs(s.front() - s.back()), step) << style;
        }
    }
}

TEST(AudioSynth, ClipNamesPickTheVariantOfAKind) {
    EXPECT_EQ(synthStyle(ClipKind::tone, "PoliceSiren", 2), SynthStyle::siren);
    EXPECT_EQ(synthStyle(ClipKind::tone, "menu_music", 8), SynthStyle::music);
    // Here the length decides, not the name: 0.03 s makes a click, while the half-second horn
    // below stays a tone.
    EXPECT_EQ(synthStyle(ClipKind::tone, "beep", 0.03f), SynthStyle::click);
    EXPECT_EQ(synthStyle(ClipKind::tone, "horn", 0.5f), SynthStyle::tone);
    EXPECT_EQ(synthStyle(ClipKind::noise, "Crash1", 1), SynthStyle::crash);
    EXPECT_EQ(synthStyle(ClipKind::noise, "skid", 1), SynthStyle::noise);
    // The name only matters within certain kinds: "music" does not turn an engine clip into music.
    EXPECT_EQ(synthStyle(ClipKind::engine, "music", 1), SynthStyle::engine);
}

}  // namespace
}  // namespace hp
