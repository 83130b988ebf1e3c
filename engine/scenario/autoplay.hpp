#pragma once
// autoplay: the built-in driver plays levels headless and reports how each one ended.
//
// For every level it writes the level's index under `levelKey` (as the level buttons do),
// loads `scene` through the scene manager and steps the world at `fps` until the level ends.
// What "won", "lost", "the player's vehicle" and "its route" mean comes from the rules the
// game registered for the scene (engine/scenario/autoplay_rules.hpp).
#include <iosfwd>
#include <string>

namespace hp {

class World;

struct AutoplayOptions {
    std::string scene;     // level scene to play
    std::string levelKey;  // the mode's selected-level key
    int levelCount = 0;    // levels of the mode, for `level` < 0
    int level = -1;        // one level index, or all when negative
    float fps = 60;
    // A level that shows no panel within this much game time counts as timed out.
    float maxGameSeconds = 900;
};

// Prints one line per level and a summary; 0 when every level played was won, 2 when the
// scene has no autoplay rules.
int runAutoplay(World& world, const AutoplayOptions& options, std::ostream& out);

// Every level of every mode the driver can play, mode by mode through each mode's own level
// key and scene: one line per level, one per mode and a grand total; 0 when all were won.
int runAutoplayAllModes(World& world, std::ostream& out);

// The first level of every mode the driver can play: one line each and a closing line; 0 when
// all were won.
int runAutoplayDemo(World& world, std::ostream& out);

}  // namespace hp
