// Scene files (engine/scene): every problem located and reported, values read by field type,
// references to objects, components and assets, calls, and write → read → write stability.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/core/world.hpp"
#include "engine/reflect/registry.hpp"
#include "engine/scene/scene_file.hpp"

// Reads scene files given as text, checks what gets built or reported, and writes scenes back out.
// The registered classes cover the field kinds, references, operations and assets that the texts
// name. Faulty text must leave the scene empty and give located problems; good text must resolve
// to the objects, components and assets it names, with awake held back until the scene is
// activated. A scene built in code supplies the text for the write and read round trip and for the
// test that damages that text at random.
enum class SfMood { calm, angry, sleepy };
HP_ENUM(SfMood, "calm", "angry", "sleepy");

namespace {

using hp::CallSpec;
using hp::Color;
using hp::GameObject;
using hp::Quat;
using hp::Ref;
using hp::Vec3;

// The fallback field refers to the class itself, so one asset in a file can point at another.
class SfMaterial : public hp::Asset {
  public:
    Color color;
    std::string shader = "standard";
    Ref<SfMaterial> fallback;
};

// Each operation leaves a trace in hits or said, so a test can tell that a call ran and on which
// component.
class SfTarget : public hp::Component {
  public:
    int32_t hits = 0;
    std::string said;
    void Ping() { ++hits; }
    void Add(int32_t n) { hits += n; }
    void Say(std::string s) { said = std::move(s); }
};
// Adds nothing of its own. It lets the tests ask for an SfTarget and get a subclass instance back.
class SfTargetChild : public SfTarget {};

// A base the registry does not know: only an instance can say what converts to it.
class SfBase : public hp::Component {};
class SfDerived : public SfBase {};

// The int constructor removes the default one, so the registry knows the class by name but has no
// way to make an instance.
class SfNoDefault : public hp::Component {
  public:
    explicit SfNoDefault(int) {}
};

// One field of every kind the format has.
class SfAll : public hp::Component {
  public:
    bool flag = false;
    int32_t count = 0;
    float speed = 0;
    std::string label;
    Vec3 offset{0, 0, 0};
    Quat turn = hp::identityQuat();
    Color tint;
    SfMood mood = SfMood::calm;
    Ref<GameObject> other;
    Ref<SfTarget> target;
    Ref<SfBase> base;
    Ref<SfMaterial> material;
    CallSpec action;
    std::vector<int32_t> counts;
    std::vector<float> speeds;
    std::vector<std::string> names;
    std::vector<SfMood> moods;
    std::vector<Ref<GameObject>> objects;
    std::vector<Ref<SfTarget>> targets;
    std::vector<CallSpec> actions;
    // Not registered as a field, so scene files neither set nor store it; it only counts awake()
    // calls.
    int awakes = 0;
    void awake() override { ++awakes; }
};

}  // namespace

HP_REGISTER(SfMaterial)
    .field("color", &SfMaterial::color)
    .field("shader", &SfMaterial::shader)
    .field("fallback", &SfMaterial::fallback);
HP_REGISTER(SfTarget)
    .field("hits", &SfTarget::hits)
    .op("Ping", &SfTarget::Ping)
    .op("Add", &SfTarget::Add)
    .op("Say", &SfTarget::Say);
// Through inherits the subclass answers to the hits field and to Ping, Add and Say, which the
// reference and call tests rely on.
HP_REGISTER(SfTargetChild).inherits<SfTarget>();
// No inherits here, because SfBase is not registered. A reference typed SfBase can therefore be
// checked only against the component instance itself.
HP_REGISTER(SfDerived);
// Registered although it cannot be made, so that a scene naming it gets "cannot be created"
// instead of "unknown component type".
HP_REGISTER(SfNoDefault);
HP_REGISTER(SfAll)
    .field("flag", &SfAll::flag)
    .field("count", &SfAll::count)
    .field("speed", &SfAll::speed)
    .field("label", &SfAll::label)
    .field("offset", &SfAll::offset)
    .field("turn", &SfAll::turn)
    .field("tint", &SfAll::tint)
    .field("mood", &SfAll::mood)
    .field("other", &SfAll::other)
    .field("target", &SfAll::target)
    .field("base", &SfAll::base)
    .field("material", &SfAll::material)
    .field("action", &SfAll::action)
    .field("counts", &SfAll::counts)
    .field("speeds", &SfAll::speeds)
    .field("names", &SfAll::names)
    .field("moods", &SfAll::moods)
    .field("objects", &SfAll::objects)
    .field("targets", &SfAll::targets)
    .field("actions", &SfAll::actions);

