// haulpark: the game's front end. The window by default; headless runs, scenario scripts and
// scene checks on request.
#include <fmt/format.h>
#include <CLI/CLI.hpp>

#include <malloc.h>

#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <limits>
#include <optional>

#include "app/window_module.hpp"
#include "engine/core/log.hpp"
#include "engine/core/world.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/platform/application.hpp"
#include "engine/platform/data_files.hpp"
#include "engine/platform/settings.hpp"
#include "engine/reflect/registry.hpp"
#include "engine/scenario/autoplay.hpp"
#include "engine/scenario/autoplay_rules.hpp"
#include "engine/scenario/bench_run.hpp"
#include "engine/scenario/level_map.hpp"
#include "engine/scenario/run_ghost.hpp"
#include "engine/scenario/run_recorder.hpp"
#include "engine/scenario/run_replay.hpp"
#include "engine/scenario/scenario.hpp"
#include "engine/scene/scene_check.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/sdk/analytics/analytics.hpp"
#include "engine/store/store.hpp"

namespace fs = std::filesystem;
using namespace hp;

namespace {

// Frames of the headless run a display-less start falls back to (10 s at 60 fps).
constexpr long long kFallbackFrames = 600;

struct Options {
    std::optional<uint64_t> seed;
    std::string storePath;
    std::string settingsPath;
    std::string logLevel;  // empty: warnings and errors, more with -v
    int verbose = 0;
    std::string sceneDir;
    std::vector<std::string> extraSceneDirs;
    bool headless = false;
    long long frames = -1;
    std::string script;
    std::string checkDir;
    std::string autoplayScene;
    int autoplayLevel = -1;
    bool autoplayAll = false;
    bool autoplayAllModes = false;
    bool autoplayExact = false;
    std::string recordDir;  // autoplay --record
    std::vector<std::string> replayFiles;
    std::string runsDir;    // where the last and best runs of each level are kept
    std::string watchFile;  // --replay: a recorded run played back in the window
    std::string mapScene;
    int mapLevel = 0;  // as players number them, from 1
    bool mapAll = false;
    std::string mapFile;
    std::string screenshot;
    std::string startScene;  // instead of build index 0
    int width = 1280, height = 720;
    bool fullscreen = false;
    bool overlay = false;
    int botLevel = 0;  // the driver bot plays this level (from 1) of --scene in the window
};

// Tries the environment variable first, then folders relative to the binary, then the path fixed
// at build time. The variable's value is returned unchecked, so a wrong folder only shows up
// later, when setUp finds no usable build list.
std::string defaultSceneDir() {
    if (const char* env = std::getenv("HAULPARK_SCENES")) return env;
    // Installed next to the binary, or the build tree's scenes folder.
    std::error_code ec;
    // On Linux this link names the running binary, so the search does not depend on the current
    // directory. The error_code overload reports failure through ec instead of throwing.
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        // A folder counts only if it holds scenes.json. For /opt/hp/bin/haulpark the candidates
        // are /opt/hp/bin/scenes and then /opt/hp/bin/../share/haulpark/scenes.
        for (fs::path p :
             {exe.parent_path() / "scenes", exe.parent_path() / "../share/haulpark/scenes"})
            if (fs::exists(p / "scenes.json")) return p.string();
    }
    return HP_DEFAULT_SCENE_DIR;
}

// The read-only pictures the game fetches at run time (consent and splash pages).
std::string streamingAssetsDir() {
    // The variable names the parent folder, unlike HAULPARK_SCENES, which names the scene folder
    // itself: /data/assets gives /data/assets/streaming.
    if (const char* env = std::getenv("HAULPARK_ASSETS"))
        return (fs::path(env) / "streaming").string();
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec && fs::exists(exe.parent_path() / "assets/streaming"))
        return (exe.parent_path() / "assets/streaming").string();
    // The two literals are joined at compile time, so the macro must expand to a quoted string.
    return HP_DEFAULT_ASSET_DIR "/streaming";
}

// setUp, reportUnknownScene and checkScenes all resolve the folder here, so an error message lists
// the same build list the game tried to load.
std::string sceneDirOf(const Options& o) {
    return o.sceneDir.empty() ? defaultSceneDir() : o.sceneDir;
}

// The world every mode runs: store, seed and build list wired up.
struct Game {
    World world;
    std::optional<PlayerStore> store;

