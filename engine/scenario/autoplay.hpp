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
#include <string>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/scenario/autoplay_rules.hpp"

namespace hp {

class World;

// How one level went, for callers that want more than the printed lines (bench, tests).
struct AutoplayLevelResult {
    int level = 0;
    std::string outcome;  // "won", "failed", "timed out"
    double gameSeconds = 0;
    int hits = 0;
    Vec3 endPosition{0, 0, 0};    // the last player vehicle's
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
    // Called after every frame of play, when given.
    std::function<void(World&)> afterFrame;
    // Filled with one entry per level played, when given.
    std::vector<AutoplayLevelResult>* results = nullptr;
    // Times each frame for AutoplayLevelResult::frameWallSeconds (two clock reads a frame).
    bool timeFrames = false;
    // Each level's line also gives the end position to the last bit and the frame count, so
    // two builds can be shown to play exactly alike.
    bool exact = false;
    // Every level's run is also written into this folder (see RunRecorder), when given.
    std::filesystem::path recordDir;
};

// Prints one line per level and a summary; 0 when every level played was won, 2 when the
// scene has no autoplay rules.
int runAutoplay(World& world, const AutoplayOptions& options, std::ostream& out);

// Every level of each of `modes` (the catalog's entries, in order), each mode played as
// runAutoplay plays all of its levels: one line per level, one per mode and a grand total; 0
// only when every level of every mode was won.
int runAutoplayAllModes(World& world, const std::vector<const AutoplayCatalog::Entry*>& modes,
                        std::ostream& out, bool exact = false,
                        const std::filesystem::path& recordDir = {});

// The first level of every mode the driver can play: one line each and a closing line; 0 when
// all were won.
int runAutoplayDemo(World& world, std::ostream& out);

}  // namespace hp
