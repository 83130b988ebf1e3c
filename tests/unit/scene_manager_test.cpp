// Scene manager (engine/scene): build list, loads now / at the end of the frame / in the
// background, refusal of a scene with problems, and what survives a load.
#include "engine/scene/scene_manager.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/reflect/registry.hpp"

namespace fs = std::filesystem;

namespace {

using hp::GameObject;
using hp::Ref;

// What the probes saw, in order.
std::vector<std::string>& events() {
    // One list for the whole test program, made on first use. It outlives each world, so SetUp
    // clears it, and tests clear it again before the step they want to observe.
    static std::vector<std::string> e;
    return e;
}

// Writes each lifecycle step to the shared list under its label. The label comes from the scene
// file, so an entry such as "awake root" also shows that fields are filled before awake runs.
class SmProbe : public hp::Component {
  public:
    std::string label;
    Ref<GameObject> buddy;
    void awake() override { events().push_back("awake " + label); }
    void onEnable() override { events().push_back("enable " + label); }
    void start() override { events().push_back("start " + label); }
    void onDisable() override { events().push_back("disable " + label); }
    void onDestroy() override { events().push_back("destroy " + label); }
};

// Asks for a load from inside its frame step, as a button handler would.
class SmLoader : public hp::Component {
  public:
    std::string next;
    // Set by a test to trigger one request in the next update.
    bool armed = false;
    // Stays true after the request, which lets lateUpdate record what the rest of that frame sees.
    bool asked = false;
    bool now = false;  // asks with loadSceneNow, as code that does not know it runs in a frame
    void update() override {
        if (!armed) return;
        // Cleared before the request, so one arming leads to one load even if the component lives
        // on.
        armed = false;
        asked = true;
        hp::SceneManager& scenes = hp::SceneManager::of(world());
        const hp::SceneChange got = now ? scenes.loadSceneNow(next) : scenes.loadScene(next);
        events().push_back("requested " + next);
        // The result goes to the shared list because the loader may be destroyed with its scene
        // when the frame ends; a member could not be read after that.
        events().push_back(std::string("result ") + hp::toString(got.status));
    }
    void lateUpdate() override {
        // The scene name tells whether the switch has already happened by the time of the late
        // step.
        if (asked) events().push_back("late step in " + world().activeScene().name());
    }
};

// Waits on a background load in two ways, through the shared pointer and through the operation
// itself, and notes which scene is active on resuming.
class SmAwaiter : public hp::Component {
  public:
    std::string resumedIn, resumedInDeref;
    // Taken by value: the coroutine keeps its own copy of the pointer, so the operation lives at
    // least as long as the wait.
    hp::Routine waitFor(std::shared_ptr<hp::AsyncOperation> op) {
        co_await op;
        resumedIn = world().activeScene().name();
    }
    hp::Routine waitForDeref(std::shared_ptr<hp::AsyncOperation> op) {
        // Awaits a plain reference, which owns nothing; the op parameter held by the coroutine
        // keeps the object alive.
        co_await *op;
        resumedInDeref = world().activeScene().name();
    }
};

}  // namespace

// The scene files say "friend", which is a C++ keyword and cannot name a member, hence buddy.
HP_REGISTER(SmProbe).field("label", &SmProbe::label).field("friend", &SmProbe::buddy);
// armed and now are not registered; tests set them in code, and until then update returns at once.
HP_REGISTER(SmLoader).field("next", &SmLoader::next);
HP_REGISTER(SmAwaiter);

namespace {

bool has(const std::string& e) {
    return std::find(events().begin(), events().end(), e) != events().end();
}
// Gives the first position, or -1 if the event never happened. A missing event therefore fails a
// "greater than" check against a valid position.
long indexOf(const std::string& e) {
    auto it = std::find(events().begin(), events().end(), e);
    return it == events().end() ? -1 : static_cast<long>(it - events().begin());
}

class SceneManagerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Removes what the previous test's probes left behind, including steps run while its world
        // was torn down.
        events().clear();
        // The list must be in place before a test loads by name or index. A fatal failure here
        // makes GoogleTest skip the test body.
        ASSERT_TRUE(scenes().setBuildList(dir / "scenes.json"));
    }
    // Looked up through the world, as SmLoader does, so test and component talk to the same
    // manager.
    hp::SceneManager& scenes() { return hp::SceneManager::of(world); }
    void frame() { world.frame(1.f / 60); }

    const fs::path dir = fs::path(HP_TEST_DATA_DIR) / "scenes";
    hp::World world;
};

