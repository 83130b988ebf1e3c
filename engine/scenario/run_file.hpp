#pragma once
// A recorded level run: what decides it (build, scene, where the clock, the random numbers,
// the store and the inputs stood when the level started, then every frame's time step and the
// inputs as the game read them), the vehicle's poses sampled for a ghost, and how it ended.
//
// The frames are kept encoded (RunFrameWriter / RunFrameReader): a frame with nothing new is
// part of a run-length count, so a minute of play takes a few KB. The file is the header
// fields in a fixed order, the frames, the poses and a checksum; every read is bounded and
// checked, so a damaged or hostile file gives an error, never a crash.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/platform/input.hpp"
#include "engine/store/store.hpp"
#include "engine/ui/ui_events.hpp"

namespace hp {

// Limits a file must keep: larger counts are a damaged file, not a long run.
inline constexpr size_t kMaxRunFileBytes = 16u << 20;
inline constexpr size_t kMaxRunText = 4096;
inline constexpr size_t kMaxRunListEntries = 4096;
inline constexpr uint64_t kMaxRunFrames = 10'000'000;

struct RunPose {
    float time = 0;        // seconds of level time
    uint32_t vehicle = 0;  // index into RunRecording::vehicles
    Vec3 position{0, 0, 0};
    Quat rotation = identityQuat();
};

struct RunStart {
    uint64_t seed = 1, draws = 0;  // the random sequence
    double time = 0, unscaledTime = 0, fixedOwed = 0;
    int64_t frameCount = 0;
    float timeScale = 1;
    bool held = false;
    int32_t screenWidth = 1280, screenHeight = 720;
    std::vector<std::pair<std::string, std::string>> bindings;
    std::vector<PlayerStore::Entry> store;
    std::vector<std::pair<std::string, int32_t>> values;  // RunStartValues, by name
};

struct RunEnd {
    std::string outcome;  // "won", "failed", "timed out", "left"
    double seconds = 0;   // level time
    int32_t hits = 0;
    uint64_t frames = 0;
    Vec3 position{0, 0, 0};
    Quat rotation = identityQuat();
};

struct RunRecording {
    std::string build;  // buildIdentity() of the recording program
    std::string scene;
    uint64_t sceneHash = 0;
    std::string levelKey;
    int32_t level = 0;
    bool bot = false;  // driven by the driver bot, which a replay puts on again
    RunStart start;
    std::string frames;  // RunFrameWriter's bytes
    std::vector<std::string> vehicles;
    std::vector<RunPose> poses;
    RunEnd end;
};

std::string encodeRun(const RunRecording& run);
// The run, or nothing with the reason in `error`.
std::optional<RunRecording> decodeRun(std::string_view bytes, std::string& error);

// One frame's inputs, as a replay feeds them before stepping the world.
struct RunInputChange {
    Input::Kind kind = Input::Kind::axis;
    std::string name;
    float value = 0;
    uint8_t bits = 0;
};
struct RunPointerEvent {
    UiEvents::PointerAction action = UiEvents::PointerAction::down;
    float x = 0, y = 0;
    int32_t pointer = 0;
};
struct RunFrame {
    float dt = 0;
    std::vector<RunInputChange> inputs;     // what changed since the frame before
    std::vector<RunPointerEvent> pointers;  // since the frame before, in order
    std::optional<std::pair<int32_t, int32_t>> screen;
};

class RunFrameWriter {
  public:
    // Appends one frame; changes only, the unchanged frames counted.
    void add(const RunFrame& f);
    // The bytes so far, with the pending count written out.
    std::string finish();
    uint64_t frames() const { return frames_; }

  private:
    void flushRepeat();
    uint32_t nameId(const std::string& name);
    std::string out_;
    std::vector<std::string> names_;
    float dt_ = -1;
    uint64_t repeat_ = 0, frames_ = 0;
};

class RunFrameReader {
  public:
    explicit RunFrameReader(std::string_view bytes) : bytes_(bytes) {}
    // The next frame; false at the end or on damage (error() says which).
    bool next(RunFrame& f);
    const std::string& error() const { return error_; }

  private:
    bool fail(std::string why);
    std::string_view bytes_;
    size_t at_ = 0;
    std::vector<std::string> names_;
    float dt_ = 0;
    bool haveDt_ = false;
    uint64_t repeat_ = 0, total_ = 0;
    std::string error_;
};

// 64-bit FNV-1a: the scene version and the file checksum.
uint64_t fnv1a64(std::string_view bytes, uint64_t h = 1469598103934665603ull);

}  // namespace hp
