#pragma once
// haulpark bench: the simulation's figures in one run, headless, for every mode the driver bot
// can play (the rows of the autoplay catalog the game registers; level 0 of each is timed).
//
// Per mode: the driver bot plays the mode's levels (game seconds simulated per wall second, as
// `autoplay` counts them, scene loads included); then it plays the listed level three times at
// one frame per physics step and its frame (game + engine + physics) is timed per step, against
// two floors stepped beside it: a copy of that level's collision world in plain Bullet
// (BareBullet), once with Bullet's own ray tests and once with the exact box test ours uses,
// the driven vehicle (car or motorbike) put where the game has it before each step. Every
// figure gives the steps it timed.
// Then the largest scene of the build list is loaded cold (its file parsed again) and warm (the
// parsed document reused, as level changes do), and the process's peak resident memory ends it.
#include <iosfwd>
#include <string>
#include <vector>

namespace hp {

class World;

struct BenchLevel {
    std::string label;     // "car parking"
    std::string scene;     // its level scene
    std::string levelKey;  // the mode's selected-level key
    int levelCount = 0;
    int level = 0;  // the level whose frame is timed
};

struct BenchOptions {
    std::vector<BenchLevel> levels;  // empty: every mode of the autoplay catalog, level 0
    bool allLevels = true;  // play every level of each mode for the speed; else just `level`
    int repeats = 3;        // timings of the frame, the bare floor and the loads: min of these
    // False plays as the window does (camera placed, wheel models posed): the figures without
    // the headless skips, for comparison.
    bool shortcuts = true;
    // Also the ledger of speed shortcuts: each one's gain on the full frame, measured by
    // playing the timed levels with it and without it, in turn.
    bool ledger = false;
};

// Prints the figures; 0 unless a level could not be played or a scene not loaded.
int runBench(World& world, const BenchOptions& options, std::ostream& out);

}  // namespace hp