    bool setUp(const Options& o, bool temporaryStore) {
        // Only the played window reads the player's settings file unless one is named.
        if (!o.settingsPath.empty()) Settings::of(world).load(o.settingsPath);
        if (!o.storePath.empty())
            store.emplace(PlayerStore::open(o.storePath));
        else if (temporaryStore)
            store.emplace(PlayerStore::memory());
        else {
            store.emplace(PlayerStore::open(PlayerStore::defaultPath()));
            // The player's own runs keep their analytics beside their progress; every other
            // run writes into a temporary folder of its own.
            analytics::Analytics::of(world).setDataFolder(PlayerStore::defaultPath().parent_path());
        }
        world.setStore(&*store);
        // Every level run is recorded; the player's are kept beside their progress, other
        // runs keep theirs in memory.
        RunRecorder::of(world);
        // The driver bot's winning runs, made with the build beside the scenes: the hints.
        RunGhost::of(world).setHintFolder(fs::path(sceneDirOf(o)).parent_path() / "bot-runs");
        if (!o.runsDir.empty())
            DataFiles::of(world).setFolder(o.runsDir);
        else if (o.storePath.empty() && !temporaryStore)
            DataFiles::of(world).setFolder(PlayerStore::defaultPath().parent_path() / "runs");
        // Runs without a window depend only on their inputs, not on this machine's network:
        // they see a network (scripts change that with `net reachable`).
        if (temporaryStore || o.headless)
            world.application().setReachabilityOverride(Reachability::viaLocalArea);
        if (o.seed) world.random().seed(*o.seed);
        SceneManager& scenes = SceneManager::of(world);
        std::string dir = sceneDirOf(o);
        if (!scenes.setBuildList(fs::path(dir) / "scenes.json")) {
            log::error("no usable build list in {}", dir);
            return false;
        }
        for (auto& extra : o.extraSceneDirs) scenes.addSearchDir(extra);
        world.application().setStreamingAssetsPath(streamingAssetsDir());
        return true;
    }
};

// A --scene that could not be loaded: name the scenes the build list has.
void reportUnknownScene(const Options& o) {
    // Without --scene it was build index 0 that failed, so there is no mistyped name to report.
    if (o.startScene.empty()) return;
    std::vector<std::string> names;
    std::vector<SceneProblem> problems;
    // Reads the list again straight from the file to get the names. The problems are collected
    // because the call takes them, then dropped: setUp has already accepted this list.
    readBuildList(fs::path(sceneDirOf(o)) / "scenes.json", names, problems);
    std::string list;
    for (const auto& n : names) list += (list.empty() ? "" : ", ") + n;
    log::error("no scene '{}'; the build list has: {}", o.startScene, list);
}

// The two overloads pick by build index or by name. On false the callers pass the options to
// reportUnknownScene and exit with 2.
bool loadFirstScene(World& world, const Options& o) {
    SceneManager& scenes = SceneManager::of(world);
    return o.startScene.empty() ? scenes.loadSceneNow(0) : scenes.loadSceneNow(o.startScene);
}

// Steps the world without a window as fast as the machine allows. It asks for no temporary store,
// so without --store it uses the player's own progress file.
int runHeadless(const Options& o) {
    Game g;
    if (!g.setUp(o, false)) return 2;
    if (!loadFirstScene(g.world, o)) {
        reportUnknownScene(o);
        return 2;
    }
    // The step is fixed and not measured, so game time depends only on the frame count: 600 frames
    // give 10 s however long they take to compute.
    const float dt = 1.f / 60.f;
    auto t0 = std::chrono::steady_clock::now();
    long long n = 0;
    // With a negative limit the first test always holds, and only a quit request from the game
    // ends the loop.
    while ((o.frames < 0 || n < o.frames) && !g.world.application().quitRequested()) {
        g.world.frame(dt);
        ++n;
    }
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // Scene errors are reported as a count here and do not change the exit code.
    fmt::print(
        "headless: {} frames, {:.2f} s of game time, scene {}, {} scene errors, {:.3f} s wall\n", n,
        g.world.time().time, g.world.activeScene().name(), g.world.errorCount(), wall);
    return 0;
}

// --bot N: the level is chosen as its button would, in a store of the run's own, and the
// driver bot takes the wheel.
bool startBot(World& world, const Options& o) {
    const AutoplayCatalog::Entry* e = AutoplayCatalog::global().find(o.startScene);
    if (!e || o.botLevel > e->mode.levelCount) {
        log::error("--bot: the driver cannot play level {} of '{}'", o.botLevel, o.startScene);
        return false;
    }
    world.store().setInt(e->mode.levelKey, o.botLevel - 1);
    return world.system<AutoplayDriver>().drive(e->mode.scene);
}