namespace {

// A scene with object A (an SfAll whose fields come from `fields`), object B (an SfTarget) and
// object C (an SfDerived), and asset $m.
std::string sceneWith(const std::string& fields) {
    // The separating comma is added only when there are fields, so an empty string still gives
    // valid JSON. For example, "count": 3 turns the component into {"type": "SfAll", "count": 3}.
    // B and C are there as targets for references of the right and the wrong class.
    return R"({"name": "T", "assets": {"m": {"type": "SfMaterial"}}, "objects": [
        {"id": "a", "name": "A", "components": [{"type": "SfAll")" +
           (fields.empty() ? "" : ", " + fields) + R"(}]},
        {"id": "b", "name": "B", "components": [{"type": "SfTarget"}]},
        {"id": "c", "name": "C", "components": [{"type": "SfDerived"}]}]})";
}

// objectPath and field must match the reported problem exactly, while words need only occur
// somewhere in its message. Problems of the file as a whole have an empty path, and those of an
// asset use its reference, such as $m.
struct BadCase {
    const char* what;
    std::string text;
    std::string objectPath;
    std::string field;
    std::vector<std::string> words;  // all in the message
};

// Objects nested `depth` deep, each named N, and the path of the one `at` levels down.
std::string nestedObjects(int depth) {
    // The innermost object gets an empty children list. Each level adds two levels of JSON, an
    // object and an array, on top of the outer two. A depth of 220 thus gives 442, which passes
    // the JSON limit of 512 and meets the object limit of 200; a depth of 12800 gives 25602 and
    // meets the JSON limit first.
    std::string text = R"({"name": "T", "objects": [)";
    for (int i = 0; i < depth; ++i) text += R"({"name": "N", "children": [)";
    for (int i = 0; i < depth; ++i) text += "]}";
    return text + "]}";
}
// nestedPath(2) is "/N/N". With 200 it names the deepest object still allowed, whose children list
// is the one reported.
std::string nestedPath(int at) {
    std::string p;
    for (int i = 0; i < at; ++i) p += "/N";
    return p;
}

