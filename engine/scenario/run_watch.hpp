#pragma once
// Watching the level's last run from inside the game (the pause panel's REPLAY). The game
// asks; the front end that draws (the window) plays the run in place of the world's own
// frames, at 1x, 2x or 4x, and afterwards the level starts again as it was before.
//
// While the run plays, the world uses a store of its own (the recording brings the progress
// it started from, and its ending writes there), and the key bindings and game values the
// recording put back are the player's again afterwards. The run being played when REPLAY was
// pressed is dropped, not kept: the level starts afresh after the replay.
#include <memory>
#include <optional>
#include <string>

#include "engine/core/world.hpp"
#include "engine/scenario/run_file.hpp"

namespace hp {

class PlayerStore;
class RunPlayback;

class RunWatch : public System {
  public:
    explicit RunWatch(World& world);
    ~RunWatch() override;
    static RunWatch& of(World& world) { return world.system<RunWatch>(); }

    // The last run of the level being played (the active scene at its level in the store),
    // when this build can play it back to the bit; nothing otherwise.
    std::optional<RunRecording> lastRun() const;
    // Asks for the level's last run to be watched from the front end's next frame; false
    // (logged) when there is none to watch.
    bool requestLastRun();

    // For the front end. True from a request until the level is back.
    bool busy() const { return pending_.has_value() || playback_ != nullptr; }
    // Instead of World::frame while busy: begins a requested run, plays `seconds` (wall time)
    // of it at the speed, holds its last frame a moment, then brings the level back.
    void play(double seconds);
    // Ends the watching at the next play().
    void stop() { stopping_ = true; }
    int speed() const { return speed_; }
    void setSpeed(int speed);  // 1, 2 or 4
    void nextSpeed() { setSpeed(speed_ == 4 ? 1 : speed_ * 2); }

    static constexpr double kHoldAtEnd = 1.5;  // seconds the last frame stays up

  private:
    struct Saved;
    void begin();
    void end();

    World& world_;
    std::optional<RunRecording> pending_;
    std::unique_ptr<RunPlayback> playback_;
    std::unique_ptr<PlayerStore> watchStore_;
    std::unique_ptr<Saved> saved_;
    int speed_ = 1;
    double heldFor_ = 0;
    bool stopping_ = false;
};

}  // namespace hp
