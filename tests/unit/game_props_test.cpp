// Level props: doors, gates and planks driven by their animators, the chime, the ramp figures,
// the parking colour, the spawner and the frame-time label.
#include "engine/media/animator.hpp"
#include "engine/media/audio.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/store/store.hpp"
#include "game/props/door_props.hpp"
#include "game/props/fps_display.hpp"
#include "game/props/scenery_props.hpp"
#include "game_goal_scene.hpp"

namespace hp::test {
namespace {

// Builds a car parking level as JSON with one object for each prop, then drives the props by hand.
// propsScene() extends the plain level scene with the door animator, materials and prop objects,
// and PropsTest builds and plays it before each test. In these descriptions "$name" refers to an
// asset and "@name" to an object, so ids must match across the helpers. Tests call the trigger
// handlers directly with a chosen body's collider, and advance time only where an animation or
// delay has to finish.
json withComponents(const std::string& id, json components, json children = json::array()) {
    return sceneObject(id, true, std::move(components), std::move(children));
}

// The tag lets tests tell a player from any other body. Gravity is off so that bodies do not fall
// while time runs, and the collider is what the trigger handlers receive.
json body(const std::string& id, const char* tag) {
    json o = withComponents(id, json::array({{{"type", "Rigidbody"}, {"useGravity", false}},
                                             {{"type", "BoxCollider"}}}));
    o["tag"] = tag;
    return o;
}

// A door animator: "slide" swings child "Leaf" open, "GATE_Barrier" lifts it.
json doorAssets() {
    // toOpen names no source state, while toShut leaves from open. No transition leads to
    // gateState, so the slide parameter cannot reach it. Each state lasts 0.5 s, which is why
    // tests wait 0.6 s before reading an angle.
    return {
        {"open",
         {{"type", "AnimatorTrack"},
          {"target", "Leaf"},
          {"property", "rotation"},
          {"value", {0, 90, 0}}}},
        {"shut",
         {{"type", "AnimatorTrack"},
          {"target", "Leaf"},
          {"property", "rotation"},
          {"value", {0, 0, 0}}}},
        {"lift",
         {{"type", "AnimatorTrack"},
          {"target", "Leaf"},
          {"property", "rotation"},
          {"value", {0, 0, 85}}}},
        {"closedState",
         {{"type", "AnimatorState"},
          {"state", "closed"},
          {"duration", 0.5},
          {"tracks", {"$shut"}}}},
        {"openState",
         {{"type", "AnimatorState"}, {"state", "open"}, {"duration", 0.5}, {"tracks", {"$open"}}}},
        {"gateState",
         {{"type", "AnimatorState"},
          {"state", "GATE_Barrier"},
          {"duration", 0.5},
          {"tracks", {"$lift"}}}},
        {"toOpen",
         {{"type", "AnimatorTransition"},
          {"to", "open"},
          {"parameter", "slide"},
          {"condition", "true"}}},
        {"toShut",
         {{"type", "AnimatorTransition"},
          {"from", "open"},
          {"to", "closed"},
          {"parameter", "slide"},
          {"condition", "false"}}},
        {"door",
         {{"type", "AnimatorController"},
          {"defaultState", "closed"},
          {"states", {"$closedState", "$openState", "$gateState"}},
          {"transitions", {"$toOpen", "$toShut"}}}},
        {"shared", {{"type", "Material"}, {"color", {0.1, 0.1, 0.1, 1}}}},
    };
}

json animated(const std::string& id) {
    // The id carries the owner's id to stay unique among several doors, but the name must be
    // exactly "Leaf", since the animator tracks find their target by it.
    json leaf = sceneObject(id + "Leaf");
    leaf["name"] = "Leaf";
    return withComponents(id, json::array({{{"type", "Animator"}, {"controller", "$door"}}}),
                          json::array({leaf}));
}

json propsScene(Mode m) {
    json scene = levelScene(m);
    // The other modes keep their scene unchanged, as the props are tested in car parking alone.
    if (m != Mode::carParking) return scene;
    // Held in a local because items() merely refers to the object; looping over a temporary could
    // leave it dangling.
    const json assets = doorAssets();
    for (const auto& [k, v] : assets.items()) scene["assets"][k] = v;
    const char* colours[] = {"grey",   "green",  "black", "orange", "pink",
                             "yellow", "purple", "red",   "blue"};
    json change = {{"type", "changematerial"}, {"orignalmaterial", "$shared"}};
    for (int i = 0; i < 9; ++i) {
        // The same string serves as the asset's id and as the component's field name, so the
        // colour test can look up the expected material by it.
        std::string name = std::string(colours[i]) + "_material";
        // The colours differ at each step and from the shared material's 0.1 grey: green, at i =
        // 1, becomes (0.1, 0.5, 0.9). A wrong pick therefore shows.
        scene["assets"][name] = {{"type", "Material"}, {"color", {0.1 * i, 0.5, 1 - 0.1 * i, 1}}};
        change[name] = "$" + name;
    }
    // Five seconds long, so the source is still playing when the checkpoint test looks at it.
    scene["assets"]["chime"] = {{"type", "AudioClip"}, {"duration", 5}};
    json& o = scene["objects"];
    o.push_back(animated("garageDoor"));
    o.push_back(withComponents(
        "garage", json::array({{{"type", "GarageAnim"}, {"GarageDoor", "@garageDoor"}}})));
    o.push_back(animated("gateArm"));
    o.push_back(withComponents(
        "gate", json::array({{{"type", "Gate_Barrier"}, {"GarageDoor", "@gateArm"}}})));
    o.push_back(animated("left"));
    o.push_back(animated("right"));
    o.push_back(withComponents(
        "doors",
        json::array({{{"type", "doorclose"}, {"leftdoor", "@left"}, {"rightdoor", "@right"}}})));
    o.push_back(animated("plank"));
    o.push_back(body("truckDriver", "Player"));
    o.push_back(withComponents("truck", json::array({{{"type", "truckanimation"},
                                                      {"player", "@truckDriver"},
                                                      {"truckplank", "@plank"}}})));
    // The chime sits beside the checkpoint: a deactivated object's source stops.
    o.push_back(withComponents(
        "chime",
        json::array({{{"type", "AudioSource"}, {"clip", "$chime"}, {"playOnAwake", false}}})));
    o.push_back(withComponents(
        "check",
        json::array({{{"type", "checkpoint"}, {"CheckPointSound", "@chime:AudioSource"}}})));
    // The figures start hidden, so any figure seen later was switched on by the ramp.
    json girls = json::array(
        {sceneObject("girl0", false), sceneObject("girl1", false), sceneObject("girl2", false)});
    o.push_back(withComponents(
        "ramp", json::array({{{"type", "rampjump"}, {"Girl", {"@girl0", "@girl1", "@girl2"}}}}),
        girls));
    o.push_back(withComponents("paint", json::array({change})));
    // The inactive template has exactly one child, which the spawner test uses to recognise a full
    // copy.
    json env = sceneObject("envTemplate", false, json::array(), json::array({sceneObject("tree")}));
    o.push_back(env);
    json spawner =
        withComponents("spawner", json::array({{{"type", "instenciat"}, {"env", "@envTemplate"}}}));
    // Placed away from the origin, so a copy that takes the spawner's pose can be told from the
    // template itself.
    spawner["position"] = {5, 0, 7};
    o.push_back(spawner);
    o.push_back(body("player1", "Player"));
    o.push_back(body("player2", "Player"));
    o.push_back(body("other", "Untagged"));
    o.push_back(withComponents("fps", json::array({{{"type", "fpsDisplay1"}}})));
    return scene;
}

struct PropsTest : EditedFixture {
    void SetUp() override {
        // The base setup has to come first; build() then applies propsScene, and play() starts
        // level 0 so that the props are running before a test touches them.
        EditedFixture::SetUp();
        build(propsScene);
        play(Mode::carParking, 0);
    }
    Collider& collider(const char* path) { return *object(path).getComponent<BoxCollider>(); }
    template <class T>
    T& prop(const char* path) {
        return *object(path).getComponent<T>();
    }
    // Child 0 is the leaf that the tracks turn. Axis 1 is the swing of a door and axis 2 the lift
    // of the gate.
    float leafAngle(const char* door, int axis) {
        return object(door).child(0).transform().localEulerAngles()[axis];
    }
};

TEST_F(PropsTest, GarageDoorTurnsOneStepPerPlayerBody) {
    auto& garage = prop<game::GarageAnim>("/garage");
    // The handlers run outside a frame, so they see the same frame time that is read here and the
    // expected angle can be computed from it.
    const float dt = world.time().deltaTime;
    garage.onTriggerEnter(collider("/other"));
    EXPECT_TRUE(object("/garageDoor").getComponent<Animator>()->enabled());
    garage.onTriggerEnter(collider("/player1"));
    garage.onTriggerEnter(collider("/player2"));
    EXPECT_FALSE(object("/garageDoor").getComponent<Animator>()->enabled());
    // Each player body turns the door by -2200 * dt degrees, and Euler angles wrap into 0 to 360.
    // With dt at 1/60 a step is about 36.7 degrees: two entries give about 286.7, and one exit
    // brings it back to about 323.3.
    EXPECT_NEAR(object("/garageDoor").transform().localEulerAngles().z, 360 - 2 * 2200 * dt, 1e-2);
    garage.onTriggerExit(collider("/player1"));
    EXPECT_NEAR(object("/garageDoor").transform().localEulerAngles().z, 360 - 2200 * dt, 1e-2);
}

TEST_F(PropsTest, AnimatorsMoveGatesDoorsAndPlanks) {
    prop<game::Gate_Barrier>("/gate").onTriggerEnter(collider("/other"));
    prop<game::Gate_Barrier>("/gate").onTriggerEnter(collider("/player1"));
    auto& doors = prop<game::doorclose>("/doors");
    // Unlike the garage door, these doors open for an untagged body as well.
    doors.onTriggerEnter(collider("/other"));
    // Longer than the 0.5 s state, so the leaves have reached their end angles.
    seconds(0.6f);
    EXPECT_EQ(object("/gateArm").getComponent<Animator>()->currentState(), "GATE_Barrier");
    EXPECT_NEAR(leafAngle("/gateArm", 2), 85, 0.5);
    EXPECT_NEAR(leafAngle("/left", 1), 90, 0.5);
    EXPECT_NEAR(leafAngle("/right", 1), 90, 0.5);
    doors.onTriggerExit(collider("/other"));
    seconds(0.6f);
    EXPECT_NEAR(leafAngle("/left", 1), 0, 0.5);
    EXPECT_FALSE(object("/right").getComponent<Animator>()->getBool("slide"));
}

TEST_F(PropsTest, TruckPlankSlidesAndThePlayerHoldsStillAMoment) {
    auto& truck = prop<game::truckanimation>("/truck");
    truck.onTriggerEnter(collider("/truckDriver"));
    truck.onTriggerExit(collider("/truckDriver"));
    // The body is held still by making it kinematic, already at the moment it leaves the trigger.
    EXPECT_TRUE(object("/truckDriver").getComponent<Rigidbody>()->isKinematic());
    // By now the hold has ended and the truck object has switched itself off, while the plank
    // stays slid out.
    seconds(1.1f);
    EXPECT_FALSE(object("/truckDriver").getComponent<Rigidbody>()->isKinematic());
    EXPECT_FALSE(active("/truck"));
    EXPECT_TRUE(object("/plank").getComponent<Animator>()->getBool("slide"));
    EXPECT_NEAR(leafAngle("/plank", 1), 90, 0.5);
}

TEST_F(PropsTest, CheckpointChimesOnceForAnyBody) {
    prop<game::checkpoint>("/check").onTriggerEnter(collider("/other"));
    EXPECT_TRUE(object("/chime").getComponent<AudioSource>()->isPlaying());
    // The object goes inactive after its first trigger, which is what limits it to one chime. The
    // sound plays from a separate object, so it is not cut off.
    EXPECT_FALSE(object("/check").activeSelf());
}

TEST_F(PropsTest, RampShowsOneFigurePerEntry) {
    auto& ramp = prop<game::rampjump>("/ramp");
    // Counts the visible figures, so a test catches both a missing figure and a second one left
    // on.
    auto shown = [&] {
        int n = 0;
        for (int i = 0; i < 3; ++i) n += active("/ramp/girl" + std::to_string(i));
        return n;
    };
    ramp.onTriggerEnter(collider("/other"));
    EXPECT_EQ(shown(), 0);
    // Repeated so that more than one choice can come up: whichever index checkgirl holds, that
    // figure alone is shown. After 2.05 s it is hidden again, so each round begins with none.
    for (int round = 0; round < 5; ++round) {
        ramp.onTriggerEnter(collider("/player1"));
        EXPECT_EQ(shown(), 1);
        EXPECT_TRUE(active("/ramp/girl" + std::to_string(ramp.checkgirl)));
        seconds(2.05f);
        EXPECT_EQ(shown(), 0);
    }
}

TEST_F(PropsTest, ParkingLevelChoosesTheColour) {
    const struct {
        int32_t level;
        const char* colour;  // null: the material keeps its look
    } cases[] = {{0, "grey_material"},   {4, "grey_material"},  {7, "green_material"},
                 {14, "black_material"}, {40, "blue_material"}, {47, "green_material"},
                 {52, nullptr},          {-1, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        // Stored before start() is called, since that call reads the level and picks the colour.
        store().setInt("SelectedLevelIndexParking", c.level);
        auto& paint = prop<game::changematerial>("/paint");
        Material& shared = *paint.orignalmaterial;
        const Color before{0.1f, 0.1f, 0.1f, 1};
        // Reset for each row, because the component overwrites the shared material. Otherwise a
        // level without a colour would be compared with what the previous row left behind.
        shared.color = before;
        // Called by hand to repeat the choice for each level on the same component, without
        // rebuilding the scene.
        paint.start();
        const auto* want =
            c.colour ? dynamic_cast<Material*>(world.activeScene().asset(c.colour)) : nullptr;
        EXPECT_EQ(shared.color, want ? want->color : before);
    }
}

TEST_F(PropsTest, SpawnerCopiesItsTemplateAtItsPose) {
    int copies = 0;
    // A copy keeps the template's name, so position and child count are needed to pick it out.
    // Exactly one match means that the spawner ran once and took the child along.
    for (const auto& root : world.activeScene().roots())
        if (root->name() == "envTemplate" && root->childCount() == 1 &&
            root->transform().position() == Vec3(5, 0, 7))
            ++copies;
    EXPECT_EQ(copies, 1);
}

TEST_F(PropsTest, FrameTimeLabel) {
    // The label shows milliseconds to one decimal and whole frames per second: 1/60 s is 16.67 ms,
    // printed as 16.7.
    EXPECT_EQ(game::fpsDisplay1::label(1.f / 60), "16.7 ms (60 fps)");
    EXPECT_EQ(game::fpsDisplay1::label(0.1f), "100.0 ms (10 fps)");
    // After 300 frames at a steady rate the displayed frame time must have settled to within 0.1
    // ms of the real one.
    seconds(5);
    EXPECT_NEAR(prop<game::fpsDisplay1>("/fps").deltaTime, 1.f / 60, 1e-4);
}

}  // namespace
}  // namespace hp::test