// --replay FILE: the run played back in the window, on a store of its own (the recording
// brings the progress it started from; the player's own stays untouched).
// The window's size, fullscreen and screenshot choices from the command line.
WindowOptions windowOptions(const Options& o) {
    WindowOptions w;
    w.width = o.width;
    w.height = o.height;
    w.fullscreen = o.fullscreen;
    w.screenshotFile = o.screenshot;
    w.frames = o.frames;
    return w;
}

int watchRun(const Options& o) {
    Game g;
    if (!g.setUp(o, true)) return 2;
    std::string error;
    std::optional<RunRecording> run = readRunFile(o.watchFile, error);
    if (run) error = replayRefusal(g.world, *run);
    if (!error.empty()) {
        log::error("--replay {}: {}", o.watchFile, error);
        return 2;
    }
    RunPlayback playback(g.world, *run);
    if (std::string problem = playback.start(); !problem.empty()) {
        log::error("--replay {}: {}", o.watchFile, problem);
        return 2;
    }
    WindowOptions w = windowOptions(o);
    w.playback = &playback;
    return runWindowModule(g.world, w);
}

int runWindowed(const Options& o) {
    // Without sound cards ALSA prints a screenful while the audio layer probes it.
    if (!fs::exists("/dev/snd")) setenv("ALSOFT_DRIVERS", "pulse,null", 0);
    Game g;
    if (!g.setUp(o, o.botLevel > 0)) return 2;
    if (o.botLevel > 0 && !startBot(g.world, o)) return 2;
    // A screenshot run draws the defaults, whatever the player chose.
    if (o.settingsPath.empty() && o.screenshot.empty())
        Settings::of(g.world).load(Settings::defaultPath());
    // The window draws bodies between physics steps, which game code sees: on before the first
    // scene starts, so a level started from the command line plays (and is recorded) as one
    // started from the menu.
    PhysicsWorld::of(g.world).setInterpolation(true);
    if (!loadFirstScene(g.world, o)) {
        reportUnknownScene(o);
        return 2;
    }
    WindowOptions w = windowOptions(o);
    w.overlay = o.overlay;
    return runWindowModule(g.world, w);
}

int runScript(const Options& o) {
    if (std::string problem = scriptFileProblem(o.script); !problem.empty()) {
        log::error("{}: {}", o.script, problem);
        return 2;
    }
    Game g;
    if (!g.setUp(o, true)) return 2;
    ScenarioRunner runner(g.world, std::cout);
    const ScenarioResult r = runner.runFile(o.script);
    return r.ok() && !r.testedNothing() ? 0 : 1;
}

int runAutoplayCommand(const Options& o) {
    if (o.autoplayAllModes) {
        Game g;
        if (!g.setUp(o, true)) return 2;
        return runAutoplayAllModes(g.world, AutoplayCatalog::global().entries(), std::cout,
                                   o.autoplayExact, o.recordDir);
    }
    if (o.autoplayScene.empty()) {
        log::error("autoplay: pass --scene NAME (with --level N or --all) or --all-modes");
        return 2;
    }
    const AutoplayCatalog::Entry* e = AutoplayCatalog::global().find(o.autoplayScene);
    if (!e) {
        std::string playable;
        for (const auto* m : AutoplayCatalog::global().entries())
            playable += (playable.empty() ? "" : ", ") + m->mode.scene;
        log::error("autoplay: the driver cannot play {} (it plays {})", o.autoplayScene, playable);
        return 2;
    }
    const AutoplayMode& mode = e->mode;
    if (!o.autoplayAll && (o.autoplayLevel < 1 || o.autoplayLevel > mode.levelCount)) {
        log::error("autoplay: {} has levels 1 to {}: pass --level 1..{} or --all", mode.scene,
                   mode.levelCount, mode.levelCount);
        return 2;
    }
    Game g;
    if (!g.setUp(o, true)) return 2;
    AutoplayOptions a;
    a.scene = mode.scene;
    a.levelKey = mode.levelKey;
    a.levelCount = mode.levelCount;
    // The player's level numbers start at 1; the driver counts from 0.
    a.level = o.autoplayAll ? -1 : o.autoplayLevel - 1;
    a.exact = o.autoplayExact;
    a.recordDir = o.recordDir;
    return runAutoplay(g.world, a, std::cout);
}