TEST(SceneFile, EachMalformedSceneReportsItsProblemAndBuildsNothing) {
    // Each text must hold exactly one fault, because the loop below accepts exactly one problem.
    // The numbers sit just past a limit: 3000000000 is above the int32 maximum 2147483647, 1e39 is
    // above the float maximum of about 3.4e38, and 1e400 does not fit a double. In the broken JSON
    // case the 28th byte is the closing brace that arrives while the array is still open.
    const std::vector<BadCase> cases = {
        // Found by fuzzing: deep nesting overflowed the stack of the recursive reader.
        {"objects nested too deep",
         nestedObjects(220),
         nestedPath(200),
         "children",
         {"objects nested deeper than 200 levels"}},
        {"JSON nested too deep",
         std::string(12800, '[') + std::string(12800, ']'),
         "",
         "",
         {"JSON nested deeper than 512 levels"}},
        {"objects nested 12800 deep",
         nestedObjects(12800),
         "",
         "",
         {"JSON nested deeper than 512 levels"}},
        {"broken JSON",
         R"({"name": "T", "objects": [ })",
         "",
         "",
         {"malformed JSON at byte 28", "line 1, column 28"}},
        {"number too large for JSON",
         R"({"name": "T", "objects": [1e400]})",
         "",
         "",
         {"malformed JSON", "overflow"}},
        {"not an object", "[]", "", "", {"a scene file is a JSON object", "array"}},
        {"no object list", R"({"name": "T"})", "", "objects", {"missing object list"}},
        {"objects not a list",
         R"({"name": "T", "objects": {}})",
         "",
         "objects",
         {"expected an array"}},
        {"unknown top-level key",
         R"({"name": "T", "objects": [], "objets": []})",
         "",
         "objets",
         {"unknown key 'objets'"}},
        {"duplicate key",
         R"({"name": "T", "objects": [{"name": "A", "tag": "x", "tag": "y"}]})",
         "/A",
         "tag",
         {"duplicate key 'tag'"}},
        {"object without a name",
         R"({"name": "T", "objects": [{"id": "x"}]})",
         "/[0]",
         "name",
         {"missing name"}},
        {"unknown object key",
         R"({"name": "T", "objects": [{"name": "A", "activ": true}]})",
         "/A",
         "activ",
         {"unknown key 'activ'"}},
        {"duplicate id",
         R"({"name": "T", "objects": [{"id": "a", "name": "A"}, {"id": "a", "name": "B"}]})",
         "/B",
         "id",
         {"duplicate id 'a'", "/A"}},
        {"bad rotation",
         R"({"name": "T", "objects": [{"name": "A", "rotation": [0, 0]}]})",
         "/A",
         "rotation",
         {"expected quat", "array of 2"}},
        {"unknown component type",
         R"({"name": "T", "objects": [{"name": "A", "components": [{"type": "SfNope"}]}]})",
         "/A",
         "components[0]",
         {"unknown component type 'SfNope'"}},
        {"component that cannot be made",
         R"({"name": "T", "objects": [{"name": "A", "components": [{"type": "SfNoDefault"}]}]})",
         "/A",
         "components[0]",
         {"SfNoDefault cannot be created"}},
        {"unknown asset type",
         R"({"name": "T", "assets": {"m": {"type": "SfNope"}}, "objects": []})",
         "$m",
         "type",
         {"unknown asset type 'SfNope'"}},
        {"unknown field",
         sceneWith(R"("cout": 3)"),
         "/A",
         "SfAll.cout",
         {"unknown field 'cout' on SfAll"}},
        {"text for an int",
         sceneWith(R"("count": "3")"),
         "/A",
         "SfAll.count",
         {"expected int, found text \"3\""}},
        {"fraction for an int",
         sceneWith(R"("count": 2.5)"),
         "/A",
         "SfAll.count",
         {"expected int", "not a whole number"}},
        {"int out of range",
         sceneWith(R"("count": 3000000000)"),
         "/A",
         "SfAll.count",
         {"expected int", "out of range"}},
        {"float out of range",
         sceneWith(R"("speed": 1e39)"),
         "/A",
         "SfAll.speed",
         {"expected float", "out of range"}},
        {"short vector",
         sceneWith(R"("offset": [1, 2])"),
         "/A",
         "SfAll.offset",
         {"expected vec3", "array of 2"}},
        {"zero quaternion", sceneWith(R"("turn": [0, 0, 0, 0])"), "/A", "SfAll.turn", {"length 0"}},
        {"colour of two", sceneWith(R"("tint": [1, 0])"), "/A", "SfAll.tint", {"expected colour"}},
        {"bad enum name",
         sceneWith(R"("mood": "grumpy")"),
         "/A",
         "SfAll.mood",
         {"unknown SfMood value 'grumpy'", "calm, angry, sleepy"}},
        {"enum number out of range",
         sceneWith(R"("mood": 3)"),
         "/A",
         "SfAll.mood",
         {"SfMood value 3 out of range (0..2)"}},
        {"dangling object reference",
         sceneWith(R"("other": "@ghost")"),
         "/A",
         "SfAll.other",
         {"dangling reference '@ghost'", "no object has id 'ghost'"}},
        {"dangling asset reference",
         sceneWith(R"("material": "$ghost")"),
         "/A",
         "SfAll.material",
         {"dangling reference '$ghost'"}},
        {"reference of the wrong class",
         sceneWith(R"("target": "@a:SfAll")"),
         "/A",
         "SfAll.target",
         {"'@a:SfAll' is a SfAll, expected SfTarget reference"}},
        {"wrong class for a base only C++ knows",
         sceneWith(R"("base": "@b:SfTarget")"),
         "/A",
         "SfAll.base",
         {"is a SfTarget, expected"}},
        {"object reference with a type",
         sceneWith(R"("other": "@b:SfTarget")"),
         "/A",
         "SfAll.other",
         {"a GameObject reference is '@b'"}},
        {"asset where an object goes",
         sceneWith(R"("other": "$m")"),
         "/A",
         "SfAll.other",
         {"expected GameObject reference, found asset reference '$m'"}},
        {"object where an asset goes",
         sceneWith(R"("material": "@b")"),
         "/A",
         "SfAll.material",
         {"found object reference '@b'"}},
        {"no such component on the target",
         sceneWith(R"("target": "@c:SfTarget")"),
         "/A",
         "SfAll.target",
         {"no SfTarget component on /C"}},
        {"plain text for a reference",
         sceneWith(R"("other": "b")"),
         "/A",
         "SfAll.other",
         {"expected GameObject reference", "text \"b\""}},
        {"unknown operation",
         sceneWith(R"("action": {"target": "@b", "op": "Pong"})"),
         "/A",
         "SfAll.action",
         {"unknown operation 'Pong' on /B"}},
        {"unknown operation on a component",
         sceneWith(R"("action": {"target": "@b:SfTarget", "op": "Pong"})"),
         "/A",
         "SfAll.action",
         {"unknown operation 'Pong' on SfTarget of /B"}},
        {"dangling call target",
         sceneWith(R"("action": {"target": "nobody", "op": "Ping"})"),
         "/A",
         "SfAll.action",
         {"dangling call target 'nobody'"}},
        {"argument of the wrong type",
         sceneWith(R"("action": {"target": "@b", "op": "Add", "arg": "five"})"),
         "/A",
         "SfAll.action.arg",
         {"expected int, found text \"five\""}},
        {"argument to an operation that takes none",
         sceneWith(R"("action": {"target": "@b", "op": "Ping", "arg": 1})"),
         "/A",
         "SfAll.action.arg",
         {"takes no argument"}},
        {"missing argument",
         sceneWith(R"("action": {"target": "@b", "op": "Add"})"),
         "/A",
         "SfAll.action.arg",
         {"needs an argument (int)"}},
        {"SetActive needs a bool",
         sceneWith(R"("action": {"target": "@c", "op": "SetActive", "arg": 1})"),
         "/A",
         "SfAll.action.arg",
         {"expected bool"}},
        {"bad list element",
         sceneWith(R"("counts": [1, "two", 3])"),
         "/A",
         "SfAll.counts[1]",
         {"expected int, found text \"two\""}},
        {"bad reference in a list",
         sceneWith(R"("objects": ["@a", "@ghost"])"),
         "/A",
         "SfAll.objects[1]",
         {"dangling reference '@ghost'"}},
        {"bad call in a list",
         sceneWith(R"("actions": [{"target": "@b", "op": "Pong"}])"),
         "/A",
         "SfAll.actions[0]",
         {"unknown operation 'Pong'"}},
        {"bad asset field",
         R"({"name": "T", "assets": {"m": {"type": "SfMaterial", "shader": 5}}, "objects": []})",
         "$m",
         "SfMaterial.shader",
         {"expected text, found integer 5"}},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new world per case, so nothing left by an earlier case can affect the checks that the
        // scene is empty.
        hp::World world;
        hp::Scene& scene = world.activeScene();
        hp::SceneLoadResult r = hp::readSceneText(world, scene, c.text, "t.scene.json");
        EXPECT_FALSE(r.ok);
        // Many cases also contain sound objects and an asset. Those must not appear either: a
        // single problem refuses the whole file.
        EXPECT_TRUE(scene.roots().empty());
        EXPECT_TRUE(scene.assets().empty());
        // Fatal, because problems[0] is read next. When this fails on a list that is not empty, it
        // holds at least two entries, so index 1 exists and shows the first unexpected problem.
        ASSERT_EQ(r.problems.size(), 1u) << (r.problems.empty() ? "" : r.problems[1].toString());
        const hp::SceneProblem& p = r.problems[0];
        EXPECT_EQ(p.file, "t.scene.json");
        EXPECT_EQ(p.objectPath, c.objectPath);
        EXPECT_EQ(p.field, c.field);
        for (auto& w : c.words) EXPECT_NE(p.message.find(w), std::string::npos) << p.message;
    }
}

