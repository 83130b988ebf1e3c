#pragma once
// autoplay: the built-in driver plays levels headless and reports how each one ended.
//
// For every level it writes the level's index under `levelKey` (as the level buttons do),
// loads `scene` through the scene manager, puts an Autopilot on the player's car and gives it
// the level's route from the scene (the first active object named "Route": its first leg's
// markers, the last one inside the goal), then steps the world at `fps` until a panel ends the
// level. The outcome is read from scene data through the class registry: the component with
// the fields "CompletePannel" and "FailPannel" (won / failed), a countdown's
// "timeToCompleteLevel" below 0 (timed out), and "starscount" for the hits taken.
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "engine/core/math.hpp"

namespace hp {

class World;

// How one level went, for callers that want more than the printed lines (bench, tests).
struct AutoplayLevelResult {
    int level = 0;
    std::string outcome;  // "won", "failed", "timed out"
    double gameSeconds = 0;
    int hits = 0;
    Vec3 endPosition{0, 0, 0};    // the last player car's
    long long frames = 0;         // frames stepped after the load
    double frameWallSeconds = 0;  // wall time of those frames only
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
};

// Prints one line per level and a summary; 0 when every level played was won.
int runAutoplay(World& world, const AutoplayOptions& options, std::ostream& out);

}  // namespace hp
