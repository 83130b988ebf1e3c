#pragma once
// Plays recorded runs back: headless to check the ending (haulpark replay FILE), or frame by
// frame for a front end that draws them (RunPlayback).
//
// A run replays to the bit only on the build that recorded it and on the same version of its
// scene; others are refused with the reason. A player's run gets the recorded inputs before
// each frame; a bot's run gets the driver bot again, as autoplay gave it.
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/object.hpp"
#include "engine/scenario/autoplay_rules.hpp"
#include "engine/scenario/run_file.hpp"

namespace hp {

class GameObject;
class World;

// Why this program cannot replay the run to the bit (another build, another version of its
// scene, a scene it does not have); empty when it can.
std::string replayRefusal(World& world, const RunRecording& run);

// Reads and checks a run file; nothing, with the reason, when it cannot be used.
std::optional<RunRecording> readRunFile(const std::filesystem::path& file, std::string& error);

// True while a recorded run plays in this world (headless, --replay or the pause panel's
// REPLAY), from the playback's making to its end: what the level does then is the recording's,
// not the player's, and is not reported as play.
bool playingBack(World& world);

class RunPlayback {
  public:
    RunPlayback(World& world, RunRecording run);
    ~RunPlayback();
    // Loads the run's scene with the world as the run found it; an error text, empty when
    // playing can begin.
    std::string start();
    // Feeds the next frame's inputs and returns its time step; nothing once the recording
    // has no more frames.
    std::optional<float> feedNext();
    // After the world stepped the frame that feedNext() gave.
    void afterFrame();
    // Steps the world through the recorded frames that `seconds` more of recorded time owe
    // (a few at most, so a slow machine falls behind rather than stalls). False once the run
    // has ended or has no more frames.
    bool advance(double seconds);
    const RunRecording& run() const { return run_; }
    uint64_t framesPlayed() const { return played_; }

  private:
    World& world_;
    RunRecording run_;
    class Frames;
    std::unique_ptr<Frames> frames_;
    std::unique_ptr<AutoplayRules> botRules_;
    Ref<GameObject> driving_;
    int leg_ = 0;
    uint64_t played_ = 0;
    double owed_ = 0;  // recorded time not yet played
    bool ended_ = false;
};

struct ReplayReport {
    std::string error;  // it could not be played: refused, damaged
    RunEnd end;
    std::vector<std::string> differences;  // from the recorded ending; none: the same to the bit
};

// Plays the whole run headless.
ReplayReport replayRun(World& world, const RunRecording& run);

// haulpark replay FILE: one line with the replay's ending and whether it is the recorded
// one. 0 when it is, 1 when it differs, 2 when the file was refused or is damaged.
int runReplayFile(World& world, const std::filesystem::path& file, std::ostream& out);
// Each file (a folder: its .hprun files, by name) in turn, one line each, then a summary line
// when there was more than one. 0 when every one is its recording to the bit, 2 when one could
// not be played, else 1.
int runReplayFiles(World& world, const std::vector<std::filesystem::path>& files,
                   std::ostream& out);

}  // namespace hp
