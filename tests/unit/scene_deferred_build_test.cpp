// Scene loads leave the inside of inactive groups unbuilt until something looks into it. What
// game code can see must be what a load that builds everything shows: file order, the same
// objects behind references, the same wake-up order, and the same scene once all is built.
#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "engine/core/world.hpp"
#include "engine/reflect/registry.hpp"
#include "engine/scene/scene_file.hpp"
#include "game/foundation/static_variable.hpp"
#include "scene_test_util.hpp"

namespace {

using hp::GameObject;
using hp::Ref;

std::vector<std::string>& wakeLog() {
    static std::vector<std::string> log;
    return log;
}

class LzProbe : public hp::Component {
  public:
    std::string label;
    Ref<GameObject> target;
    void awake() override { wakeLog().push_back(label); }
};

class LzWheel : public hp::Component {};
class LzSpare : public hp::Component {};

}  // namespace

HP_REGISTER(LzProbe).field("label", &LzProbe::label).field("target", &LzProbe::target);
HP_REGISTER(LzWheel);
HP_REGISTER(LzSpare);

namespace hp {
namespace {

// Two inactive levels; the boss outside them names an object deep inside the second.
constexpr const char* kLevels = R"({"name": "Lazy", "objects": [
  {"name": "Boss", "components": [{"type": "LzProbe", "label": "boss", "target": "@deep"}]},
  {"name": "Levels", "children": [
    {"name": "L1", "active": false, "components": [{"type": "LzProbe", "label": "l1"}],
     "children": [
      {"name": "A", "components": [{"type": "LzProbe", "label": "a", "target": "@b"}]},
      {"id": "b", "name": "B", "components": [{"type": "LzProbe", "label": "b"}]}]},
    {"name": "L2", "active": false, "children": [
      {"name": "C"},
      {"name": "Mid", "children": [
        {"name": "D"},
        {"id": "deep", "name": "Deep", "components": [{"type": "LzProbe", "label": "deep"}]},
        {"name": "E"}]},
      {"name": "F", "components": [{"type": "LzWheel"}]}]}]}]})";

std::vector<std::string> names(const GameObject& o) {
    std::vector<std::string> out;
    for (auto& c : o.children()) out.push_back(c->name());
    return out;
}

size_t builtCount(const GameObject& o) {
    size_t n = 1;
    for (auto& c : o.builtChildren()) n += builtCount(*c);
    return n;
}

size_t builtCount(World& world) {
    size_t n = 0;
    for (auto& r : world.activeScene().roots()) n += builtCount(*r);
    return n;
}

class DeferredBuild : public testing::Test {
  protected:
    void load(bool everything = false) {
        wakeLog().clear();
        doc_ = std::make_shared<SceneDocument>(readSceneDocument(kLevels, "lazy.scene.json"));
        ASSERT_TRUE(doc_->ok()) << test::problemText(doc_->problems);
        Scene& scene = world_.replaceActiveScene("Lazy", -1);
        auto problems = everything ? instantiateScene(*doc_, world_, scene)
                                   : instantiateScene(std::shared_ptr<const SceneDocument>(doc_),
                                                      world_, scene);
        ASSERT_TRUE(problems.empty()) << test::problemText(problems);
        world_.activateScene(scene);
    }
    GameObject& at(std::string_view path) {
        GameObject* g = world_.find(path);
        if (!g) throw std::runtime_error("no " + std::string(path));
        return *g;
    }
    LzProbe& probe(std::string_view path) { return *at(path).getComponent<LzProbe>(); }

    World world_;
    std::shared_ptr<SceneDocument> doc_;
};

TEST_F(DeferredBuild, LoadBuildsWhatRunsAndWhatFieldsName) {
    load();
    // Boss, Levels, L1, L2, and Mid/Deep for the boss's field: not A, B, C, D, E, F.
    EXPECT_EQ(builtCount(world_), 6u);
    EXPECT_EQ(wakeLog(), std::vector<std::string>{"boss"});
    GameObject* deep = probe("/Boss").target.tryGet();
    ASSERT_NE(deep, nullptr);
    EXPECT_EQ(deep->path(), "/Levels/L2/Mid/Deep");
    EXPECT_TRUE(deep->isLive());

    // Looking inside builds the rest in file order, around the object already there.
    EXPECT_EQ(names(at("/Levels/L2")), (std::vector<std::string>{"C", "Mid", "F"}));
    EXPECT_EQ(names(at("/Levels/L2/Mid")), (std::vector<std::string>{"D", "Deep", "E"}));
    EXPECT_EQ(&at("/Levels/L2/Mid/Deep"), deep);
    EXPECT_EQ(deep->siblingIndex(), 1);
    EXPECT_TRUE(at("/Levels/L2/Mid/E").isLive());
    EXPECT_EQ(wakeLog(), std::vector<std::string>{"boss"});  // built, not woken
}

TEST_F(DeferredBuild, ActivatingAGroupWakesItAsAFullLoadWould) {
    std::vector<std::string> order[2];
    for (int everything = 0; everything < 2; ++everything) {
        load(everything == 1);
        at("/Levels/L1").setActive(true);
        order[everything] = wakeLog();
        EXPECT_EQ(probe("/Levels/L1/A").target.tryGet(), &at("/Levels/L1/B"));
    }
    EXPECT_EQ(order[0], (std::vector<std::string>{"boss", "l1", "a", "b"}));
    EXPECT_EQ(order[0], order[1]);
}

