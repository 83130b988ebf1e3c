#pragma once
// autoplay: the built-in driver plays levels headless and reports how each one ended.
//
// For every level it writes the level's index under `levelKey` (as the level buttons do),
// loads `scene` through the scene manager and steps the world at `fps` until the level ends.
// What "won", "lost", "the player's vehicle" and "its route" mean comes from the rules the
// game registered for the scene (engine/scenario/autoplay_rules.hpp).
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "engine/core/world.hpp"
#include "engine/scenario/autoplay_rules.hpp"

namespace hp {

// How one level went, for callers that want more than the printed lines (bench, tests).
struct AutoplayLevelResult {
    int level = 0;
    std::string outcome;  // "won", "failed", "timed out"
    double gameSeconds = 0;
    int hits = 0;
    double timeAllowed = 0;       // the level's limit, 0 when it has none
    Vec3 endPosition{0, 0, 0};    // the last player vehicle's
    std::vector<Vec3> track;      // where the player's vehicles went, when recordTrack asks
    long long frames = 0;         // frames stepped after the load
    double frameWallSeconds = 0;  // wall time inside those frames, when timeFrames asks
    double wallSeconds = 0;       // with the scene load
};

struct AutoplayOptions {
    std::string scene;     // level scene to play
    std::string levelKey;  // the mode's selected-level key
    int levelCount = 0;    // levels of the mode, for `level` < 0
    int level = -1;        // one level index, or all when negative
    float fps = 60;
    // A level that shows no panel within this much game time counts as timed out.
    float maxGameSeconds = 900;
    // Headless play skips what only feeds the picture (see World::drawsPicture); false plays
    // as the window does.
    bool skipPicture = true;
    // Called after every frame of play, when given, with the vehicle the driver drives (null
    // while it drives none).
    std::function<void(World&, GameObject* vehicle)> afterFrame;
    // Filled with one entry per level played, when given.
    std::vector<AutoplayLevelResult>* results = nullptr;
    // Times each frame for AutoplayLevelResult::frameWallSeconds (two clock reads a frame).
    bool timeFrames = false;
    // Keeps the driven vehicle's position every tenth of a second in AutoplayLevelResult::track.
    bool recordTrack = false;
    // Prints nothing per level (the caller reports from `results`).
    bool quiet = false;
    // Each level's line also gives the end position to the last bit and the frame count, so
    // two builds can be shown to play exactly alike.
    bool exact = false;
    // Every level's run is also written into this folder (see RunRecorder), when given.
    std::filesystem::path recordDir;
};

// Prints one line per level (with the game time as a share of the level's limit) and a summary
// (with the shares from first to last level); 0 when every level played was won, 2 when the
// scene has no autoplay rules.
int runAutoplay(World& world, const AutoplayOptions& options, std::ostream& out);

// Every level of each of `modes` (the catalog's entries, in order), each mode played as
// runAutoplay plays all of its levels: one line per level, one per mode and a grand total; 0
// only when every level of every mode was won.
int runAutoplayAllModes(World& world, const std::vector<const AutoplayCatalog::Entry*>& modes,
                        std::ostream& out, bool exact = false,
                        const std::filesystem::path& recordDir = {});

// The driver bot in a world that is played as usual (the window): once `drive` named the level
// scene, the end of each frame after that scene loaded gives a newly driven vehicle its leg of
// the route, as autoplay does.
class AutoplayDriver final : public System {
  public:
    explicit AutoplayDriver(World& world) : world_(world) {}
    // False when the bot has no rules for the scene.
    bool drive(std::string scene);
    void frameEnded() override;

  private:
    World& world_;
    std::string scene_;
    std::unique_ptr<AutoplayRules> rules_;
    bool loaded_ = false;
    int leg_ = -1;
    Ref<GameObject> driving_;
};

// The first level of every mode the driver can play: one line each and a closing line; 0 when
// all were won.
int runAutoplayDemo(World& world, std::ostream& out);

}  // namespace hp