int runReplayCommand(const Options& o) {
    Game g;
    if (!g.setUp(o, true)) return 2;
    return runReplayFiles(g.world, {o.replayFiles.begin(), o.replayFiles.end()}, std::cout);
}

int runMapCommand(const Options& o) {
    const AutoplayCatalog::Entry* e = AutoplayCatalog::global().find(o.mapScene);
    if (!e) {
        log::error("map: the driver cannot play {}", o.mapScene);
        return 2;
    }
    if (!o.mapAll && (o.mapLevel < 1 || o.mapLevel > e->mode.levelCount)) {
        log::error("map: {} has levels 1 to {}: pass --level 1..{} or --all", o.mapScene,
                   e->mode.levelCount, e->mode.levelCount);
        return 2;
    }
    Game g;
    if (!g.setUp(o, true)) return 2;
    LevelMapOptions m;
    m.scene = o.mapScene;
    m.level = o.mapLevel - 1;
    m.all = o.mapAll;
    m.file = o.mapFile;
    return runLevelMap(g.world, m, std::cout);
}

// Runs on a temporary store, so the bot's progress does not end up in the player's file.
int runDemo(const Options& o) {
    Game g;
    if (!g.setUp(o, true)) return 2;
    return runAutoplayDemo(g.world, std::cout);
}

int runBenchCommand(const Options& o, bool allLevels, bool shortcuts, bool ledger) {
    Game g;
    if (!g.setUp(o, true)) return 2;
    BenchOptions b;
    b.allLevels = allLevels;
    b.shortcuts = shortcuts;
    b.ledger = ledger;
    return runBench(g.world, b, std::cout);
}

// Works on the files without setting up a Game. A missing build list and a found problem both exit
// with 1, so a calling script needs to test only for zero.
int checkScenes(const Options& o) {
    std::string dir = o.checkDir.empty() ? sceneDirOf(o) : o.checkDir;
    if (!fs::exists(fs::path(dir) / "scenes.json")) {
        fmt::print("{}: no build list (scenes.json) in this folder\n", dir);
        return 1;
    }
    auto problems = checkSceneDir(dir);
    for (auto& p : problems) fmt::print("{}\n", p.toString());
    if (problems.empty()) fmt::print("{}: all scenes valid\n", dir);
    return problems.empty() ? 0 : 1;
}

// Judges by environment variables alone and opens nothing. A variable set to an empty string
// counts as unset. Naming an SDL driver counts as a display, so SDL_VIDEODRIVER=offscreen still
// takes the window path.
bool hasDisplay() {
    for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"})
        if (const char* e = std::getenv(v); e && *e) return true;
    return false;
}

// Help lines name each value by what it is (PATH, N) instead of its C++ type and validators,
// and say what an option cannot go with in words at the end of its description.
class HelpFormatter : public CLI::Formatter {
  public:
    std::string make_option_opts(const CLI::Option* opt) const override {
        if (!opt->get_option_text().empty()) return " " + opt->get_option_text();
        return opt->get_type_name().empty() ? "" : " VALUE";
    }
    std::string make_option_desc(const CLI::Option* opt) const override {
        std::string d = opt->get_description();
        std::string others;
        for (const CLI::Option* x : opt->get_excludes())
            others += (others.empty() ? "" : ", ") + x->get_name();
        return others.empty() ? d : d + " (not with " + others + ")";
    }
};

// Every level change frees a scene's worth of small objects and builds the next: keep that
// memory in the process rather than handing it back and faulting fresh pages in at each load.
void keepFreedMemory() {
    // 256 << 20 is 256 MiB: the allocator gives free memory at the top of the heap back to the
    // system only once it exceeds this much.
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
}

}  // namespace

// A frame count past this (over 190 days at 60 frames a second) is a typing slip.
constexpr uint64_t kMaxFrames = 1'000'000'000;

// Decimal digits only, from `least` to `most`: no sign, no blanks, no empty text, no wrap.
CLI::Validator wholeNumber(uint64_t most, uint64_t least = 0) {
    return CLI::Validator(
        [most, least](std::string& v) {
            uint64_t n = 0;
            const char* end = v.data() + v.size();
            auto [at, ec] = std::from_chars(v.data(), end, n);
            if (v.empty() || ec != std::errc() || at != end || n < least || n > most)
                return fmt::format("must be a whole number from {} to {}", least, most);
            return std::string();
        },
        "N");
}

