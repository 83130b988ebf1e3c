/*
 * Turns requests for a scene, by name or build index, into a switch of the world's active scene. A
 * request is resolved to a file through the build list and the search folders, the file becomes a
 * SceneDocument, and activate() puts the checked document in place of the current scene. Direct
 * loads do this at once, deferred ones leave a name in pending_, and async ones parse on a worker
 * and queue in async_. endOfFrame() serves the pending name first, then the queue. A document with
 * problems is refused before the world is touched, so the running scene survives a bad file.
 */
#include "engine/scene/scene_manager.hpp"

#include <fmt/format.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <unordered_set>

#include "engine/core/log.hpp"
#include "engine/scene/scene_file.hpp"

namespace hp {

namespace fs = std::filesystem;

namespace {

// The name gets ".scene.json" appended and is joined to a folder, so separators are refused to
// keep the result directly inside that folder. "Level1" passes; "sub/Level1" and ".." do not.
bool validSceneName(std::string_view name) {
    // A NUL would end the path early, at the folder itself.
    return !name.empty() && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos && name.find('\\') == std::string_view::npos &&
           name != "." && name != "..";
}

void logRefusal(std::string_view name, const std::vector<SceneProblem>& problems) {
    for (auto& p : problems) log::error("scene problem: {}", p.toString());
    log::error("scene '{}' not loaded: {} problem(s); the current scene stays", name,
               problems.size());
}

}  // namespace

// All or nothing: `names` is replaced only when the whole list is good, while each bad entry adds
// its own problem, so one run shows them all.
bool readBuildList(const fs::path& file, std::vector<std::string>& names,
                   std::vector<SceneProblem>& problems) {
    const std::string label = file.string();
    // The caller's vector may already hold problems; success is judged by whether this call added
    // more.
    const size_t before = problems.size();
    auto problem = [&](std::string field, std::string message) {
        problems.push_back({label, "", std::move(field), std::move(message)});
    };
    std::string text, why;
    if (!readTextFile(label, text, &why)) {
        problem("", "cannot read the build list: " + why);
        return false;
    }
    nlohmann::json j;
    try {
        j = nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        problem("", fmt::format("malformed JSON at byte {}: {}", e.byte, e.what()));
        return false;
    } catch (const nlohmann::json::exception& e) {
        problem("", std::string("malformed JSON: ") + e.what());
        return false;
    }
    // For a non-object, `list` is only a placeholder: the test below checks is_object() first and
    // never dereferences it.
    auto list = j.is_object() ? j.find("scenes") : j.end();
    if (!j.is_object() || list == j.end() || !list->is_array()) {
        problem("scenes", "a build list is {\"scenes\": [\"Name\", ...]}");
        return false;
    }
    std::vector<std::string> out;
    std::unordered_set<std::string> seen;
    for (size_t i = 0; i < list->size(); ++i) {
        const auto& e = (*list)[i];
        std::string where = fmt::format("scenes[{}]", i);
        if (!e.is_string() || !validSceneName(e.get_ref<const std::string&>())) {
            problem(where, "expected a scene name, found " + e.dump());
            continue;
        }
        // With ["A", "B", "A"] the problem names scenes[2]. Names must be unique because
        // buildIndexOf() returns the first match, so a second entry's index could not be found by
        // name.
        if (!seen.insert(e.get<std::string>()).second)
            problem(where, fmt::format("'{}' is listed twice", e.get<std::string>()));
        out.push_back(e.get<std::string>());
    }
    if (problems.size() != before) return false;
    names = std::move(out);
    return true;
}

const char* toString(SceneChangeStatus s) {
    switch (s) {
        case SceneChangeStatus::ok:
            return "ok";
        case SceneChangeStatus::deferred:
            return "deferred";
        case SceneChangeStatus::unknownScene:
            return "unknown scene";
        case SceneChangeStatus::invalidScene:
            return "invalid scene file";
    }
    return "?";
}

// --- AsyncOperation ---

bool AsyncOperation::ready() const {
    // runAsync() moves the result out of the future into doc_, which leaves the future invalid.
    // Without this test a load held back by allowSceneActivation would stop counting as ready.
    if (doc_) return true;
    return future_.valid() &&
           future_.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

// Moves in steps: 0 while the worker runs, 0.9 once the document can be collected, 1 when done. A
// failed load also reports 1, since failure sets done_ too.
float AsyncOperation::progress() const {
    if (done_) return 1.f;
    return ready() ? 0.9f : 0.f;
}

// The condition holds a shared pointer, so the operation outlives the wait even if the caller
// drops its own. shared_from_this() needs the operation to be owned by a shared_ptr already.
WaitUntil AsyncOperation::operator co_await() const {
    auto self = shared_from_this();
    return WaitUntil{[self] { return self->isDone(); }};
}

WaitUntil operator co_await(const std::shared_ptr<AsyncOperation>& op) {
    return op->operator co_await();
}

// --- SceneManager ---

SceneManager::~SceneManager() {
    // Worker threads only read files and the registry; their futures wait for them.
    async_.clear();
}

// On failure the previous names and folder stay in use. The folder of the list file becomes the
// first place where scene files are looked for.
bool SceneManager::setBuildList(const fs::path& scenesJson) {
    std::vector<std::string> names;
    std::vector<SceneProblem> problems;
    if (!readBuildList(scenesJson, names, problems)) {
        for (auto& p : problems) log::error("build list: {}", p.toString());
        return false;
    }
    names_ = std::move(names);
    buildDir_ = scenesJson.parent_path();
    return true;
}

void SceneManager::addSearchDir(const fs::path& dir) {
    searchDirs_.push_back(dir);
}

std::string SceneManager::sceneName(int index) const {
    if (index < 0 || index >= sceneCount()) return {};
    return names_[static_cast<size_t>(index)];
}

int SceneManager::buildIndexOf(std::string_view name) const {
    for (size_t i = 0; i < names_.size(); ++i)
        if (names_[i] == name) return static_cast<int>(i);
    return -1;
}

// A listed scene gets its path without a check that the file exists, so a missing one shows up as
// a read problem rather than an unknown scene. Other names are tried in the build folder, then in
// the search folders in the order they were added. An empty path means an invalid name or no
// match.
fs::path SceneManager::sceneFile(std::string_view name) const {
    if (!validSceneName(name)) return {};
    const std::string file = std::string(name) + ".scene.json";
    if (buildIndexOf(name) >= 0) return buildDir_ / file;
    std::error_code ec;
    if (!buildDir_.empty() && fs::exists(buildDir_ / file, ec)) return buildDir_ / file;
    for (auto& d : searchDirs_)
        if (fs::exists(d / file, ec)) return d / file;
    return {};
}

bool SceneManager::resolve(std::string_view name, std::string& file, std::string& error) const {
    fs::path p = sceneFile(name);
    if (p.empty()) {
        error = validSceneName(name)
                    ? fmt::format("scene '{}' is neither in the build list nor in a search folder",
                                  name)
                    : fmt::format("'{}' is not a scene name", name);
        return false;
    }
    file = p.string();
    return true;
}

SceneChange SceneManager::unknown(std::string_view name, const std::string& error) const {
    log::error("loadScene: {}", error);
    return {SceneChangeStatus::unknownScene, std::string(name)};
}

// Records the name for endOfFrame(); the last request in a frame wins. The name is resolved here
// as well, so an unknown one is reported at the call and leaves an earlier pending load alone.
SceneChange SceneManager::loadScene(std::string_view name) {
    std::string file, error;
    if (!resolve(name, file, error)) return unknown(name, error);
    if (pending_) log::debug("loadScene: '{}' replaces the pending load of '{}'", name, *pending_);
    pending_ = std::string(name);
    return {SceneChangeStatus::deferred, std::string(name)};
}

// Index 5 of 3 scenes gives unknownScene with the name "#5", since there is no real name to
// return.
SceneChange SceneManager::loadScene(int index) {
    if (index < 0 || index >= sceneCount())
        return unknown(fmt::format("#{}", index),
                       fmt::format("build index {} out of range ({} scenes)", index, sceneCount()));
    return loadScene(names_[static_cast<size_t>(index)]);
}

SceneChange SceneManager::loadSceneNow(std::string_view name) {
    if (world_.inComponentSteps()) {
        // Replacing the scene now would free the component that is asking.
        log::warn("loadSceneNow('{}') during a frame: loading at the end of the frame instead",
                  name);
        return loadScene(name);
    }
    std::string file, error;
    if (!resolve(name, file, error)) return unknown(name, error);
    std::shared_ptr<const SceneDocument> doc = document(file);
    if (!doc->ok()) {
        logRefusal(name, doc->problems);
        return {SceneChangeStatus::invalidScene, std::string(name)};
    }
    if (!activate(doc, std::string(name), buildIndexOf(name), file))
        return {SceneChangeStatus::invalidScene, std::string(name)};
    return {SceneChangeStatus::ok, std::string(name)};
}

// Keeps the last good document, so reloading the same unchanged file skips the parse and reuses
// the build layout stored in the document. Path, size and modification time must all match.
std::shared_ptr<const SceneDocument> SceneManager::document(const std::string& file) {
    // Size and time are taken before the read. If the file is rewritten in between, the entry
    // carries the older stamp and the next call reads again instead of serving stale content.
    std::error_code ec1, ec2;
    auto size = std::filesystem::file_size(file, ec1);
    auto modified = std::filesystem::last_write_time(file, ec2);
    bool known = !ec1 && !ec2;
    if (known && lastDocument_ && lastDocument_->file == file && lastDocument_->size == size &&
        lastDocument_->modified == modified)
        return lastDocument_->doc;
    auto doc = std::make_shared<const SceneDocument>(readSceneDocumentFile(file));
    // A document with problems is not kept, so the next attempt reads the file again.
    if (known && doc->ok()) lastDocument_ = CachedDocument{file, size, modified, doc};
    return doc;
}

SceneChange SceneManager::loadSceneNow(int index) {
    if (index < 0 || index >= sceneCount())
        return unknown(fmt::format("#{}", index),
                       fmt::format("build index {} out of range ({} scenes)", index, sceneCount()));
    return loadSceneNow(names_[static_cast<size_t>(index)]);
}

// Returns an operation even on failure: an unresolved name gives one already done and failed,
// which is not queued. Otherwise the build index is fixed now and runAsync() does the rest on the
// main thread.
std::shared_ptr<AsyncOperation> SceneManager::loadSceneAsync(std::string_view name) {
    auto op = std::make_shared<AsyncOperation>();
    op->name_ = std::string(name);
    std::string error;
    if (!resolve(name, op->file_, error)) {
        log::error("loadSceneAsync: {}", error);
        op->problems_.push_back({"", "", "", error});
        op->done_ = op->failed_ = true;
        return op;
    }
    op->index_ = buildIndexOf(name);
    // Only file reading and the pure parse run on the worker; nothing there touches the world.
    op->future_ = std::async(std::launch::async, [file = op->file_] {
        std::string text, why;
        if (!readTextFile(file, text, &why)) {
            // A read failure travels as a document with one problem, so runAsync() refuses it the
            // same way as a bad scene.
            SceneDocument doc;
            doc.file = file;
            doc.problems.push_back({file, "", "", "cannot read the file: " + why});
            return doc;
        }
        // finishChecks() makes instances and belongs to the main thread, so runAsync() calls it
        // later.
        return parseScene(text, file);
    });
    async_.push_back(op);
    return op;
}

std::shared_ptr<AsyncOperation> SceneManager::loadSceneAsync(int index) {
    if (index < 0 || index >= sceneCount()) {
        auto op = std::make_shared<AsyncOperation>();
        std::string error =
            fmt::format("build index {} out of range ({} scenes)", index, sceneCount());
        log::error("loadSceneAsync: {}", error);
        op->problems_.push_back({"", "", "", error});
        op->done_ = op->failed_ = true;
        return op;
    }
    return loadSceneAsync(names_[static_cast<size_t>(index)]);
}

// The order matters: the old scene is replaced only after the check, and objects are built before
// activateScene() because they are not live until then. Problems found while building are logged,
// but the switch stands and the result is still true.
bool SceneManager::activate(std::shared_ptr<const SceneDocument> doc, const std::string& name,
                            int index, const std::string& file) {
    if (!doc->ok()) {
        logRefusal(name, doc->problems);
        return false;
    }
    if (doc->name != name)
        log::warn("scene file {} calls itself '{}'; loaded as '{}'", file, doc->name, name);
    Scene& scene = world_.replaceActiveScene(name, index);
    scene.setPath(file);
    // Counted before the document is moved away below. Passing the shared pointer picks the
    // overload that builds inactive groups on first use and keeps the document alive for them.
    const size_t objects = doc->objects.size();
    for (auto& p : instantiateScene(std::move(doc), world_, scene))
        log::error("scene problem: {}", p.toString());
    world_.activateScene(scene);
    log::info("scene '{}' loaded (build index {}, {} objects)", name, index, objects);
    return true;
}

// Serves loads strictly in request order: a front one that is unfinished or not allowed to
// activate holds back those behind it. Refused loads are dropped without ending the call. With A
// refused and B and C ready, one call drops A and activates B; C waits for the next.
void SceneManager::runAsync() {
    while (!async_.empty()) {
        // A copy, not a reference: the queue entry is popped below while the name, file and
        // document of the operation are still in use.
        std::shared_ptr<AsyncOperation> op = async_.front();
        // Headless, the frame waits for the worker: the outcome may not depend on its speed.
        if (world_.waitsForBackgroundWork() && !op->doc_ && op->future_.valid()) op->future_.wait();
        if (!op->ready()) return;
        if (!op->doc_) op->doc_ = op->future_.get();
        SceneDocument& doc = *op->doc_;
        // An operation waiting for permission comes through here every frame; the flag keeps the
        // checks to one run.
        if (!op->checked_) {
            finishChecks(doc);
            op->checked_ = true;
        }
        if (!doc.ok()) {
            // Known as soon as the file is read, whether or not activation is allowed yet.
            logRefusal(op->name_, doc.problems);
            op->problems_ = doc.problems;
            op->done_ = op->failed_ = true;
            op->doc_.reset();
            async_.pop_front();
            continue;
        }
        if (!op->allowSceneActivation) return;
        async_.pop_front();
        // The document moves to shared ownership because groups not built yet go on reading it
        // after this operation is finished.
        auto owned = std::make_shared<const SceneDocument>(std::move(doc));
        op->doc_.reset();
        activate(std::move(owned), op->name_, op->index_, op->file_);
        // Set after activation, so code waiting on the operation resumes with the new scene in
        // place.
        op->done_ = true;
        return;  // one scene switch per frame
    }
}

void SceneManager::endOfFrame() {
    if (pending_) {
        // The request is taken out and cleared before loading, so a loadScene() made while this
        // load runs is kept for the next frame instead of being wiped.
        std::string name = std::move(*pending_);
        pending_.reset();
        loadSceneNow(name);
    }
    runAsync();
}

}  // namespace hp