TEST_F(SceneManagerTest, LoadsByNameAndByBuildIndex) {
    EXPECT_EQ(scenes().sceneCount(), 3);
    EXPECT_EQ(scenes().sceneName(1), "SmSecond");
    // An index past either end gives an empty name, not an error; valid ones here are 0 to 2.
    EXPECT_EQ(scenes().sceneName(3), "");
    EXPECT_EQ(scenes().sceneName(-1), "");
    EXPECT_EQ(scenes().buildIndexOf("SmSecond"), 1);
    EXPECT_EQ(scenes().buildIndexOf("SmExtra"), -1);

    ASSERT_TRUE(scenes().loadSceneNow("SmFirst"));
    hp::Scene& first = scenes().activeScene();
    EXPECT_EQ(first.name(), "SmFirst");
    EXPECT_EQ(first.buildIndex(), 0);
    EXPECT_EQ(first.path(), (dir / "SmFirst.scene.json").string());
    // Held as a Ref, not a raw pointer, so the test can still ask alive() after the next load has
    // destroyed the object.
    Ref<GameObject> root = world.find("/Root");
    ASSERT_TRUE(root.alive());
    EXPECT_NE(world.find("/Root/Kid"), nullptr);
    EXPECT_TRUE(root->isLive());
    EXPECT_TRUE(has("awake root") && has("awake kid") && has("enable keeper"));
    EXPECT_FALSE(has("start root")) << "start steps come with the first frame";
    frame();
    EXPECT_TRUE(has("start root"));
    // The reference written in the scene file has been resolved to the live Root object.
    EXPECT_EQ(world.find("/Keeper")->getComponent<SmProbe>()->buddy.tryGet(), root.tryGet());

    ASSERT_TRUE(scenes().loadSceneNow(1));
    EXPECT_EQ(scenes().activeScene().name(), "SmSecond");
    EXPECT_EQ(scenes().activeScene().buildIndex(), 1);
    // Checked without running a frame: loadSceneNow has torn down the old scene by the time it
    // returns.
    EXPECT_FALSE(root.alive());
    EXPECT_TRUE(has("destroy root"));
    EXPECT_TRUE(has("awake second"));
    EXPECT_FALSE(has("awake dormant")) << "an inactive object is created at its first activation";
    world.find("/Dormant")->setActive(true);
    EXPECT_TRUE(has("awake dormant"));
}

TEST_F(SceneManagerTest, SceneWithProblemsIsRefusedAndTheCurrentOneStays) {
    ASSERT_TRUE(scenes().loadSceneNow("SmFirst"));
    Ref<GameObject> root = world.find("/Root");
    // Drops the events of the SmFirst load, so that an empty list below proves the refused load
    // ran no step on either scene.
    events().clear();
    hp::log::Capture log;

    EXPECT_FALSE(scenes().loadSceneNow("SmBroken"));
    EXPECT_EQ(scenes().activeScene().name(), "SmFirst");
    EXPECT_TRUE(root.alive());
    EXPECT_TRUE(events().empty()) << "nothing torn down, nothing made";
    const std::string file = (dir / "SmBroken.scene.json").string();
    // The message names the file, the object and the field. Both problems are reported in one
    // attempt, so reading does not stop at the first.
    EXPECT_TRUE(log.contains(file + ": /A: SmProbe.labl: unknown field 'labl' on SmProbe"));
    EXPECT_TRUE(log.contains(file + ": /B: SmProbe.friend: dangling reference '@nobody'"));
    EXPECT_TRUE(log.contains("scene 'SmBroken' not loaded: 2 problem(s)"));

    EXPECT_FALSE(scenes().loadSceneNow("SmNowhere"));
    EXPECT_TRUE(
        log.contains("scene 'SmNowhere' is neither in the build list nor in a search folder"));
    EXPECT_FALSE(scenes().loadSceneNow(7));
    EXPECT_TRUE(log.contains("build index 7 out of range (3 scenes)"));
    // This path would lead back to an existing scene file, yet it is refused because a scene is
    // asked for by bare name.
    EXPECT_FALSE(scenes().loadSceneNow("../scenes/SmFirst"));
    EXPECT_TRUE(log.contains("is not a scene name"));
    EXPECT_EQ(scenes().activeScene().name(), "SmFirst");
    EXPECT_TRUE(root.alive());
}