TEST(SceneFile, ReportsEveryProblemAtOnce) {
    // A fault must not stop the reader: B has two, and its child C is still checked. The expected
    // order puts the duplicate id and the unknown type ahead of the field problems, although A
    // comes before B in the file.
    std::string text = R"({"name": "T", "objects": [
        {"id": "a", "name": "A", "components": [{"type": "SfAll", "count": "x", "other": "@zz"}]},
        {"id": "a", "name": "B", "components": [{"type": "SfGone"}],
         "children": [{"name": "C", "components": [{"type": "SfTarget", "hitz": 1}]}]}]})";
    // Reads and checks the text without a world, so the problems are found before anything could
    // be built.
    hp::SceneDocument doc = hp::readSceneDocument(text, "multi.scene.json");
    std::vector<std::string> got;
    for (auto& p : doc.problems) got.push_back(p.toString());
    EXPECT_EQ(got, (std::vector<std::string>{
                       "multi.scene.json: /B: id: duplicate id 'a' (also on /A)",
                       "multi.scene.json: /B: components[0]: unknown component type 'SfGone'",
                       "multi.scene.json: /A: SfAll.count: expected int, found text \"x\"",
                       "multi.scene.json: /A: SfAll.other: dangling reference '@zz': no object "
                       "has id 'zz'",
                       "multi.scene.json: /B/C: SfTarget.hitz: unknown field 'hitz' on SfTarget",
                   }));
}

// The id table: the first of equal names keeps its index through every growth, and names
// that are prefixes of others, empty or absent are told apart.
TEST(SceneFile, NameIndexKeepsFirstIndexThroughGrowth) {
    hp::NameIndex index;
    EXPECT_EQ(index.find("a"), -1);
    // The strings are all in place before the first emplace, and the vector does not grow
    // afterwards, so no name moves while the index is in use.
    std::vector<std::string> names;
    for (int i = 0; i < 1000; ++i) names.push_back("o" + std::to_string(i));
    names.push_back("");
    // The position in the vector is the index stored: "o0" gets 0, "o999" gets 999 and the empty
    // name, added last, gets 1000.
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_TRUE(index.emplace(names[i], static_cast<int>(i))) << names[i];
    // Offers every seventh name again with -5. emplace must refuse it and keep the first index,
    // which the lookup loop further down confirms.
    for (size_t i = 0; i < names.size(); i += 7)
        EXPECT_FALSE(index.emplace(names[i], -5)) << names[i];
    EXPECT_EQ(index.size(), names.size());
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(index.find(names[i]), static_cast<int>(i)) << names[i];
    // Near misses: one past the last number, a bare prefix shared by the numbered names, an extra
    // zero and a different case.
    for (std::string_view absent : {"o1000", "o-1", "o", "o00", "O1"})
        EXPECT_EQ(index.find(absent), -1) << absent;
    index.reserve(5000);  // rehashing keeps every entry
    EXPECT_EQ(index.find("o999"), 999);
    // The empty name is a real entry, so it must give its own index and not the -1 that means
    // absent.
    EXPECT_EQ(index.find(""), 1000);
}

