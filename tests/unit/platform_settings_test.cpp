// Player settings file: round trip, bad files, unknown keys, clamping, paths.
#include "engine/platform/settings.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/core/log.hpp"
#include "engine/core/world.hpp"
#include "engine/platform/application.hpp"
#include "engine/platform/input.hpp"

#include "temp_dir.hpp"

namespace fs = std::filesystem;
using hp::Settings;
using hp::SettingsValues;
using hp::ShadowQuality;

namespace {

using hp::test::TempDir;

// A file that is missing or can't be opened gives an empty string rather than an error, so a lost
// copy shows up as a failed text comparison in the test that reads it.
std::string readFile(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces what the file held. The stream is a temporary, so it is flushed and closed by the end
// of the statement and a load right after sees the whole text. The folder must already exist.
void writeFile(const fs::path& p, const std::string& text) {
    std::ofstream(p) << text;
}

// Counts captured lines, not occurrences, and passes over lines without the "settings:" tag, so
// other logging during a load doesn't upset the exact counts the tests expect.
int settingsLines(const hp::log::Capture& cap) {
    int n = 0;
    for (auto& l : cap.lines())
        if (l.find("settings:") != std::string::npos) ++n;
    return n;
}

}  // namespace

TEST(Settings, RoundTripKeepsEveryValueAndCreatesTheFolder) {
    TempDir t;
    // Neither folder below the temporary one exists yet. The first load must therefore accept a
    // missing file and give defaults, and the save must create both levels.
    fs::path file = t.path() / "nested" / "haulpark" / "settings.toml";
    hp::World aWorld;
    Settings a(aWorld);
    ASSERT_TRUE(a.load(file));
    EXPECT_EQ(a.values(), SettingsValues{});
    SettingsValues v;
    v.masterVolume = 0.35f;
    // Zero is a real setting: it has to come back as 0, not be taken for a missing value and
    // turned into the default 0.8.
    v.musicVolume = 0.f;
    v.soundVolume = 0.6f;
    v.vibration = false;
    v.fullscreen = true;
    v.shadows = ShadowQuality::low;
    v.keys["throttle"] = "up";
    v.keys["handbrake"] = "left shift";
    a.set(v);
    ASSERT_TRUE(a.save());

    // A fresh world and Settings share nothing with the first pair but the path, so the values
    // checked below can only have come from the file.
    hp::World bWorld;

    Settings b(bWorld);
    ASSERT_TRUE(b.load(file));
    EXPECT_FLOAT_EQ(b.values().masterVolume, 0.35f);
    EXPECT_FLOAT_EQ(b.values().musicVolume, 0.f);
    EXPECT_FLOAT_EQ(b.values().soundVolume, 0.6f);
    EXPECT_FALSE(b.values().vibration);
    EXPECT_TRUE(b.values().fullscreen);
    EXPECT_EQ(b.values().shadows, ShadowQuality::low);
    // Compares the whole map, so bindings that were not changed must come back as well, and no
    // extra ones may appear.
    EXPECT_EQ(b.values().keys, v.keys);
    EXPECT_FALSE(fs::exists(file.string() + ".tmp"));
}

TEST(Settings, BadFilesGiveDefaultsOneLogLineAndAreSetAside) {
    // These all fail as TOML. Well-formed text with unusable values is a different case, for which
    // load returns true.
    const char* cases[] = {
        "[audio\nmaster = 0.5\n",             // broken table header
        "audio.master = = 1\n",               // broken value
        "\xff\xfe garbage\n",                 // not text at all
        "[audio]\nmaster = 1\nmaster = 2\n",  // duplicate key
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        TempDir t;
        fs::path file = t.path() / "settings.toml";
        writeFile(file, text);
        hp::World sWorld;
        Settings s(sWorld);
        // Moves one value off its default before the load. Without this, a failed load that simply
        // kept the old values would pass as one that restored the defaults.
        SettingsValues changed;
        changed.vibration = false;
        s.set(changed);
        hp::log::Capture cap;
        EXPECT_FALSE(s.load(file));
        EXPECT_EQ(s.values(), SettingsValues{});
        EXPECT_EQ(settingsLines(cap), 1);
        // The player's file is kept for a look; the settings file now holds the defaults.
        EXPECT_EQ(readFile(file.string() + ".bad"), std::string(text));
        hp::World againWorld;
        Settings again(againWorld);
        hp::log::Capture cap2;
        EXPECT_TRUE(again.load(file));
        EXPECT_EQ(settingsLines(cap2), 0);
        EXPECT_EQ(again.values(), SettingsValues{});
    }
}

// A second damaged file keeps the first damaged copy; special files are never read or
// replaced.
TEST(Settings, EveryDamagedCopyIsKeptAndSpecialFilesAreNotRead) {
    TempDir t;
    const fs::path file = t.path() / "settings.toml";
    // The two texts differ so the copies can be told apart. The second load finds ".bad" taken and
    // must move on to ".bad-2" instead of overwriting it.
    for (const char* text : {"broken = = 1\n", "[also broken\n"}) {
        writeFile(file, text);
        hp::World w;
        Settings s(w);
        hp::log::Capture cap;
        EXPECT_FALSE(s.load(file));
    }
    EXPECT_EQ(readFile(file.string() + ".bad"), "broken = = 1\n");
    EXPECT_EQ(readFile(file.string() + ".bad-2"), "[also broken\n");

    // Opening a FIFO for reading normally blocks until a writer appears, and the two devices never
    // reach an end. The type has to be checked before any read; a regression here may hang rather
    // than fail.
    ASSERT_EQ(mkfifo((t.path() / "fifo.toml").c_str(), 0600), 0);
    for (const fs::path& special :
         {fs::path("/dev/zero"), fs::path("/dev/urandom"), t.path() / "fifo.toml"}) {
        SCOPED_TRACE(special.string());
        hp::World w;
        Settings s(w);
        hp::log::Capture cap;
        EXPECT_FALSE(s.load(special));
        EXPECT_TRUE(cap.contains("not a regular file"));
        EXPECT_EQ(s.values(), SettingsValues{});
        // Save reports success even though the path was refused. The check after the loop confirms
        // the FIFO was not swapped for a regular file.
        EXPECT_TRUE(s.save());  // nothing written there
    }
    EXPECT_EQ(fs::status(t.path() / "fifo.toml").type(), fs::file_type::fifo);
}

TEST(Settings, UnknownKeysAndSectionsSurviveASave) {
    TempDir t;
    fs::path file = t.path() / "settings.toml";
    // Mixes known keys with unknown ones at three levels: top level, inside known tables, and a
    // whole unknown table. Volumes may be written as percentages, so master = 50 reads as 0.5.
    writeFile(file,
              "future = 3\n"
              "[audio]\nmaster = 50\nvoice = 0.25\n"
              "[controls.keys]\nthrottle = \"up\"\nhorn = \"h\"\n"
              "[network]\nhost = \"example\"\n");
    hp::World sWorld;
    Settings s(sWorld);
    ASSERT_TRUE(s.load(file));
    EXPECT_FLOAT_EQ(s.values().masterVolume, 0.5f);
    EXPECT_EQ(s.values().keys.at("throttle"), "up");
    SettingsValues v = s.values();
    // The file has no sound volume, so the save has to add a value among the unknown entries
    // without dropping them.
    v.soundVolume = 0.1f;
    s.set(v);
    ASSERT_TRUE(s.save());

    hp::World backWorld;

    Settings back(backWorld);
    ASSERT_TRUE(back.load(file));
    EXPECT_FLOAT_EQ(back.values().soundVolume, 0.1f);
    std::string text = readFile(file);
    std::replace(text.begin(), text.end(), '\'', '"');  // either TOML string quote
    for (const char* kept : {"future = 3", "voice = 0.25", "horn = \"h\"", "host = \"example\""})
        EXPECT_NE(text.find(kept), std::string::npos) << kept << " lost in:\n" << text;
}

TEST(Settings, OutOfRangeAndWrongTypedValuesAreClampedOrDefaulted) {
    struct Case {
        const char* toml;
        float master, music;
        ShadowQuality shadows;
        bool vibration;
    };
    // Numbers are percentages clamped to 0..1: 700 becomes 7 and then 1, -2.5 becomes 0, and 7
    // becomes 0.07. Infinity for music gives 1, the upper limit, not its default 0.8. Wrong types
    // and unknown words give the default, so vibration = 1, an integer and not a boolean, stays
    // true.
    const Case cases[] = {
        {"[audio]\nmaster = 700\nmusic = -2.5\n", 1.f, 0.f, ShadowQuality::high, true},
        {"[audio]\nmaster = 35.0\nmusic = 7\n", 0.35f, 0.07f, ShadowQuality::high, true},
        {"[audio]\nmaster = nan\nmusic = inf\n", 1.f, 1.f, ShadowQuality::high, true},
        {"[audio]\nmaster = \"loud\"\n[graphics]\nshadows = \"ultra\"\n", 1.f, 0.8f,
         ShadowQuality::high, true},
        {"[controls]\nvibration = 1\n[graphics]\nshadows = \"off\"\n", 1.f, 0.8f,
         ShadowQuality::off, true},
        {"audio = 5\ncontrols = \"x\"\n", 1.f, 0.8f, ShadowQuality::high, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.toml);
        TempDir t;
        fs::path file = t.path() / "settings.toml";
        writeFile(file, c.toml);
        hp::World sWorld;
        Settings s(sWorld);
        // Unusable values don't make the file a damaged one: load still succeeds, even when
        // "audio" is a number instead of a table.
        EXPECT_TRUE(s.load(file));
        EXPECT_FLOAT_EQ(s.values().masterVolume, c.master);
        EXPECT_FLOAT_EQ(s.values().musicVolume, c.music);
        EXPECT_EQ(s.values().shadows, c.shadows);
        EXPECT_EQ(s.values().vibration, c.vibration);
        // What is written back reads again without complaint.
        ASSERT_TRUE(s.save());
        hp::World backWorld;
        Settings back(backWorld);
        hp::log::Capture cap;
        EXPECT_TRUE(back.load(file));
        EXPECT_EQ(back.values(), s.values());
        EXPECT_EQ(settingsLines(cap), 0) << readFile(file);
    }
}

TEST(Settings, EmptyKeysFallBackAndRevisionMovesOnlyOnChange) {
    hp::World sWorld;
    Settings s(sWorld);
    // Only compared with later readings, so the test doesn't depend on where the count starts.
    uint64_t r0 = s.revision();
    SettingsValues v;
    // The empty binding falls back to its default and the unknown action is dropped, which leaves
    // the values as they were. The revision must therefore be decided after this tidying, not on
    // the raw input.
    v.keys["brake"] = "";
    v.keys["made up"] = "q";
    s.set(v);
    EXPECT_EQ(s.revision(), r0);  // nothing real changed
    EXPECT_EQ(s.values().keys, SettingsValues::defaultKeys());
    // The two bad bindings are still in v, so the volume is the only real change and the only
    // reason for the revision to rise.
    v.masterVolume = 0.5f;
    s.set(v);
    EXPECT_GT(s.revision(), r0);
}

TEST(Settings, PathsFollowTheXdgFoldersAndNoPathNeverWrites) {
    const char* oldCfg = std::getenv("XDG_CONFIG_HOME");
    const char* oldPics = std::getenv("XDG_PICTURES_DIR");
    // Copies the text before any setenv call, since changing the environment may invalidate the
    // pointers getenv returned.
    std::string keepCfg = oldCfg ? oldCfg : "", keepPics = oldPics ? oldPics : "";
    setenv("XDG_CONFIG_HOME", "/cfg", 1);
    setenv("XDG_PICTURES_DIR", "/pics", 1);
    EXPECT_EQ(Settings::defaultPath(), fs::path("/cfg/haulpark/settings.toml"));
    EXPECT_EQ(Settings::screenshotDir(), fs::path("/pics/haulpark"));
    // Relative XDG values are ignored, as the base-directory rules say.
    setenv("XDG_CONFIG_HOME", "relative", 1);
    // Makes sure HOME is set, because the expected path below is built from getenv, and a null
    // pointer there would be undefined behaviour.
    setenv("HOME", std::getenv("HOME") ? std::getenv("HOME") : "/root", 1);
    EXPECT_EQ(Settings::defaultPath(),
              fs::path(std::getenv("HOME")) / ".config/haulpark/settings.toml");
    // The environment is shared by the whole process, so it is put back for later tests. The old
    // pointers serve only as "was it set" flags, which keeps an unset variable from coming back as
    // an empty one.
    oldCfg ? setenv("XDG_CONFIG_HOME", keepCfg.c_str(), 1) : unsetenv("XDG_CONFIG_HOME");
    oldPics ? setenv("XDG_PICTURES_DIR", keepPics.c_str(), 1) : unsetenv("XDG_PICTURES_DIR");

    hp::World sWorld;

    Settings s(sWorld);
    // No load has given this object a path, so save has nowhere to write and still returns true.
    s.reset();
    EXPECT_TRUE(s.save());
    EXPECT_TRUE(s.path().empty());
}

TEST(Settings, KeyBindingsReachTheInputAndVibrationOffSilencesTheRumble) {
    hp::World w;
    Settings& s = Settings::of(w);
    int rumbles = 0;
    w.application().setVibrator([&](float, int) { ++rumbles; });
    // The second argument is the fallback for an action without a binding. Here it is "x", so an
    // answer of "c" must come from the bindings themselves.
    EXPECT_EQ(w.input().boundKey("camera", "x"), "c");  // the defaults are handed on at once
    SettingsValues v = s.values();
    v.vibration = false;
    v.keys["camera"] = "v";
    s.set(v);
    w.application().vibrate();
    EXPECT_EQ(rumbles, 0);
    // The fallback is now the old default "c", so both a stale binding and a missing one would
    // fail this check.
    EXPECT_EQ(w.input().boundKey("camera", "c"), "v");
    EXPECT_EQ(w.input().boundKey("horn", "h"), "h");  // not an action of ours
    // Clearing the input must leave the bindings alone; otherwise the player's keys would revert
    // to the fallbacks.
    w.input().clear();
    EXPECT_EQ(w.input().boundKey("camera", "c"), "v");
    // Turning vibration back on shows that the vibrator is connected, so the earlier count of zero
    // was due to the setting.
    v.vibration = true;
    s.set(v);
    w.application().vibrate();
    EXPECT_EQ(rumbles, 1);
}