TEST_F(SceneManagerTest, LoadAskedForDuringAFrameHappensAtItsEnd) {
    ASSERT_TRUE(scenes().loadSceneNow("SmFirst"));
    // Lets the scene settle first, so that the frame recorded below holds only the request and its
    // effects.
    frame();
    world.find("/Loader")->getComponent<SmLoader>()->armed = true;
    events().clear();
    frame();
    EXPECT_EQ(scenes().activeScene().name(), "SmSecond");
    // The expected order is request, late step, teardown, new scene. Since asked is checked to be
    // at least 0, each later comparison also proves that its event took place.
    long asked = indexOf("requested SmSecond");
    long late = indexOf("late step in SmFirst");
    long gone = indexOf("destroy root");
    long made = indexOf("awake second");
    ASSERT_GE(asked, 0);
    EXPECT_GT(late, asked) << "the rest of the frame runs in the old scene";
    EXPECT_GT(gone, late);
    EXPECT_GT(made, gone);
    // The deferred request is used up and will not load again next frame.
    EXPECT_FALSE(scenes().loadPending());
}

// Callers act on the result: only `ok` means the scene is there now.
TEST_F(SceneManagerTest, SceneChangesReportWhatTheyCameTo) {
    using hp::SceneChangeStatus;
    hp::log::Capture log;
    struct Case {
        // A view with an explicit length: the row that begins with a NUL keeps its 8 characters,
        // where a plain literal would end up empty.
        std::string_view scene;
        SceneChangeStatus now;    // loadSceneNow outside a frame
        // A deferred load is only checked for a known name at this point. SmBroken is therefore
        // deferred too, and its problems come to light at the end of the frame.
        SceneChangeStatus later;  // loadScene
    };
    // The SmFirst row has to come first: it loads the scene that the rows after it expect to find
    // still active.
    const Case cases[] = {
        {"SmFirst", SceneChangeStatus::ok, SceneChangeStatus::deferred},
        {"SmBroken", SceneChangeStatus::invalidScene, SceneChangeStatus::deferred},
        {"SmNowhere", SceneChangeStatus::unknownScene, SceneChangeStatus::unknownScene},
        {"../scenes/SmFirst", SceneChangeStatus::unknownScene, SceneChangeStatus::unknownScene},
        // The system stops a path at a NUL byte: this one would name the scene folder itself.
        {std::string_view("\0SmFirst", 8), SceneChangeStatus::unknownScene,
         SceneChangeStatus::unknownScene},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        const hp::SceneChange now = scenes().loadSceneNow(c.scene);
        EXPECT_EQ(now.status, c.now) << hp::toString(now.status);
        // True for ok alone. The deferred result below is false as well, so false by itself does
        // not mean the request was refused.
        EXPECT_EQ(bool(now), c.now == SceneChangeStatus::ok);
        EXPECT_EQ(now.failed(), c.now != SceneChangeStatus::ok);
        // The result carries the name as it was asked for, also when no such scene exists.
        EXPECT_EQ(now.scene, c.scene);
        const hp::SceneChange later = scenes().loadScene(c.scene);
        EXPECT_EQ(later.status, c.later) << hp::toString(later.status);
        EXPECT_FALSE(bool(later)) << "not loaded yet";
        // Carries out the deferred load. For SmFirst that is a reload; for SmBroken it is a
        // refusal, so SmFirst is active either way.
        frame();
        EXPECT_EQ(scenes().activeScene().name(), "SmFirst");
    }
    // An index out of range gets the same status as an unknown name, whichever call is used.
    EXPECT_EQ(scenes().loadSceneNow(7).status, SceneChangeStatus::unknownScene);
    EXPECT_EQ(scenes().loadScene(-1).status, SceneChangeStatus::unknownScene);

    // From inside a frame the load cannot happen at once, and says so.
    ASSERT_TRUE(scenes().loadSceneNow("SmFirst"));
    frame();
    // Fetched only now, because the loads above replaced the scene's objects several times and an
    // earlier pointer would be stale.
    SmLoader& loader = *world.find("/Loader")->getComponent<SmLoader>();
    loader.now = true;
    loader.armed = true;
    events().clear();
    frame();  // the loader is gone after this frame
    // Read from the event list, since the loader went away with SmFirst. Even loadSceneNow is put
    // off when called inside a frame.
    EXPECT_TRUE(has("result deferred"));
    EXPECT_EQ(scenes().activeScene().name(), "SmSecond");
}