TEST(SceneFile, ReferencesListsCallsAndEnumsResolve) {
    // B has the subclass component first and a plain, disabled SfTarget second, so "@b:SfTarget"
    // has two candidates. Texts that merely look like references, "@b" in label and "@not-a-ref"
    // in shader, sit in text fields and must stay as they are. The last action has a null target,
    // which the reader accepts and only the call reports.
    const std::string text = R"({"name": "Refs",
      "assets": {"m1": {"type": "SfMaterial", "color": [1, 0, 0]},
                 "m2": {"type": "SfMaterial", "fallback": "$m1", "shader": "@not-a-ref"}},
      "objects": [
        {"id": "a", "name": "A", "tag": "Player", "layer": 8, "position": [1, 2, 3],
         "rotation": [0, 90, 0], "scale": [2, 2, 2],
         "components": [{"type": "SfAll", "other": "@b", "target": "@b:SfTarget",
            "base": "@c:SfDerived", "material": "$m2", "label": "@b", "mood": "angry",
            "moods": ["sleepy", 0, 1], "tint": [0.5, 0.25, 1],
            "objects": ["@a", "@b", null], "targets": ["@b", "@b:SfTargetChild"],
            "action": {"target": "@b:SfTarget", "op": "Add", "arg": 5},
            "actions": [{"target": "b", "op": "Ping"},
                        {"target": "@b:SfTarget", "op": "Say", "arg": "hi"},
                        {"target": "@c", "op": "SetActive", "arg": false},
                        {"target": null, "op": "Ping"}]}]},
        {"id": "b", "name": "B", "rotation": [0, 0, 0, 2],
         "components": [{"type": "SfTargetChild"}, {"type": "SfTarget", "enabled": false}]},
        {"id": "c", "name": "C", "components": [{"type": "SfDerived"}],
         "children": [{"name": "Hidden", "active": false, "components": [{"type": "SfAll"}]}]}]})";
    hp::World world;
    hp::Scene& scene = world.activeScene();
    hp::SceneLoadResult r = hp::readSceneText(world, scene, text, "refs.scene.json");
    ASSERT_TRUE(r.ok);
    ASSERT_TRUE(r.problems.empty()) << r.problems[0].toString();

    GameObject* a = scene.find("A");
    GameObject* b = scene.find("B");
    GameObject* c = scene.find("C");
    // Fatal, since the pointers are dereferenced from here on.
    ASSERT_TRUE(a && b && c);
    EXPECT_FALSE(a->isLive());  // built, not yet activated
    auto* all = a->getComponent<SfAll>();
    ASSERT_NE(all, nullptr);
    auto* first = dynamic_cast<SfTargetChild*>(b->components()[0].get());
    auto* second = b->components()[1].get();
    ASSERT_NE(first, nullptr);

    EXPECT_EQ(a->sceneId(), "a");
    EXPECT_EQ(a->tag(), "Player");
    EXPECT_EQ(a->layer(), 8);
    EXPECT_EQ(a->transform().localPosition(), Vec3(1, 2, 3));
    // Three numbers are read as Euler angles, four as a quaternion, as B's rotation shows.
    EXPECT_EQ(a->transform().localRotation(), hp::quatFromEuler(Vec3(0, 90, 0)));
    EXPECT_EQ(a->transform().localScale(), Vec3(2, 2, 2));
    // The file gives B [0, 0, 0, 2], a quaternion of length 2, so the reader has to normalise it.
    // Only a length of 0 is refused.
    EXPECT_NEAR(glm::length(b->transform().localRotation()), 1.f, 1e-6f);
    EXPECT_FALSE(second->enabled());

    EXPECT_EQ(all->other.tryGet(), b);
    EXPECT_EQ(all->target.tryGet(), first) << "first component of the type or a subtype";
    EXPECT_EQ(all->base.tryGet(), c->getComponent<SfDerived>());
    EXPECT_EQ(all->label, "@b") << "a text field keeps what looks like a reference";
    EXPECT_EQ(all->mood, SfMood::angry);
    // Enum values may be given by name or by number, even within one list: "sleepy", 0, 1 become
    // sleepy, calm, angry.
    EXPECT_EQ(all->moods, (std::vector<SfMood>{SfMood::sleepy, SfMood::calm, SfMood::angry}));
    // A colour of three numbers gets an alpha of 1.
    EXPECT_EQ(all->tint, (Color{0.5f, 0.25f, 1, 1}));
    // The null entry keeps its place in the list as an empty reference, so the size stays 3 and
    // later indexes would not shift.
    ASSERT_EQ(all->objects.size(), 3u);
    EXPECT_EQ(all->objects[0].tryGet(), a);
    EXPECT_EQ(all->objects[1].tryGet(), b);
    EXPECT_TRUE(all->objects[2].empty());
    ASSERT_EQ(all->targets.size(), 2u);
    EXPECT_EQ(all->targets[0].tryGet(), first) << "'@b' on a component field";
    EXPECT_EQ(all->targets[1].tryGet(), first);

    auto* m1 = dynamic_cast<SfMaterial*>(scene.asset("m1"));
    auto* m2 = dynamic_cast<SfMaterial*>(scene.asset("m2"));
    ASSERT_TRUE(m1 && m2);
    EXPECT_EQ(all->material.tryGet(), m2);
    EXPECT_EQ(m2->fallback.tryGet(), m1);
    EXPECT_EQ(m2->shader, "@not-a-ref");
    EXPECT_EQ(m1->color, (Color{1, 0, 0, 1}));
    EXPECT_EQ(m1->typeName(), "SfMaterial");

    // The bindings run against the objects the file named.
    EXPECT_EQ(hp::Registry::call(all->action), "");
    // call returns an empty string on success and a message on failure. The Add with 5 takes hits
    // from 0 to 5.
    EXPECT_EQ(first->hits, 5);
    ASSERT_EQ(all->actions.size(), 4u);
    // Stops before the fourth action, the one without a target. The first Ping takes hits from 5
    // to 6, and its target "b" shows that a call may name an object id without the @.
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(hp::Registry::call(all->actions[i]), "") << i;
    EXPECT_EQ(first->hits, 6);
    EXPECT_EQ(first->said, "hi");
    EXPECT_FALSE(c->activeSelf());
    EXPECT_NE(hp::Registry::call(all->actions[3]), "") << "a binding without a target says so";

    // Creation steps wait for activation, and only active objects get them.
    c->setActive(true);
    // The SetActive call above switched C off, so it has to be active again here; otherwise Hidden
    // would be kept asleep by its parent and not by its own flag.
    world.activateScene(scene);
    EXPECT_EQ(all->awakes, 1);
    // C is active, so it is Hidden's own "active": false that holds awake back.
    EXPECT_EQ(c->find("Hidden")->getComponent<SfAll>()->awakes, 0);
}

