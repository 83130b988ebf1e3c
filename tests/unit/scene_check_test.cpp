// Scene folder checks (engine/scene/scene_check), as check-scenes runs them: build list, every
// scene file, names, and contracts the game adds.
#include "engine/scene/scene_check.hpp"

#include <fmt/format.h>
#include <sys/stat.h>

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/reflect/registry.hpp"

namespace fs = std::filesystem;

namespace {

// Writes small scene folders to a temporary place and compares what the folder check reports with
// the expected text. The component classes here exist only to be named in those scenes: one holds
// a list the contract counts, the other holds objects that must carry a certain component. The
// contract and the component rules are added to the checker for the whole process, so they also
// run on scenes of tests that are not about them. A test writes its files first and then calls
// check(), which returns the problems as lines in the order they were reported.
class CkSpots : public hp::Component {
  public:
    std::vector<hp::Ref<hp::GameObject>> spots;
};

// Looks components up on the objects its fields hold.
class CkHolder : public hp::Component {
  public:
    // Three ways for a rule to apply: cam needs a registered component, other needs one whose
    // class is not registered, and many applies the rule to its entries one by one.
    hp::Ref<hp::GameObject> cam, other;
    std::vector<hp::Ref<hp::GameObject>> many;
};
// Adds nothing of its own; it is there to show that a rule stated for CkHolder also holds for a
// subclass.
class CkHolderKid : public CkHolder {};

}  // namespace

HP_REGISTER(CkSpots).field("spots", &CkSpots::spots);
HP_REGISTER(CkHolder)
    .field("cam", &CkHolder::cam)
    .field("other", &CkHolder::other)
    .field("many", &CkHolder::many);
// Inheriting the registration is what lets a scene set cam and other on a CkHolderKid.
HP_REGISTER(CkHolderKid).inherits<CkHolder>();

namespace {

// The kind of rule a game states: the controller of scene "CkContract" needs three spots and
// its object three children, which the game indexes.
void spotsContract(const hp::SceneDocument& doc, std::vector<hp::SceneProblem>& out) {
    // Contracts are run on the scenes of the other tests too, so without this return those would
    // be reported for having no controller.
    if (doc.name != "CkContract") return;
    const hp::DocObject* ctl = doc.object("ctl");
    const hp::DocComponent* c = ctl ? ctl->component("CkSpots") : nullptr;
    if (!c) {
        out.push_back({doc.file, "", "", "no CkSpots controller"});
        return;
    }
    // Counts the entries in the document itself; no object or component is created for the check.
    hp::JsonValue spots = c->rawField("spots");
    if (spots.size() < 3)
        out.push_back({doc.file, ctl->path, "CkSpots.spots",
                       fmt::format("needs 3 spots, has {}", spots.size())});
    // Checked independently of the spots, so one controller can give two problems: with one spot
    // and one child it is reported for both.
    if (!doc.child(*ctl, 2))  // the game reads child index 2
        out.push_back({doc.file, ctl->path, "",
                       fmt::format("needs 3 children, has {}", ctl->children.size())});
}

class SceneCheckTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp overwrites the six X characters in place, so it needs a writable string, and the
        // folder's real name is only known after the call.
        std::string tmpl = (fs::temp_directory_path() / "hp-scene-check-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        // SetUp runs before each test, but the rules stay in the process. The static initialiser
        // adds them once; added again they could report the same problem several times.
        static const bool added = [] {
            hp::addSceneContract(spotsContract);
            hp::requireCarriedComponent({"CkHolder", "cam", "CkSpots"});
            hp::requireCarriedComponent({"CkHolder", "other", "CkNotYet"});
            hp::requireCarriedComponent({"CkHolder", "many", "CkSpots"});
            return true;
        }();
        (void)added;
    }
    void TearDown() override { fs::remove_all(dir); }
    void write(const std::string& name, const std::string& text) {
        std::ofstream(dir / name) << text;
    }
    // Keeps the order of the report, because two of the tests compare the whole list.
    std::vector<std::string> check() {
        std::vector<std::string> out;
        for (auto& p : hp::checkSceneDir(dir)) out.push_back(p.toString());
        return out;
    }
    fs::path dir;
};

TEST_F(SceneCheckTest, GoodFolderHasNoProblems) {
    write("scenes.json", R"({"scenes": ["CkGood", "CkContract"]})");
    write("CkGood.scene.json", R"({"name": "CkGood", "objects": [{"name": "A"}]})");
    write("CkContract.scene.json", R"({"name": "CkContract", "objects": [
        {"id": "ctl", "name": "Ctl", "components": [{"type": "CkSpots", "spots": ["@s0", "@s1", "@s2"]}],
         "children": [{"id": "s0", "name": "S0"}, {"id": "s1", "name": "S1"}, {"id": "s2", "name": "S2"}]}]})");
    // This text is not valid JSON, so the empty result shows that a file without the scene ending
    // is not even parsed.
    write("notes.json", "not a scene, not checked");
    EXPECT_EQ(check(), std::vector<std::string>{});
}

