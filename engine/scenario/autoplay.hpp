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

// Prints one line per level and a summary; 0 when every level played was won.
int runAutoplay(World& world, const AutoplayOptions& options, std::ostream& out);

}  // namespace hp
