#pragma once
// The ghost: a kept run's vehicle drawn driving along, translucent, while the player plays the
// level. It is only a pose for the picture (sampled while the run was recorded, interpolated
// here at the level's time): nothing of it is in the scene, so it never collides or counts.
//
// When a level scene starts, the ghost is the level's best run (when the settings allow and
// the run was recorded on this version of the scene), or a run handed over with showNext()
// for that start (the hint: the driver bot's winning run), which wins over the setting.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "engine/core/world.hpp"
#include "engine/scenario/run_file.hpp"

namespace hp {

class GameObject;

class RunGhost : public System {
  public:
    explicit RunGhost(World& world) : world_(world) {}
    static RunGhost& of(World& world) { return world.system<RunGhost>(); }

    // This run is the ghost the next time its scene starts at its level.
    void showNext(RunRecording run);
    // Where the driver bot's winning runs are (autoplay --record DIR): the hints.
    void setHintFolder(std::filesystem::path dir) { hintFolder_ = std::move(dir); }
    // The bot's run of a level, when there is one for this version of its scene.
    std::optional<RunRecording> hintRun(const std::string& scene, int level);
    bool hintAvailable(const std::string& scene, int level) {
        return hintRun(scene, level).has_value();
    }
    // The bot's run becomes the ghost of the level's next start; false when there is none.
    bool showHint(const std::string& scene, int level);
    // Whether a ghost drives in the level now, and whether it is a hint.
    bool active() const { return !poses_.empty(); }
    bool isHint() const { return hint_; }

    struct Pose {
        GameObject* vehicle = nullptr;  // whose look the ghost has
        Vec3 position{0, 0, 0};
        Quat rotation = identityQuat();
    };
    // Where the ghost is now; nothing when there is none or its vehicle is not in the scene.
    std::optional<Pose> now();
    // The pose at level time t (exposed for the renderer's tests and the hint's check).
    std::optional<Pose> at(double t);

    void sceneStarting(Scene& scene) override;

  private:
    void take(RunRecording run, bool hint);
    World& world_;
    std::filesystem::path hintFolder_;
    std::optional<RunRecording> next_;
    std::vector<RunPose> poses_;
    std::vector<std::string> vehicles_;
    std::vector<Ref<GameObject>> found_;
    bool hint_ = false;
};

}  // namespace hp