TEST_F(SceneCheckTest, ReportsListFileNameAndContractProblems) {
    // Lists one scene that exists and one that does not. The three files written below are in no
    // list and must be checked all the same.
    write("scenes.json", R"({"scenes": ["CkGood", "CkMissing"]})");
    write("CkGood.scene.json", R"({"name": "CkGood", "objects": []})");
    write("CkBad.scene.json",
          R"({"name": "CkBad", "objects": [{"name": "A", "components": [{"type": "CkNope"}]}]})");
    // The scene's name has to match the part of the file name before .scene.json.
    write("CkMisnamed.scene.json", R"({"name": "CkOther", "objects": []})");
    write("CkContract.scene.json", R"({"name": "CkContract", "objects": [
        {"id": "ctl", "name": "Ctl", "components": [{"type": "CkSpots", "spots": ["@s0"]}],
         "children": [{"id": "s0", "name": "S0"}]}]})");
    const std::string d = dir.string() + "/";
    // The build list's problem comes first, followed by the scene files in the order of their
    // names.
    EXPECT_EQ(check(),
              (std::vector<std::string>{
                  d + "scenes.json: scenes[1]: no file CkMissing.scene.json for 'CkMissing'",
                  d + "CkBad.scene.json: /A: components[0]: unknown component type 'CkNope'",
                  d + "CkContract.scene.json: /Ctl: CkSpots.spots: needs 3 spots, has 1",
                  d + "CkContract.scene.json: /Ctl: needs 3 children, has 1",
                  d + "CkMisnamed.scene.json: name: scene 'CkOther' is in a file named "
                      "for 'CkMisnamed'",
              }));
}

// The rule follows the field to its object (or each entry of a list to its), holds for
// subclasses of the owner, and names a component class nobody has registered yet.
TEST_F(SceneCheckTest, ObjectsReachedThroughAFieldCarryTheComponentTheGameLooksUp) {
    // Good and Unset must give nothing: one points to an object with the component, the other
    // points nowhere. In List only entry 1 is at fault, and Kid fails on both of its fields.
    write("CkCarry.scene.json", R"({"name": "CkCarry", "objects": [
        {"name": "Good", "components": [{"type": "CkHolder", "cam": "@withSpots"}]},
        {"name": "List", "components": [{"type": "CkHolder", "many": ["@withSpots", "@bare"]}]},
        {"name": "Kid", "components": [{"type": "CkHolderKid", "cam": "@bare", "other": "@bare"}]},
        {"name": "Unset", "components": [{"type": "CkHolder"}]},
        {"id": "withSpots", "name": "WithSpots", "components": [{"type": "CkSpots"}]},
        {"id": "bare", "name": "Bare"}]})");
    // The problem is reported at the object that lacks the component, so the three expected lines
    // start with Bare and name the holder in the text.
    const std::string f = dir.string() + "/CkCarry.scene.json: /Bare: ";
    EXPECT_EQ(check(),
              (std::vector<std::string>{
                  f + "needs a CkSpots component: CkHolderKid.cam holds it and the game looks "
                      "the component up there",
                  f + "needs a CkNotYet component: CkHolderKid.other holds it and the game looks "
                      "the component up there (no such class is registered yet)",
                  f + "needs a CkSpots component: CkHolder.many[1] holds it and the game looks "
                      "the component up there",
              }));
}

// File names in scene data are found inside the asset folders only; a scene file that is a
// FIFO or leads to a device is reported instead of hanging or filling memory.
TEST_F(SceneCheckTest, FileNamesLeavingTheirFolderAndSpecialSceneFilesAreProblems) {
    // In "pics/../../x.png" the first step up cancels pics and the second leaves the folder, so
    // looking only at how a path begins would not be enough.
    write("CkFiles.scene.json", R"({"name": "CkFiles",
        "assets": {"m": {"type": "Material", "texture": "/etc/passwd"},
                   "n": {"type": "Material", "texture": "../../../../etc/passwd"},
                   "s": {"type": "Sprite", "file": "pics/../../x.png"},
                   "c": {"type": "AudioClip", "file": "/dev/zero"},
                   "fine": {"type": "Material", "texture": "ground/grass"}},
        "objects": []})");
    // The link has an ordinary scene name but leads to a device that never runs out of data, so
    // its type has to be checked before it is read.
    fs::create_symlink("/dev/zero", dir / "CkZero.scene.json");
    // Opening a FIFO for reading normally waits for a writer, and none ever comes here.
    ASSERT_EQ(mkfifo((dir / "CkFifo.scene.json").c_str(), 0600), 0);
    // The lines are joined and searched for parts, so this test does not depend on their order or
    // on the rest of their wording.
    std::string all;
    for (const std::string& line : check()) all += line + "\n";
    for (const char* expected :
         {"texture '/etc/passwd' is an absolute path",
          "texture '../../../../etc/passwd' leads out of its folder",
          "file 'pics/../../x.png' leads out of its folder", "file '/dev/zero' is an absolute path",
          "CkZero.scene.json: cannot read the file: not a regular file",
          "CkFifo.scene.json: cannot read the file: not a regular file"})
        EXPECT_NE(all.find(expected), std::string::npos) << expected << " in\n" << all;
    EXPECT_EQ(all.find("ground/grass"), std::string::npos) << all;
}

TEST_F(SceneCheckTest, BrokenBuildListAndMissingFolder) {
    write("scenes.json", R"({"scenes": ["A", "A"]})");
    auto problems = check();
    // Neither listed scene has a file, yet the repeated name is the only problem reported.
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("'A' is listed twice"), std::string::npos);
    // A folder that does not exist comes back as one ordinary problem, not as an exception or an
    // empty list that would look like success.
    auto none = hp::checkSceneDir(dir / "nowhere");
    ASSERT_EQ(none.size(), 1u);
    EXPECT_EQ(none[0].message, "not a folder");
}

}  // namespace