// A scene built in code with every field kind, ids given, missing and clashing, and
// references inside the scene and out of it.
void buildRich(hp::World& world) {
    // Builds into the world's active scene. The names and values set here are repeated in the
    // round-trip test's expectations, and the damage test's tokens use the id "root" and the asset
    // name "paint", so a change here has to be carried over there.
    hp::Scene& scene = world.activeScene();
    auto mat = std::make_unique<SfMaterial>();
    mat->setName("paint");
    mat->color = Color{0.1f, 0.2f, 0.3f, 0.4f};
    // The scene takes ownership of the asset. paint is only a borrowed pointer, kept for the
    // references set below.
    auto* paint = static_cast<SfMaterial*>(&scene.addAsset(std::move(mat)));
    auto mat2 = std::make_unique<SfMaterial>();
    mat2->setName("chrome");
    mat2->fallback = paint;
    scene.addAsset(std::move(mat2));

    GameObject& root = world.createObject("Root");
    root.setSceneId("root");
    root.setTag("Finish");
    root.setLayer(5);
    // 0.1f has no exact binary form and 1e-7f needs an exponent, so the pair tests how the writer
    // prints floats.
    root.transform().setLocalPosition(Vec3(0.1f, -2.5f, 1e-7f));
    root.transform().setLocalRotation(hp::quatFromEuler(Vec3(10, 20, 30)));
    root.transform().setLocalScale(Vec3(1, 3, 1));
    GameObject& kid = root.addChild("Kid");  // no id: the writer makes one
    kid.setActive(false);
    // Added before the plain SfTarget, so it is component 0 of Kid, which is where the round-trip
    // test expects the target reference to lead.
    auto& target = kid.addComponent<SfTargetChild>();
    kid.addComponent<SfTarget>().setEnabled(false);
    GameObject& twin = world.createObject("Twin");
    twin.setSceneId("root");  // clashes: the writer gives it another
    auto& derived = twin.addComponent<SfDerived>();
    GameObject& outside = world.createObject("Outside");
    // Moves the object out of the active scene. A reference to it can then not be written by id
    // and must come out as null with a log message.
    world.keepAlive(outside);

    auto& all = root.addComponent<SfAll>();
    all.flag = true;
    all.count = -42;
    all.speed = 0.1f;
    // The quotes and the line break must be escaped in the JSON and restored on reading.
    all.label = "say \"hi\"\n";
    all.offset = Vec3(1.5f, -0.3f, 1e10f);
    // Exactly unit: the registry renormalises quaternion fields on every set.
    all.turn = Quat(0.8f, 0.2f, 0.4f, -0.4f);  // w, x, y, z
    all.tint = Color{0.9f, 0.8f, 0.7f, 0.6f};
    all.mood = SfMood::sleepy;
    all.other = &twin;
    all.target = &target;
    all.base = &derived;
    all.material = paint;
    // The argument is made as an int32_t to match the parameter of Add.
    all.action = CallSpec{Ref<hp::Object>(&target), "Add", std::make_shared<hp::Value>(int32_t(7))};
    all.counts = {1, -2, 3};
    all.speeds = {0.25f, 1.f / 3.f};
    all.names = {"a", ""};
    all.moods = {SfMood::angry};
    // One reference inside the scene, one to the object in the other scene and one that is null
    // from the start; after a round trip the last two are both empty.
    all.objects = {Ref<GameObject>(&kid), Ref<GameObject>(&outside), nullptr};
    all.targets = {Ref<SfTarget>(&target)};
    all.actions = {CallSpec{Ref<hp::Object>(&kid), "SetActive", std::make_shared<hp::Value>(true)},
                   CallSpec{Ref<hp::Object>(&twin), "Ping", nullptr}};
    // Gives Twin an operation called Ping for the second action above. Without it the reader would
    // refuse the written file for an unknown operation.
    twin.addComponent<SfTarget>();
}