TEST_F(SceneManagerTest, SceneOutsideTheBuildListLoadsFromASearchFolder) {
    {
        hp::log::Capture quiet;
        // Not in the build list, and its folder is not searched yet. The same name loads once
        // addSearchDir has run.
        EXPECT_FALSE(scenes().loadSceneNow("SmExtra"));
    }
    scenes().addSearchDir(dir / "extra");
    ASSERT_TRUE(scenes().loadSceneNow("SmExtra"));
    // Loaded by name from a folder, so it has no place in the build list: -1, the same value
    // buildIndexOf gives for it.
    EXPECT_EQ(scenes().activeScene().buildIndex(), -1);
    EXPECT_NE(world.find("/Extra"), nullptr);
}

TEST_F(SceneManagerTest, BackgroundLoadWaitsAtNinetyPercentAndKeepsKeepAliveObjects) {
    ASSERT_TRUE(scenes().loadSceneNow("SmFirst"));
    frame();
    GameObject& keeper = *world.find("/Keeper");
    // Moves the keeper to the keep-alive scene, out of reach of the teardown of SmFirst.
    world.keepAlive(keeper);
    Ref<GameObject> keeperRef(keeper), root(world.find("/Root")), kid(world.find("/Root/Kid"));
    Ref<hp::Component> loader(world.find("/Loader")->getComponent<SmLoader>());
    // Placed on the keeper because the routines must survive the load in order to resume in the
    // new scene.
    auto& awaiter = keeper.addComponent<SmAwaiter>();

    auto op = scenes().loadSceneAsync("SmSecond");
    // Set before a frame runs, so the new scene cannot be activated ahead of the checks below.
    op->allowSceneActivation = false;
    awaiter.startRoutine(awaiter.waitFor(op));
    awaiter.startRoutine(awaiter.waitForDeref(op));
    EXPECT_FALSE(op->isDone());
    EXPECT_LT(op->progress(), 1.f);

    frame();  // headless, the frame waits for the worker
    // Repeated frames show that the load really waits at 0.9 and is not just passing through: the
    // scene is read, and activation is still to come.
    for (int i = 0; i < 10; ++i) {
        frame();
        EXPECT_FLOAT_EQ(op->progress(), 0.9f);
    }
    EXPECT_FALSE(op->isDone());
    EXPECT_EQ(scenes().activeScene().name(), "SmFirst");
    EXPECT_TRUE(root.alive());

    events().clear();
    op->allowSceneActivation = true;
    // One frame is enough once activation is allowed, as the reading was finished long before.
    frame();
    EXPECT_TRUE(op->isDone());
    EXPECT_FALSE(op->failed());
    EXPECT_FLOAT_EQ(op->progress(), 1.f);
    EXPECT_EQ(scenes().activeScene().name(), "SmSecond");
    EXPECT_EQ(scenes().activeScene().buildIndex(), 1);

    EXPECT_FALSE(root.alive());
    EXPECT_FALSE(kid.alive());
    EXPECT_FALSE(loader.alive());
    EXPECT_TRUE(has("disable root") && has("destroy root") && has("destroy kid") &&
                has("destroy loader"));
    ASSERT_TRUE(keeperRef.alive());
    EXPECT_EQ(keeperRef->scene(), &world.keepAliveScene());
    EXPECT_FALSE(has("destroy keeper") || has("disable keeper"));
    // The keeper pointed at Root, which went with the old scene. The survivor keeps a reference
    // that reports itself dead, so code on such objects has to check before use.
    EXPECT_FALSE(keeperRef->getComponent<SmProbe>()->buddy.alive()) << "its reference died";
    EXPECT_TRUE(has("awake second"));

    // The operation finished in the last frame, but the waiting routines go on only in the next
    // one, when the new scene is in place.
    EXPECT_EQ(awaiter.resumedIn, "");
    frame();
    EXPECT_EQ(awaiter.resumedIn, "SmSecond");
    EXPECT_EQ(awaiter.resumedInDeref, "SmSecond");
    EXPECT_FALSE(scenes().loadPending());
}

