// haulpark in the browser: the same game as the desktop window, on the page's canvas. The
// page's script (web/pre.js) has mounted the browser's lasting storage at /persist and the
// site's scenes and pictures at /scenes and /assets before this runs.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstdlib>
#include <string>

#include "engine/core/log.hpp"
#include "engine/core/world.hpp"
#include "engine/platform/application.hpp"
#include "engine/platform/data_files.hpp"
#include "engine/platform/settings.hpp"
#include "engine/render/window_app.hpp"
#include "engine/scenario/run_ghost.hpp"
#include "engine/scenario/run_recorder.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/sdk/analytics/analytics.hpp"
#include "engine/store/store.hpp"
#include "engine/ui/canvas.hpp"

using namespace hp;

namespace {

World* pageWorld = nullptr;  // the page's one world, for the page's own questions below

// The folder the page was loaded from, as a URL ending in '/'.
std::string siteFolder() {
    return emscripten_run_script_string(
        "location.href.replace(/[?#].*$/, '').replace(/[^/]*$/, '')");
}

}  // namespace

// What the page (its tests, a help overlay) may ask the game: read-only.
extern "C" {

// The active scene's name.
EMSCRIPTEN_KEEPALIVE const char* hp_scene() {
    static std::string name;
    name = pageWorld ? pageWorld->activeScene().name() : "";
    return name.c_str();
}

// "x y width height" in canvas pixels of the UI element at `path` ("/Canvas/MainPanel/Play")
// while it is shown; empty when there is none.
EMSCRIPTEN_KEEPALIVE const char* hp_element(const char* path) {
    static std::string answer;
    answer.clear();
    GameObject* o = pageWorld && path ? pageWorld->find(path) : nullptr;
    if (o && o->activeInHierarchy())
        if (auto* rect = o->getComponent<RectTransform>()) {
            Rect r = rect->screenRect();
            answer = fmt::format("{} {} {} {}", r.x, r.y, r.width, r.height);
        }
    return answer.c_str();
}

// The ghost driving in the level now: "best" (the player's best run), "hint" (the driver
// bot's) or "none".
EMSCRIPTEN_KEEPALIVE const char* hp_ghost() {
    if (!pageWorld || !RunGhost::of(*pageWorld).active()) return "none";
    return RunGhost::of(*pageWorld).isHint() ? "hint" : "best";
}
}

int main() {
    // Progress, settings and the analytics log live under the persistent folder.
    setenv("XDG_DATA_HOME", "/persist/data", 1);
    setenv("XDG_CONFIG_HOME", "/persist/config", 1);
    log::setLevel(LogLevel::info);
    // The page's frames run after main() has gone: the world and its store live as long as
    // the page.
    World& world = *new World;
    pageWorld = &world;
    Settings::of(world).load(Settings::defaultPath());
    PlayerStore& store = *new PlayerStore(PlayerStore::open(PlayerStore::defaultPath()));
    analytics::Analytics::of(world).setDataFolder(PlayerStore::defaultPath().parent_path());
    world.setStore(&store);
    // Every level run is recorded; the last and best of each level are kept beside the
    // progress, in the browser's storage.
    RunRecorder::of(world);
    DataFiles::of(world).setFolder(PlayerStore::defaultPath().parent_path() / "runs");
    // The best run drives along as the ghost. The driver bot's runs (SHOW ME) are not part of
    // the site.
    RunGhost::of(world);
    SceneManager& scenes = SceneManager::of(world);
    if (!scenes.setBuildList("/scenes/scenes.json")) {
        log::error("no usable build list in /scenes");
        return 2;
    }
    // The consent and splash pictures are fetched from the site, as a phone fetches them.
    world.application().setStreamingAssetsPath(siteFolder() + "streaming");
    if (!scenes.loadSceneNow(0)) return 2;
    double cssW = 0, cssH = 0;
    emscripten_get_element_css_size("#canvas", &cssW, &cssH);
    WindowOptions w;
    w.width = std::max(1, static_cast<int>(cssW));
    w.height = std::max(1, static_cast<int>(cssH));
    w.assetDirs = {"/assets"};
    w.msaa = 0;  // a phone's pixels are small; its frame budget is not
    return runWindow(world, w);
}