TEST(SceneFile, WriteReadWriteGivesTheSameText) {
    hp::World world;
    std::string first;
    {
        // The capture has to be alive while writeScene runs, because that is when the message
        // about the outside object is logged.
        hp::log::Capture log;
        buildRich(world);
        first = hp::writeScene(world.activeScene());
        EXPECT_TRUE(log.contains("/Outside in another scene written as null"));
    }
    // Reading into a second world means that only the text can supply the objects, ids and values.
    hp::World again;
    hp::SceneLoadResult r = hp::readSceneText(again, again.activeScene(), first, "rt.scene.json");
    ASSERT_TRUE(r.ok) << (r.problems.empty() ? "" : r.problems[0].toString()) << "\n" << first;
    ASSERT_TRUE(r.problems.empty()) << r.problems[0].toString();
    // Also requires the ids the writer made for Kid and Twin to be read back and kept, since newly
    // made ones could change the text.
    EXPECT_EQ(hp::writeScene(again.activeScene()), first);

    // The text holds the values, not just something stable.
    hp::Scene& s = again.activeScene();
    GameObject* root = s.find("Root");
    GameObject* twin = s.find("Twin");
    ASSERT_TRUE(root && twin);
    EXPECT_EQ(root->sceneId(), "root");
    // Both objects had the id "root". The first in the scene keeps it, and Twin must come back
    // under another one.
    EXPECT_NE(twin->sceneId(), "root");
    EXPECT_FALSE(root->find("Kid")->sceneId().empty());
    EXPECT_EQ(root->transform().localPosition(), Vec3(0.1f, -2.5f, 1e-7f));
    // Compared exactly, not within a tolerance, so the printed digits must lead back to the same
    // floats.
    EXPECT_EQ(root->transform().localRotation(), hp::quatFromEuler(Vec3(10, 20, 30)));
    EXPECT_FALSE(root->find("Kid")->activeSelf());
    auto* all = root->getComponent<SfAll>();
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(all->speed, 0.1f);
    EXPECT_EQ(all->label, "say \"hi\"\n");
    EXPECT_EQ(all->offset, Vec3(1.5f, -0.3f, 1e10f));
    EXPECT_EQ(all->speeds, (std::vector<float>{0.25f, 1.f / 3.f}));
    EXPECT_EQ(all->mood, SfMood::sleepy);
    EXPECT_EQ(all->other.tryGet(), twin);
    EXPECT_EQ(all->target.tryGet(), root->find("Kid")->components()[0].get());
    EXPECT_EQ(all->base.tryGet(), twin->getComponent<SfDerived>());
    EXPECT_EQ(all->material.tryGet(), s.asset("paint"));
    EXPECT_EQ(dynamic_cast<SfMaterial*>(s.asset("chrome"))->fallback.tryGet(), s.asset("paint"));
    ASSERT_EQ(all->objects.size(), 3u);
    EXPECT_TRUE(all->objects[1].empty()) << "the keep-alive object cannot be named";
    EXPECT_EQ(hp::Registry::call(all->action), "");
    // The action was not run in the first world, so hits was written as 0 and this one call brings
    // it to 7.
    EXPECT_EQ(root->find("Kid")->getComponent<SfTarget>()->hits, 7);
    EXPECT_FALSE(root->find("Kid")->components()[1]->enabled());
    EXPECT_EQ(all->turn, Quat(0.8f, 0.2f, 0.4f, -0.4f));
    // The writer prints a short form that still reads back to the same float: 0.1 for 0.1f,
    // without the trailing digits of its exact value.
    EXPECT_NE(first.find("\"position\": [0.1, -2.5, 1e-07]"), std::string::npos) << first;
    // The Quat constructor takes w first, while the file puts it last, so (0.8, 0.2, 0.4, -0.4) is
    // written as [0.2, 0.4, -0.4, 0.8].
    EXPECT_NE(first.find("\"turn\": [0.2, 0.4, -0.4, 0.8]"), std::string::npos) << "x, y, z, w";
}

