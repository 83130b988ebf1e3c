#pragma once
// Records every level run: from the moment a level scene (one the driver bot has rules for)
// starts until the level ends (the rules' outcome) or the scene is left. What the run started
// from is taken when the scene starts, each frame's time step and inputs at the frame's start,
// the vehicle's pose four times a second, the ending when the rules see one.
//
// A finished run is kept in the data files as the level's last run, and as its best run when
// it was won faster (then with fewer hits) than the best kept so far.
//
// To play a recording back, replayNext() hands the recorder the run: when its scene starts,
// the clock, random numbers, store, key bindings and game values are put back as they were,
// and the run is followed (poses, ending) without recording a new one.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/object.hpp"
#include "engine/core/world.hpp"
#include "engine/scenario/autoplay_rules.hpp"
#include "engine/scenario/run_file.hpp"

namespace hp {

class GameObject;

// Process-wide game values a level reads that no scene or store holds (a counter of the game
// kept across scenes): recorded when a level starts, put back when it is replayed. The game
// adds its own; the engine adds the driving preset.
class RunStartValues {
  public:
    struct Value {
        std::string name;
        std::function<int32_t(World&)> get;
        std::function<void(World&, int32_t)> set;
    };
    static RunStartValues& global();
    void add(Value v) { values_.push_back(std::move(v)); }
    const std::vector<Value>& values() const { return values_; }

  private:
    std::vector<Value> values_;
};

// "G160_Parking-level09-best.hprun": the data file of a level's kept run.
std::string keptRunName(const std::string& scene, int level, std::string_view which);

class RunRecorder : public System {
  public:
    explicit RunRecorder(World& world);
    ~RunRecorder() override;
    static RunRecorder& of(World& world) { return world.system<RunRecorder>(); }

    // On unless switched off.
    void setRecording(bool on) { recording_ = on; }
    // The driver bot drives the runs from now on: kept in them, so a replay puts it on again.
    void setBotDriven(bool bot) { bot_ = bot; }
    // Every finished run is also written to this folder (autoplay --record), as
    // SCENE-levelNN.hprun; empty: none.
    void setCopyFolder(std::filesystem::path dir) { copyFolder_ = std::move(dir); }
    // Called with each finished run, recorded or replayed.
    std::function<void(const RunRecording&)> onFinished;

    // The next start of the run's scene replays it (see above).
    void replayNext(RunRecording run);
    // A run is being recorded or replayed now.
    bool active() const { return run_ != nullptr; }
    bool replaying() const { return run_ && replaying_; }
    // The last run that finished (recorded or replayed), if any.
    const std::optional<RunRecording>& lastFinished() const { return last_; }
    // How many times in a row the level ended failed (or out of time) since it was last won.
    int failuresInARow(const std::string& scene, int level) const;
    // Ends the run now with this outcome (a replay that ran out of frames).
    void finishNow(const std::string& outcome);
    // Gives up the run now: neither kept nor counted.
    void dropCurrent();

    // The scene file's version: a hash of its bytes (kept while the file is unchanged).
    uint64_t sceneVersion(const std::filesystem::path& file);

    void sceneStarting(Scene& scene) override;
    void frameStarting(float dt) override;
    void frameEnded() override;

  private:
    struct SceneVersion {
        std::string file;
        std::uintmax_t size = 0;
        std::filesystem::file_time_type modified;
        uint64_t hash = 0;
    };
    struct InputSeen {
        float value = 0;
        uint8_t bits = 0;
        bool present = false;
    };
    void begin(Scene& scene, const AutoplayCatalog::Entry& entry);
    RunStart takeStart();
    void restoreStart(const RunRecording& run);
    void recordFrame(float dt);
    void samplePose(bool force);
    void finish(const std::string& outcome);
    void keep(const RunRecording& run);
    // The file's size and time now (no hash); a file that cannot be read gives an empty one.
    static SceneVersion stampOf(const std::filesystem::path& file);
    // The stamped file's version, or 0 (no version) when it changed since it was stamped.
    uint64_t versionOfStamped(const SceneVersion& stamp);

    World& world_;
    bool recording_ = true;
    bool bot_ = false;
    std::filesystem::path copyFolder_;
    std::optional<RunRecording> pendingReplay_;

    // The run now.
    std::unique_ptr<RunRecording> run_;
    bool replaying_ = false;
    std::unique_ptr<AutoplayRules> rules_;
    RunFrameWriter frames_;
    std::map<std::pair<int, std::string>, InputSeen> inputs_;
    std::vector<RunPointerEvent> pointers_;
    std::pair<int32_t, int32_t> screen_{0, 0};
    uint64_t framesSeen_ = 0;
    // The run's scene file as its first frame found it; hashed when the run ends, since most
    // runs (a headless start, a level left at once) never need the hash.
    SceneVersion runScene_;
    double nextPose_ = 0;
    Ref<GameObject> vehicle_;

    std::optional<RunRecording> last_;
    std::map<std::pair<std::string, int>, int> failures_;
    std::vector<SceneVersion> versions_;
};

}  // namespace hp