TEST_F(DeferredBuild, ClassWalksBuildOnlyGroupsHoldingTheClass) {
    load();
    std::vector<std::string> found;  // only the holders are visited
    world_.forEachObjectHolding<LzWheel>([&](GameObject& o) { found.push_back(o.path()); });
    EXPECT_EQ(found, std::vector<std::string>{"/Levels/L2/F"});
    // L1 holds none and stays closed; in L2 only C and F were needed (Mid was there).
    EXPECT_FALSE(at("/Levels/L1").childrenBuilt());
    EXPECT_EQ(builtCount(world_), 6u + 2u);
    // The full walk sees everything, and the same wheel.
    std::vector<std::string> all;
    world_.forEachObject([&](GameObject& o) {
        if (o.getComponent<LzWheel>()) all.push_back(o.path());
    });
    EXPECT_EQ(all, found);
    EXPECT_EQ(builtCount(world_), 12u);
}

TEST_F(DeferredBuild, OneWalkOverScenesOfTwoFilesOpensOnlyHoldersInEach) {
    load();
    // Another file's scene, walked first, whose classes differ from the level file's.
    constexpr const char* kShelf = R"({"name": "Shelf", "objects": [
      {"name": "Shelf", "active": false, "children": [
        {"name": "Spare", "components": [{"type": "LzSpare"}]},
        {"name": "Wheel", "components": [{"type": "LzWheel"}]}]},
      {"name": "Box", "active": false, "children": [
        {"name": "Spare", "components": [{"type": "LzSpare"}]}]}]})";
    auto shelf = std::make_shared<SceneDocument>(readSceneDocument(kShelf, "shelf.scene.json"));
    ASSERT_TRUE(shelf->ok()) << test::problemText(shelf->problems);
    Scene& kept = world_.keepAliveScene();
    ASSERT_TRUE(
        instantiateScene(std::shared_ptr<const SceneDocument>(shelf), world_, kept).empty());
    world_.activateScene(kept);

    std::vector<std::string> found;
    world_.forEachObjectHolding<LzWheel>([&](GameObject& o) { found.push_back(o.path()); });
    EXPECT_EQ(found, (std::vector<std::string>{"/Shelf/Wheel", "/Levels/L2/F"}));
    EXPECT_FALSE(kept.find("Box")->childrenBuilt());
    EXPECT_FALSE(at("/Levels/L1").childrenBuilt());
}

TEST_F(DeferredBuild, RuntimeChangesKeepFileOrderAndWhatIsGone) {
    load();
    // A child added before the group was ever opened still comes after the file's children.
    world_.createObject("Extra", &at("/Levels/L1"));
    EXPECT_EQ(names(at("/Levels/L1")), (std::vector<std::string>{"A", "B", "Extra"}));

    // A destroyed object is not brought back when its group is built.
    world_.destroy(at("/Levels/L2/Mid/Deep"));
    world_.frame(0.02f);
    EXPECT_EQ(probe("/Boss").target.tryGet(), nullptr);
    EXPECT_EQ(names(at("/Levels/L2/Mid")), (std::vector<std::string>{"D", "E"}));
}

TEST(DeferredBuildShared, ComponentsWritingSharedValuesAreSetAtLoad) {
    game::StaticVariable::count = 0;
    World world;
    Scene& scene = world.replaceActiveScene("Shared", -1);
    auto doc = std::make_shared<const SceneDocument>(readSceneDocument(
        R"({"name": "Shared", "objects": [{"name": "Off", "active": false, "children": [
            {"name": "Deeper", "children": [
              {"name": "Counter", "components": [{"type": "StaticVariable", "count": 7}]}]}]}]})",
        "shared.scene.json"));
    ASSERT_TRUE(doc->ok()) << test::problemText(doc->problems);
    ASSERT_TRUE(instantiateScene(doc, world, scene).empty());
    EXPECT_EQ(game::StaticVariable::count, 7);
}

// The generated level scenes, built on demand and then walked whole, write out exactly as a
// load that builds everything at once.
TEST(DeferredBuildLevels, FullyOpenedSceneEqualsAFullLoad) {
    for (const char* name : {"G160_Parking", "G160_BikeTransport"}) {
        SCOPED_TRACE(name);
        auto file = test::builtSceneDir() / (std::string(name) + ".scene.json");
        auto doc = std::make_shared<const SceneDocument>(readSceneDocumentFile(file.string()));
        ASSERT_TRUE(doc->ok()) << test::problemText(doc->problems);
        std::string written[2];
        for (int everything = 0; everything < 2; ++everything) {
            World world;
            Scene& scene = world.replaceActiveScene(name, -1);
            auto problems = everything ? instantiateScene(*doc, world, scene)
                                       : instantiateScene(doc, world, scene);
            ASSERT_TRUE(problems.empty()) << test::problemText(problems);
            world.activateScene(scene);
            world.frame(0.02f);
            world.forEachObject([](GameObject&) {});
            // Meshes made at run time are named by their handle, which build order changes.
            written[everything] =
                std::regex_replace(writeScene(scene), std::regex("#mesh[0-9]+"), "#mesh");
        }
        EXPECT_TRUE(written[0] == written[1]) << "the scenes differ";
        EXPECT_GT(written[0].size(), 100000u);
    }
}

}  // namespace
}  // namespace hp