// A store path is a regular file or nothing yet: never a device, a FIFO or a folder.
const CLI::Validator regularOrAbsent(
    [](std::string& v) {
        std::error_code ec;
        const fs::file_status s = fs::status(v, ec);
        if (!fs::exists(s) || fs::is_regular_file(s)) return std::string();
        return std::string("is not a regular file");
    },
    "PATH");

int main(int argc, char** argv) {
    // Past a file size limit a write fails (and is logged) like on a full disk, instead of the
    // process dying without a word.
    signal(SIGXFSZ, SIG_IGN);
    keepFreedMemory();
    CLI::App app{"haulpark: park cars and motorbikes, deliver them to the truck, drive off-road"};
    // Options of the game stand before or after a subcommand alike.
    app.fallthrough();
    app.set_version_flag("--version", "haulpark " HP_VERSION);
    app.formatter(std::make_shared<HelpFormatter>());
    const CLI::Validator nonEmpty(
        [](std::string& v) { return v.empty() ? std::string("must not be empty") : ""; }, "TEXT");
    Options o;
    app.add_option("--seed", o.seed, "seed of the game's random numbers")
        ->check(wholeNumber(std::numeric_limits<uint64_t>::max()))
        ->option_text("N");
    app.add_option("--store", o.storePath,
                   "progress store file (default under $XDG_DATA_HOME/haulpark)")
        ->check(nonEmpty)
        ->check(regularOrAbsent)
        ->option_text("PATH");
    app.add_option("--settings", o.settingsPath,
                   "settings file (default $XDG_CONFIG_HOME/haulpark/settings.toml)")
        ->check(nonEmpty)
        ->option_text("PATH");
    app.add_option("--log-level", o.logLevel, "debug, info, warn, error or off (default warn)")
        ->check(CLI::IsMember({"debug", "info", "warn", "error", "off"}))
        ->option_text("LEVEL");
    app.add_flag("-v,--verbose", o.verbose, "more log lines: -v info, -vv debug");
    app.add_option("--scenes", o.sceneDir, "folder with scenes.json and the scene files")
        ->check(CLI::ExistingDirectory)
        ->option_text("DIR");
    app.add_option("--extra-scenes", o.extraSceneDirs, "more folders to find scenes in by name")
        ->check(CLI::ExistingDirectory)
        ->option_text("DIR ...");
    auto* headless = app.add_flag("--headless", o.headless, "run without a window");
    app.add_option("--frames", o.frames, "stop after N frames (1 to 1000000000)")
        ->check(wholeNumber(kMaxFrames, 1))
        ->option_text("N");
    app.add_option("--scene", o.startScene, "start in this scene instead of build index 0")
        ->check(nonEmpty)
        ->option_text("NAME");
    app.add_option("--screenshot", o.screenshot,
                   "draw --frames N frames in the window and write the last as PNG")
        ->excludes(headless)
        ->option_text("FILE");
    app.add_option("--width", o.width, "window width, 320 to 7680")
        ->check(CLI::Range(320, 7680))
        ->option_text("W");
    app.add_option("--height", o.height, "window height, 240 to 4320")
        ->check(CLI::Range(240, 4320))
        ->option_text("H");
    app.add_flag("--fullscreen", o.fullscreen, "start in fullscreen (F11 toggles)");
    app.add_flag("--overlay", o.overlay, "start with the developer overlay (F1 toggles)");
    app.add_option("--replay", o.watchFile,
                   "play a recorded run back in the window (keys 1, 2, 4: its speed)")
        ->check(nonEmpty);
    app.add_option("--runs", o.runsDir,
                   "folder of the kept runs (default under $XDG_DATA_HOME/haulpark/runs)")
        ->check(nonEmpty);
    app.add_option("--bot", o.botLevel,
                   "the driver bot plays level N (from 1) of the --scene in the window")
        ->check(CLI::PositiveNumber)
        ->excludes(headless)
        ->option_text("N");

    auto* run = app.add_subcommand("run", "run a scenario script headless");
    auto* script = run->add_option("script", o.script, "the .hps file")->option_text("FILE");
    bool listCommands = false;
    run->add_flag("--commands", listCommands, "print the commands a script may use")
        ->excludes(script);
    auto* check = app.add_subcommand("check-scenes", "validate every scene of a folder");
    check->add_option("dir", o.checkDir, "folder (default: the game's scenes)")->option_text("DIR");

    auto* autoplay = app.add_subcommand("autoplay", "let the driver bot play levels headless");
    auto* sceneOpt =
        autoplay->add_option("--scene", o.autoplayScene, "level scene, e.g. G160_Parking")
            ->option_text("NAME");
    auto* levelOpt = autoplay
                         ->add_option("--level", o.autoplayLevel,
                                      "level number as the player sees it, 1 the first")
                         ->option_text("N");
    auto* allOpt =
        autoplay->add_flag("--all", o.autoplayAll, "every level of the scene")->excludes(levelOpt);
    autoplay
        ->add_flag("--all-modes", o.autoplayAllModes, "every level of every mode, in one process")
        ->excludes(sceneOpt, levelOpt, allOpt);
    autoplay->add_flag("--exact", o.autoplayExact,
                       "also print each end position to the last bit and the frame count");
    autoplay->add_option("--record", o.recordDir, "also write each level's run into this folder")
        ->check(nonEmpty);
    auto* replay = app.add_subcommand("replay", "play a recorded run headless and print its end");
    replay->add_option("files", o.replayFiles, "the .hprun files (or folders of them)")->required();
    auto* map = app.add_subcommand("map", "draw a level from above with the bot's route, as PNG");
    map->add_option("--scene", o.mapScene, "level scene, e.g. G160_Parking")
        ->required()
        ->option_text("NAME");
    auto* mapLevelOpt =
        map->add_option("--level", o.mapLevel, "level number, from 1")->option_text("N");
    map->add_flag("--all", o.mapAll, "every level of the scene on one sheet")
        ->excludes(mapLevelOpt);
    map->add_option("file", o.mapFile, "the PNG to write")
        ->required()
        ->check(nonEmpty)
        ->option_text("FILE");
    auto* demo = app.add_subcommand("demo", "the driver bot plays level 1 of every mode it can");

    bool benchOneLevel = false;
    auto* bench = app.add_subcommand("bench", "simulation speed, frame cost, load time, memory");
    bench->add_flag("--one-level", benchOneLevel, "play only the timed level of each mode");
    bool benchAsWindow = false;
    bench->add_flag("--as-window", benchAsWindow, "without the headless skips, to compare");
    bool benchLedger = false;
    bench->add_flag("--shortcuts", benchLedger,
                    "also each speed shortcut's gain on the full frame, with and without it");

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // Help and version are successes; every usage error exits 2.
        return app.exit(e) == 0 ? 0 : 2;
    }
    LogLevel level = o.verbose >= 2   ? LogLevel::debug
                     : o.verbose == 1 ? LogLevel::info
                                      : LogLevel::warn;
    if (!o.logLevel.empty()) log::parseLevel(o.logLevel, level);
    log::setLevel(level);
    // A class or mode registered twice would bind to whichever came first: refuse to start.
    std::vector<std::string> dup = Registry::global().problems();
    for (const auto& p : AutoplayCatalog::global().problems()) dup.push_back(p);
    if (!dup.empty()) {
        for (const auto& p : dup) log::error("{}", p);
        return 1;
    }

    if (*run && listCommands) {
        std::cout << scenarioCommandList();
        return 0;
    }
    if (*run && o.script.empty()) {
        log::error("run: needs a script file (.hps), or --commands");
        return 2;
    }
    if (*run) return runScript(o);
    if (*check) return checkScenes(o);
    if (*autoplay) return runAutoplayCommand(o);
    if (*demo) return runDemo(o);
    if (*replay) return runReplayCommand(o);
    if (*map) return runMapCommand(o);
    if (*bench) return runBenchCommand(o, !benchOneLevel, !benchAsWindow, benchLedger);
    if (o.headless) return runHeadless(o);
    if (!hasDisplay() && o.screenshot.empty()) {
        // No window could show anything: play a bounded headless run instead.
        Options h = o;
        h.headless = true;
        if (h.frames < 0) h.frames = kFallbackFrames;
        log::warn("no display: running headless for {} frames", h.frames);
        return runHeadless(h);
    }
    if (!o.watchFile.empty()) return watchRun(o);
    int rc = runWindowed(o);
    if (rc == 3 && o.screenshot.empty()) {
        log::warn("no window could be opened: running headless instead");
        Options h = o;
        h.headless = true;
        return runHeadless(h);
    }
    return rc;
}
