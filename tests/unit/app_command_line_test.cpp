// The haulpark command line: options around subcommands, usage errors, refused inputs and the
// display-less fallback, each run as a player or a script would run the binary.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/unit/scene_test_util.hpp"

namespace hp::test {
namespace {

// Runs the built binary through a shell and judges it by its exit code and printed text alone. The
// helper builds the command, collects the output until the pipe closes and returns both in an
// Outcome, which the tests compare with an expected code and pieces of text. The first test also
// writes scratch files to a temporary folder and removes them at its end.
struct Outcome {
    // Stays -1 when the command could not be started or did not exit normally, so it matches none
    // of the expected codes.
    int code = -1;
    std::string output;  // stdout and stderr
};

Outcome haulpark(const std::string& args, const std::string& env = "") {
    Outcome r;
    // The shell parses this string, so a quoted "" in args arrives as an empty argument, and env
    // can be a whole command prefix that launches the binary.
    const std::string cmd = env + " " + HP_HAULPARK_BIN + " " + args + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf{};
    size_t n = 0;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.output.append(buf.data(), n);
    // The loop has read to the end of the pipe by now; closing earlier could cut off a process
    // that is still writing.
    const int status = pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

TEST(CommandLine, OptionsUsageErrorsAndRefusedInputs) {
    // Of this process alone: other checkouts run this test on the same machine.
    const auto dir = std::filesystem::temp_directory_path() /
                     ("hp_command_line_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "empty");
    std::ofstream(dir / "ok.hps") << "expect timescale 1\n";
    std::ofstream(dir / "untested.hps") << "# loads, checks nothing\nload M160_Menu\n";
    const std::string scenes = "--scenes " + builtSceneDir().string() + " ";
    const std::string ok = (dir / "ok.hps").string();
    const std::string store = (dir / "store.db").string();
    const std::string cases[][3] = {
        {"--version", "0", "haulpark 0.1"},
        // Game options stand after the subcommand as well as before it.
        {"run --store " + store + " " + scenes + ok, "0", "1 passed, 0 failed"},
        // The command list is the runner's own table.
        {"run --commands", "0", "expect field Type.field == VALUE"},
        {"run", "2", "needs a script file"},
        {"--bogus", "2", "--bogus"},
        // Numbers out of range, empty or signed are usage errors, never wrapped or endless.
        {"--headless --frames 0", "2", "--frames: must be a whole number from 1 to 1000000000"},
        {"--headless --frames -5", "2", "--frames: must be a whole number"},
        {"--headless --frames 99999999999999999999999", "2", "--frames: must be a whole number"},
        {"--headless --frames 9223372036854775808", "2", "--frames: must be a whole number"},
        {"--headless --frames \"\"", "2", "--frames: must be a whole number"},
        {"--headless --frames 1 --seed 18446744073709551616", "2", "--seed: must be a whole"},
        {"--headless --frames 1 --seed \"\"", "2", "--seed: must be a whole number"},
        {"--headless --frames 1 --seed -1", "2", "--seed: must be a whole number"},
        {scenes + "--headless --frames 1 --seed 18446744073709551615", "0", "headless: 1 frames"},
        // A store is a regular file or not there yet: never a device or a folder.
        {"--store /dev/full --headless --frames 1", "2", "--store: is not a regular file"},
        {"--store " + dir.string() + " --headless --frames 1", "2", "is not a regular file"},
        {"--headless --screenshot x.png", "2", "excludes"},
        {"--scenes /no/such/folder run " + ok, "2", "Directory does not exist"},
        {scenes + "--extra-scenes /no/such/folder run " + ok, "2", "Directory does not exist"},
        {"--store \"\" run " + ok, "2", "--store: must not be empty"},
        {scenes + "--scene \"\" --headless --frames 1", "2", "--scene: must not be empty"},
        {scenes + "--headless --frames 1 --scene NoSuchScene", "2",
         "the build list has: Splash, M160_Menu, G160_Selection"},
        // A run that tests nothing does not pass, and a device is never read.
        {scenes + "run " + dir.string(), "2", "not a regular file"},
        {scenes + "run /dev/zero", "2", "not a regular file"},
        {scenes + "run " + (dir / "missing.hps").string(), "2", "no such script"},
        {"check-scenes " + (dir / "empty").string(), "1", "no build list"},
        {"autoplay --scene M160_Menu --all", "2", "the driver cannot play M160_Menu"},
        {"autoplay --all-modes --scene G160_Parking", "2", "excludes"},
        {scenes + "autoplay", "2", "pass --scene NAME (with --level N or --all) or --all-modes"},
        {scenes + "run " + (dir / "untested.hps").string(), "1", "nothing was tested"},
        // Levels are numbered as the player sees them.
        {scenes + "autoplay --scene G160_Parking --level 0", "2", "pass --level 1..50"},
        {scenes + "autoplay --scene G160_Parking --level 51", "2", "pass --level 1..50"},
        {scenes + "autoplay --scene G160_Parking --level 1", "0", "G160_Parking level 1: won"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c[0]);
        const Outcome r = haulpark(c[0]);
        EXPECT_EQ(r.code, std::stoi(c[1])) << r.output;
        EXPECT_NE(r.output.find(c[2]), std::string::npos) << r.output;
    }
    std::filesystem::remove_all(dir);
}

// Under a file size limit the game logs the failed writes and goes on (no death by SIGXFSZ).
TEST(CommandLine, AFileSizeLimitIsAFailedWriteNotADeath) {
    const auto dir = std::filesystem::temp_directory_path() / "hp_command_line_fsize";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string scenes = "--scenes " + builtSceneDir().string();
    const Outcome r = haulpark(scenes + " --store " + (dir / "progress.db").string() +
                                   " autoplay --scene G160_Parking --level 1",
                               "ulimit -f 0;");
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_NE(r.output.find("will not be saved"), std::string::npos) << r.output;
    std::filesystem::remove_all(dir);
}

// Help names each value by what it is and says what an option excludes in words.
TEST(CommandLine, HelpReadsAsText) {
    for (const char* sub : {"", "autoplay ", "run ", "check-scenes ", "bench ", "map "}) {
        SCOPED_TRACE(sub);
        const Outcome r = haulpark(std::string(sub) + "--help");
        EXPECT_EQ(r.code, 0) << r.output;
        for (const char* noise : {"TEXT", "INT", "UINT", "Excludes:", ":{", "[320 - "})
            EXPECT_EQ(r.output.find(noise), std::string::npos) << noise << " in\n" << r.output;
    }
    const Outcome top = haulpark("--help");
    for (const char* line : {"--store PATH", "--frames N",
                             "--headless                  run without "
                             "a window (not with --screenshot"})
        EXPECT_NE(top.output.find(line), std::string::npos) << line << " in\n" << top.output;
}

TEST(CommandLine, LogShowsWarningsByDefaultAndMoreWithVerbose) {
    const std::string args = "--scenes " + builtSceneDir().string() + " --headless --frames 1";
    const Outcome quiet = haulpark(args);
    EXPECT_EQ(quiet.code, 0);
    EXPECT_EQ(quiet.output.find("[info]"), std::string::npos) << quiet.output;
    const Outcome verbose = haulpark(args + " -v");
    EXPECT_NE(verbose.output.find("[info] scene 'Splash' loaded"), std::string::npos)
        << verbose.output;
}

TEST(CommandLine, WithoutADisplayTheGameRunsHeadlessAndEnds) {
    // Unsetting the variables affects only the child process. --headless is left out on purpose,
    // so the binary must fall back by itself, and --frames makes it end.
    const Outcome r = haulpark("--scenes " + builtSceneDir().string() + " --frames 3",
                               "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER");
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_NE(r.output.find("no display: running headless"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("headless: 3 frames"), std::string::npos) << r.output;
}

// A run without a window opens neither the window, GL and sound libraries nor the web request
// library: they were most of a cold start's time, and each is opened when first needed.
TEST(CommandLine, AHeadlessRunLoadsNoWindowSoundOrRequestLibraries) {
    const Outcome r = haulpark(
        "--scenes " + builtSceneDir().string() + " --headless --frames 1 --scene G160_Parking",
        "LD_DEBUG=libs");
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_NE(r.output.find("headless: 1 frames"), std::string::npos) << r.output;
    std::string loaded;  // the loader's line for each library it started
    for (size_t at = r.output.find("calling init: "); at != std::string::npos;
         at = r.output.find("calling init: ", at + 1))
        loaded += r.output.substr(at, r.output.find('\n', at) - at) + "\n";
    ASSERT_NE(loaded.find("libc.so"), std::string::npos) << r.output;
    for (const char* lib :
         {"libcurl", "libSDL2", "libopenal", "libGL", "libX11", "haulpark-window"})
        EXPECT_EQ(loaded.find(lib), std::string::npos) << lib << " loaded:\n" << loaded;
}

}  // namespace
}  // namespace hp::test