TEST_F(SceneManagerTest, FailedBackgroundLoadFinishesAndKeepsTheCurrentScene) {
    ASSERT_TRUE(scenes().loadSceneNow("SmFirst"));
    Ref<GameObject> root = world.find("/Root");
    hp::log::Capture log;

    auto op = scenes().loadSceneAsync(2);  // SmBroken
    op->allowSceneActivation = false;      // fails as soon as it is read, allowed or not
    frame();
    // The operation is done although it failed, so a loop that waits for isDone() also ends for a
    // bad scene; failed() tells the two apart.
    ASSERT_TRUE(op->isDone());
    EXPECT_TRUE(op->failed());
    // The operation carries the problems itself: the unknown field and the dangling reference.
    EXPECT_EQ(op->problems().size(), 2u);
    EXPECT_TRUE(log.contains("unknown field 'labl'"));
    EXPECT_EQ(scenes().activeScene().name(), "SmFirst");
    EXPECT_TRUE(root.alive());

    // Even an unknown scene yields an operation, already done and failed, so the caller needs
    // neither a null check nor a frame of waiting.
    auto unknown = scenes().loadSceneAsync("SmNowhere");
    EXPECT_TRUE(unknown->isDone() && unknown->failed());
    auto outOfRange = scenes().loadSceneAsync(9);
    EXPECT_TRUE(outOfRange->isDone() && outOfRange->failed());
    // Shows that the refused requests left nothing queued that a frame would carry out.
    frame();
    EXPECT_EQ(scenes().activeScene().name(), "SmFirst");
}

TEST_F(SceneManagerTest, BadBuildListIsRefusedAndThePreviousOneStays) {
    std::string tmpl = (fs::temp_directory_path() / "hp-scene-list-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so it needs a writable buffer, and the path may
    // be taken from tmpl only afterwards.
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    const fs::path tmp = tmpl;
    struct Case {
        const char* text;
        const char* words;
    };
    // Each row breaks one rule: a repeated name, an entry that is not a string, a path instead of
    // a name, a missing "scenes" key, and text that is cut off.
    const Case cases[] = {
        {R"({"scenes": ["A", "B", "A"]})", "scenes[2]: 'A' is listed twice"},
        {R"({"scenes": ["A", 3]})", "scenes[1]: expected a scene name, found 3"},
        {R"({"scenes": ["A", "../B"]})", "expected a scene name"},
        {R"({"levels": []})", "a build list is"},
        {R"({"scenes": [)", "malformed JSON"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // setBuildList reads it. Each round overwrites the same file.
        std::ofstream(tmp / "scenes.json") << c.text;
        // A new capture per round, so a message from an earlier row cannot satisfy the check.
        hp::log::Capture log;
        EXPECT_FALSE(scenes().setBuildList(tmp / "scenes.json"));
        EXPECT_TRUE(log.contains(c.words)) << (log.lines().empty() ? "" : log.lines()[0]);
        // Still the 3 scenes from SetUp. A refused list is not taken in part: keeping "A" and "B"
        // of the first row would give 2.
        EXPECT_EQ(scenes().sceneCount(), 3);
    }
    hp::log::Capture log;
    // This file was never written, which covers a list that cannot be read at all, as opposed to
    // one with bad content.
    EXPECT_FALSE(scenes().setBuildList(tmp / "missing.json"));
    EXPECT_TRUE(log.contains("cannot read the build list"));
    EXPECT_EQ(scenes().sceneName(0), "SmFirst");
    fs::remove_all(tmp);
}

}  // namespace
