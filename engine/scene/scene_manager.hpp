#pragma once
// Scene manager: the build list, loading by name or build index (now, at the end of the frame,
// or in the background), and the keep-alive rule: a load destroys every object of the scene
// being left except those moved to the keep-alive scene (World::keepAlive).
//
//   auto& scenes = SceneManager::of(world);
//   scenes.setBuildList("scenes/scenes.json");   // {"scenes": ["Splash", "M160_Menu", ...]}
//   scenes.loadSceneNow(0);                       // start-up
//   scenes.loadScene("G160_Selection");           // from a button: at the end of this frame
//   auto op = scenes.loadSceneAsync(1);           // in a routine: co_await *op;
#include <cstdint>
#include <deque>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/routine.hpp"
#include "engine/core/world.hpp"
#include "engine/scene/scene_document.hpp"

namespace hp {

// Reads {"scenes": ["A", "B", ...]}: names in build order, each non-empty and listed once.
// Returns false (with the problems) when the file is unusable.
bool readBuildList(const std::filesystem::path& file, std::vector<std::string>& names,
                   std::vector<SceneProblem>& problems);

// What a scene change request came to.
enum class SceneChangeStatus : uint8_t {
    ok,            // the scene is active now
    deferred,      // accepted: it loads at the end of this frame (or in the background)
    unknownScene,  // no build-list entry, search folder or valid name for it
    invalidScene,  // its file is unreadable or has problems; the current scene stays
};

struct SceneChange {
    SceneChangeStatus status = SceneChangeStatus::ok;
    std::string scene;

    bool failed() const {
        return status == SceneChangeStatus::unknownScene ||
               status == SceneChangeStatus::invalidScene;
    }
    // True only when the scene is active now; a deferred change is not done yet.
    operator bool() const { return status == SceneChangeStatus::ok; }
};

const char* toString(SceneChangeStatus s);

// A background load. The file is read and checked on a worker thread; the switch to the new
// scene happens on the main thread at the end of a frame.
class AsyncOperation : public std::enable_shared_from_this<AsyncOperation> {
  public:
    // 0 while the file is being read, 0.9 once it is ready (and for as long as activation is
    // held back), 1 when the new scene is active.
    float progress() const;
    bool isDone() const { return done_; }
    // Done without loading: the scene had problems (logged, and kept here); the current scene
    // stays.
    bool failed() const { return failed_; }
    const std::vector<SceneProblem>& problems() const { return problems_; }
    const std::string& sceneName() const { return name_; }

    // While false, a ready load waits at progress 0.9.
    bool allowSceneActivation = true;

    // `co_await *op` in a Routine resumes on the first frame after the load is done.
    WaitUntil operator co_await() const;

  private:
    friend class SceneManager;
    bool ready() const;

    std::string name_;
    int index_ = -1;
    std::string file_;
    mutable std::future<SceneDocument> future_;
    std::optional<SceneDocument> doc_;
    bool checked_ = false;
    bool done_ = false;
    bool failed_ = false;
    std::vector<SceneProblem> problems_;
};

// `co_await op` on the shared handle, the same as `co_await *op`.
WaitUntil operator co_await(const std::shared_ptr<AsyncOperation>& op);

class SceneManager : public System {
  public:
    explicit SceneManager(World& world) : world_(world) {}
    ~SceneManager() override;
    static SceneManager& of(World& world) { return world.system<SceneManager>(); }

    // --- build list ---
    // Scene NAME lives in NAME.scene.json beside the list. Problems are logged; on failure the
    // previous list stays.
    bool setBuildList(const std::filesystem::path& scenesJson);
    // More folders where scenes are found by name (test scenes: build index -1).
    void addSearchDir(const std::filesystem::path& dir);
    int sceneCount() const { return static_cast<int>(names_.size()); }
    // Name at a build index, or "" when out of range.
    std::string sceneName(int index) const;
    // Build index of a scene, or -1 when it is not in the build list.
    int buildIndexOf(std::string_view name) const;
    // The file a scene is read from, or empty when no folder has it.
    std::filesystem::path sceneFile(std::string_view name) const;

    // --- loading ---
    // At the end of the current frame: game code asks from inside a step or a button.
    // Deferred, or unknownScene at once; a file found broken at the end of the frame is logged.
    SceneChange loadScene(std::string_view name);
    SceneChange loadScene(int index);
    // At once, from outside any component step (start-up, the scenario runner). A scene with
    // problems is refused: each problem is logged and the current scene stays. Asked during a
    // frame, the load is deferred to its end (and says so).
    SceneChange loadSceneNow(std::string_view name);
    SceneChange loadSceneNow(int index);
    // In the background; never null. An unknown scene gives an operation already failed.
    // When the world waits for background work (headless runs), the load lands at the end of
    // the frame it was asked in; otherwise once the worker is done.
    std::shared_ptr<AsyncOperation> loadSceneAsync(std::string_view name);
    std::shared_ptr<AsyncOperation> loadSceneAsync(int index);

    Scene& activeScene() { return world_.activeScene(); }
    // A loadScene request or a background load not yet done.
    bool loadPending() const { return pending_.has_value() || !async_.empty(); }

    void endOfFrame() override;

  private:
    bool resolve(std::string_view name, std::string& file, std::string& error) const;
    // Replaces the active scene with a checked document; false (nothing changed) on problems.
    SceneChange unknown(std::string_view name, const std::string& error) const;
    bool activate(std::shared_ptr<const SceneDocument> doc, const std::string& name, int index,
                  const std::string& file);
    void runAsync();
    // The checked document of a file, reused while the file is unchanged: a restart reloads
    // the scene it is in, and the driver bot plays level after level of one scene.
    std::shared_ptr<const SceneDocument> document(const std::string& file);

    struct CachedDocument {
        std::string file;
        std::uintmax_t size = 0;
        std::filesystem::file_time_type modified;
        std::shared_ptr<const SceneDocument> doc;
    };

    World& world_;
    std::optional<CachedDocument> lastDocument_;
    std::filesystem::path buildDir_;
    std::vector<std::string> names_;
    std::vector<std::filesystem::path> searchDirs_;
    std::optional<std::string> pending_;
    std::deque<std::shared_ptr<AsyncOperation>> async_;
};

}  // namespace hp