// Needs FieldTraits<Quat>::from to keep an already-unit quaternion as it is; today it divides
// by a float length that is often 1 ± 1 ulp, so a quaternion field drifts by an ulp per load.
TEST(SceneFile, QuaternionFieldSurvivesRoundTripBitForBit) {
    hp::World world;
    auto& all = world.createObject("A").addComponent<SfAll>();
    // Unlike the turn in buildRich, these components are not picked to give an exact unit length.
    all.turn = hp::quatFromEuler(Vec3(33, 44, 55));
    std::string first = hp::writeScene(world.activeScene());
    hp::World again;
    ASSERT_TRUE(hp::readSceneText(again, again.activeScene(), first, "q.scene.json").ok);
    EXPECT_EQ(hp::writeScene(again.activeScene()), first);
}

// Bad data never crashes: damaged copies of a rich scene are either refused with problems or
// built whole. Seeded, so a failure reproduces.
TEST(SceneFile, DamagedScenesAreRefusedOrBuiltButNeverCrash) {
    std::string good;
    {
        hp::World world;
        hp::log::Capture quiet;
        buildRich(world);
        good = hp::writeScene(world.activeScene());
    }
    // The brackets, quotes and commas tend to break the syntax. The literals and the two
    // references, which name things that exist in the scene, can leave valid JSON and so reach the
    // type and reference checks. 1e400 overflows a double, and the last token is an escaped null
    // character.
    const std::string tokens[] = {"\"",        "@",          "$",   ":",    "[",      "]",
                                  "{",         "}",          ",",   "null", "-1",     "1e400",
                                  "\"@root\"", "\"$paint\"", "0.5", "true", "\\u0000"};
    // The C++ standard fixes the numbers mt19937 gives for a seed, and the plain remainders below
    // avoid the library's distributions, whose results may differ between implementations.
    std::mt19937 rng(20240601);
    int refused = 0, built = 0;
    for (int round = 0; round < 1500; ++round) {
        std::string text = good;
        // One to three edits, as the remainder is 0, 1 or 2.
        const int edits = 1 + static_cast<int>(rng() % 3);
        for (int e = 0; e < edits; ++e) {
            // Always below the current size, so erase, insert and replace get a valid position.
            // The text cannot run empty, since three edits remove at most 33 characters of a much
            // longer scene.
            const size_t at = rng() % text.size();
            // From 0 to 11. With 0 an erase changes nothing and a replace only inserts; a length
            // running past the end is cut off there by std::string.
            const size_t len = rng() % 12;
            switch (rng() % 3) {
                case 0:
                    text.erase(at, len);
                    break;
                case 1:
                    text.insert(at, tokens[rng() % std::size(tokens)]);
                    break;
                default:
                    text.replace(at, len, tokens[rng() % std::size(tokens)]);
                    break;
            }
        }
        hp::World world;
        hp::log::Capture quiet;
        hp::SceneLoadResult r = hp::readSceneText(world, world.activeScene(), text, "d.scene.json");
        // A refusal must give at least one problem and leave no objects behind, so a half-built
        // scene fails the test.
        if (!r.ok) {
            ++refused;
            EXPECT_FALSE(r.problems.empty()) << text;
            EXPECT_TRUE(world.activeScene().roots().empty());
            continue;
        }
        ++built;
        // Reading without a crash is not enough: waking the objects, running a frame and writing
        // the scene use the references and values that came out of the damaged text. The result is
        // not compared with anything.
        world.activateScene(world.activeScene());
        world.frame(1.f / 60);
        hp::writeScene(world.activeScene());
    }
    // These two bounds keep the test meaningful. If nearly every damaged text were refused, or
    // hardly any, one of the two paths would go untested out of the 1500 rounds.
    EXPECT_GT(refused, 500);
    EXPECT_GT(built, 10);
}

TEST(SceneFile, WriterLeavesOutWhatItCannotNameAndSaysSo) {
    // A local class that is never registered: addComponent accepts it as a C++ type, but the
    // writer has no name to put in the file.
    struct Unregistered : hp::Component {};
    hp::World world;
    GameObject& o = world.createObject("Thing");
    o.addComponent<Unregistered>();
    o.addComponent<SfTarget>();
    hp::log::Capture log;
    std::string text = hp::writeScene(world.activeScene());
    EXPECT_TRUE(log.contains("component of an unregistered class left out"));
    // Reading the text back shows that it is still a valid scene file after the omission.
    hp::SceneDocument doc = hp::readSceneDocument(text, "w.scene.json");
    ASSERT_TRUE(doc.ok()) << doc.problems[0].toString();
    ASSERT_EQ(doc.objects.size(), 1u);
    // Only the component is dropped. Its object and the SfTarget beside it stay in the file.
    ASSERT_EQ(doc.objects[0].components.size(), 1u);
    EXPECT_EQ(doc.objects[0].components[0].type, "SfTarget");
}

}  // namespace
