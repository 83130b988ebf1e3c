#include "props.hpp"

namespace scenegen {

namespace {

Json track(const char* target, const char* property, V3 value) {
    return {{"type", "AnimatorTrack"},
            {"target", target},
            {"property", property},
            {"value", vec(value)}};
}
Json state(const char* name, float duration, const char* trackAsset) {
    return {{"type", "AnimatorState"},
            {"state", name},
            {"duration", duration},
            {"ease", true},
            {"tracks", Json::array({assetRef(trackAsset)})}};
}
// One `slide` parameter drives both directions; the expected value is written as the string "true"
// or "false", not as a JSON boolean.
Json onSlide(const char* to, bool value) {
    return {{"type", "AnimatorTransition"},
            {"to", to},
            {"parameter", "slide"},
            {"condition", value ? "true" : "false"}};
}

// The tracks and the panel in entrance() share doorHeight, so the animated centre stays at 1.3. A
// slide of 4.6 takes a panel of lane / 2 clear of the opening for lanes up to 9.2 wide.
constexpr float doorSlide = 4.6f, doorHeight = 2.6f;

}  // namespace

void addEntranceAssets(SceneFile& s) {
    // Each door half slides along its own -x: the right half is turned round, so one
    // controller opens both outwards.
    s.assets["doorShutTrack"] = track("Panel", "position", {0, doorHeight / 2, 0});
    s.assets["doorOpenTrack"] = track("Panel", "position", {-doorSlide, doorHeight / 2, 0});
    s.assets["doorShut"] = state("shut", 1.2f, "doorShutTrack");
    s.assets["doorOpen"] = state("open", 1.2f, "doorOpenTrack");
    s.assets["doorToOpen"] = onSlide("open", true);
    s.assets["doorToShut"] = onSlide("shut", false);
    s.assets["slidingDoor"] = {{"type", "AnimatorController"},
                               {"defaultState", "shut"},
                               {"states", Json::array({"$doorShut", "$doorOpen"})},
                               {"transitions", Json::array({"$doorToOpen", "$doorToShut"})}};
    // The gate's arm lifts when the game plays the "GATE_Barrier" state and stays up.
    s.assets["gateDownTrack"] = track("Arm", "rotation", {0, 0, 0});
    s.assets["gateUpTrack"] = track("Arm", "rotation", {0, 0, -80});
    s.assets["gateDown"] = state("down", 1.0f, "gateDownTrack");
    s.assets["gateUp"] = state("GATE_Barrier", 1.5f, "gateUpTrack");
    s.assets["gateLift"] = {{"type", "AnimatorController"},
                            {"defaultState", "down"},
                            {"states", Json::array({"$gateDown", "$gateUp"})}};
    // A boom across the lane lifts and lowers for ever: 3 s down, 1.2 s up, 4 s up, 1.2 s down.
    s.assets["boomDownTrack"] = track("", "rotation", {0, 0, 0});
    s.assets["boomUpTrack"] = track("", "rotation", {0, 0, -80});
    const struct {
        const char* asset;
        const char* name;
        float seconds;
        const char* track;
        const char* next;
    } boom[] = {{"boomShut", "shut", 3, "boomDownTrack", "lift"},
                {"boomLift", "lift", 1.2f, "boomUpTrack", "open"},
                {"boomOpen", "open", 4, "boomUpTrack", "lower"},
                {"boomLower", "lower", 1.2f, "boomDownTrack", "shut"}};
    Json states = Json::array();
    for (const auto& b : boom) {
        Json st = state(b.name, b.seconds, b.track);
        st["next"] = b.next;
        s.assets[b.asset] = st;
        states.push_back(assetRef(b.asset));
    }
    s.assets["boomCycle"] = {
        {"type", "AnimatorController"}, {"defaultState", "shut"}, {"states", states}};
    // The garage door is turned by hand; its Animator only holds the rest pose.
    s.assets["garageRestTrack"] = track("", "rotation", {0, 0, 0});
    s.assets["garageRest"] = state("rest", 0.5f, "garageRestTrack");
    s.assets["garageDoor"] = {{"type", "AnimatorController"},
                              {"defaultState", "rest"},
                              {"states", Json::array({"$garageRest"})}};
}

namespace {

// The two halves of a sliding double door across the lane at `at`; solid ones stop a vehicle
// until they have slid open. Returns the doorclose fields that move them.
Json doorHalves(Builder& b, Obj& group, V3 at, float heading, float lane, bool solid) {
    const V3 r = rightOf(heading);
    Json refs = Json::object();
    for (int k = 0; k < 2; ++k) {
        const float side = k == 0 ? -1.f : 1.f;
        Obj half(b.nextId("door"), k == 0 ? "Left Door" : "Right Door");
        half.at(at + r * (side * lane / 4)).rot({0, heading + (k == 0 ? 0.f : 180.f), 0});
        half.add(component("Animator", {{"controller", assetRef("slidingDoor")}}));
        Obj panel(b.nextId("panel"), "Panel");
        panel.at({0, doorHeight / 2, 0}).scale({lane / 2, doorHeight, 0.12f});
        shape(panel, "box", "chrome");
        if (solid) panel.add(boxCollider({1, 1, 1}));
        half.child(std::move(panel));
        const char* door = k == 0 ? "leftdoor" : "rightdoor";
        const char* anim = k == 0 ? "leftanim" : "rightanim";
        refs[door] = objRef(half.id());
        refs[anim] = objRef(half.id()) + ":Animator";
        group.child(std::move(half));
    }
    return refs;
}

}  // namespace

void doorOnTheWay(Builder& b, Obj& group, V3 at, float heading, float lane) {
    const V3 f = direction(heading), r = rightOf(heading);
    // A lintel and posts make it read as a garage front; the sensor holds the door open from
    // 9 m before it until the vehicle is 7 m through.
    for (float side : {-1.f, 1.f})
        b.box("Door Post", at + r * (side * (lane / 2 + 0.25f)) + V3{0, doorHeight / 2 + 0.2f, 0},
              {0.5f, doorHeight + 0.4f, 0.5f}, heading, "wall", "Hurdles");
    b.box("Lintel", at + V3{0, doorHeight + 0.45f, 0}, {lane + 1, 0.5f, 0.5f}, heading, "wall");
    b.zone("Door Sensor", at - f, {lane - 0.5f, 2.5f, 16}, heading, "asphalt", "",
           component("doorclose", doorHalves(b, group, at, heading, lane, true)));
}

void movingBarrier(Builder& b, Obj& group, V3 at, float heading, float lane) {
    const V3 r = rightOf(heading);
    b.box("Barrier Post", at + r * (lane / 2 + 0.25f) + V3{0, 0.6f, 0}, {0.4f, 1.2f, 0.4f}, heading,
          "barrier", "Hurdles");
    // The arm turns about its hinge by the right wall; its trigger turns with it, so a vehicle
    // touches it only while it is down (a touch stops it for a while).
    Obj arm(b.nextId("boom"), "Moving Barrier");
    arm.at(at + r * (lane / 2) + V3{0, 1.0f, 0}).rot({0, heading, 0}).tag("barrier");
    arm.add(boxCollider({lane, 0.35f, 0.35f}, {-lane / 2, 0, 0}, true));
    arm.add(component("Animator", {{"controller", assetRef("boomCycle")}}));
    Obj bar(b.nextId("bar"), "Bar");
    bar.at({-lane / 2, 0, 0}).scale({lane, 0.15f, 0.15f});
    shape(bar, "box", "barrier");
    arm.child(std::move(bar));
    group.child(std::move(arm));
}

void entrance(Builder& b, Obj& group, Entrance kind, V3 at, float heading, float lane) {
    const V3 f = direction(heading), r = rightOf(heading);
    // The moving panels carry no collider; this one, just in front of them, keeps the chase camera
    // on the car's side of the entrance (its wall check pulls it in front).
    Obj back(b.nextId("entranceback"), "Entrance Back");
    back.at(at + f * 0.45f + V3{0, 1.5f, 0}).rot({0, heading, 0});
    back.add(boxCollider({lane + 0.8f, 3, 0.3f}));
    group.child(std::move(back));
    const V3 triggerAt = at + f * 3.5f;
    const V3 triggerSize{lane - 0.5f, 2.5f, 6};
    if (kind == Entrance::doors) {
        b.zone("Door Sensor", triggerAt, triggerSize, heading, "asphalt", "",
               component("doorclose", doorHalves(b, group, at, heading, lane, false)));
        return;
    }
    const bool gate = kind == Entrance::gate;
    // Both hinge at the right post; the gate's arm and the garage door reach across the lane.
    Obj hinge(b.nextId(gate ? "gate" : "garage"), gate ? "Gate" : "Garage Door");
    hinge.at(at + r * (lane / 2) + V3{0, gate ? 1.0f : 0.f, 0}).rot({0, heading, 0});
    hinge.add(component("Animator", {{"controller", assetRef(gate ? "gateLift" : "garageDoor")}}));
    Obj arm(b.nextId("arm"), "Arm");
    Obj bar(b.nextId("bar"), gate ? "Bar" : "Panel");
    bar.at({-lane / 2, gate ? 0.f : doorHeight / 2, 0})
        .scale({lane, gate ? 0.15f : doorHeight, gate ? 0.15f : 0.1f});
    shape(bar, "box", gate ? "barrier" : "wood");
    arm.child(std::move(bar));
    hinge.child(std::move(arm));
    const std::string id = hinge.id();
    group.child(std::move(hinge));
    b.zone(gate ? "Gate Sensor" : "Garage Sensor", triggerAt, triggerSize, heading, "asphalt", "",
           component(gate ? "Gate_Barrier" : "GarageAnim",
                     {{"GarageDoor", objRef(id)}, {"GarageDoorAnim", objRef(id) + ":Animator"}}));
}

void cheeringFigures(Builder& b, Obj& group, V3 plateau, float heading, float width,
                     const char* material) {
    const V3 r = rightOf(heading);
    Json girls = Json::array();
    for (int k = 0; k < 2; ++k) {
        const float side = k == 0 ? -1.f : 1.f;
        Obj figure(b.nextId("figure"), "Cheering Figure");
        // The figures stand 1.5 outside the plateau's edges: a width of 6 puts them 4.5 to either
        // side of the centre. They start hidden, and `Girl` lists the left one first.
        figure.inactive().at(plateau + r * (side * (width / 2 + 1.5f)) + V3{0, 0.9f, 0});
        figure.scale({0.5f, 1.8f, 0.5f});
        shape(figure, "cylinder", k == 0 ? "flag" : "gold");
        girls.push_back(objRef(figure.id()));
        group.child(std::move(figure));
    }
    b.zone("Jump Sensor", plateau, {width, 2, 4}, heading, material, "",
           component("rampjump", {{"Girl", girls}}));
}

// `id` prefixes the ids of the parts, so beacons in one scene need distinct ids.
Obj goalBeacon(const std::string& id, V3 ground, float height) {
    Obj o(id, "Goal Beacon");
    o.at(ground);
    Obj column(id + "_column", "Light Column");
    column.at({0, height / 2, 0}).scale({1.1f, height, 1.1f});
    shape(column, "cylinder", "beacon");
    Obj marker(id + "_marker", "Marker");
    // Tilted this way, the 1.4 cube reaches 0.7 * (0.5 + 0.5 + 0.707), about 1.195, below its
    // centre, so a lift of 1.2 keeps its lowest corner just above the column.
    marker.at({0, height + 1.2f, 0}).rot({45, 0, 45}).scale({1.4f, 1.4f, 1.4f});
    shape(marker, "box", "beaconcore");
    Obj ring(id + "_ring", "Ring");
    ring.at({0, 0.05f, 0}).scale({3.2f, 0.04f, 3.2f});
    shape(ring, "cylinder", "beacon");
    o.child(std::move(column)).child(std::move(marker)).child(std::move(ring));
    return o;
}

void beaconAssets(Json& assets) {
    assets["beacon"] = {{"type", "Material"},
                        {"color", rgba(0.2f, 1, 0.35f, 0.4f)},
                        {"shader", "Unlit/Transparent"}};
    assets["beaconcore"] = {
        {"type", "Material"}, {"color", rgba(0.2f, 0.95f, 0.35f)}, {"shader", "Unlit/Color"}};
}

Obj goalArrowCanvas(const std::vector<std::string>& beaconIds,
                    const std::vector<std::string>& hudIds) {
    Obj canvas("goalarrowcanvas", "Goal Arrow Canvas");
    canvas.add(component("Canvas", {{"sortOrder", -1}}));
    Json refs = Json::array();
    for (const auto& id : beaconIds) refs.push_back(objRef(id));
    Json avoid = Json::array();
    for (const auto& id : hudIds) avoid.push_back(objRef(id));
    Obj arrow("goalarrow", "GoalArrow");
    arrow.add(rect("center", -60, -45, 120, 90))
        .add(component("GoalArrow",
                       {{"beacons", refs},
                        {"label", objRef("goalarrow_text") + ":Text"},
                        {"avoid", std::move(avoid)},
                        // The whole side edge: the arrow slides clear of the HUD itself.
                        {"sideTop", 0},
                        {"sideBottom", 0}}));
    Obj label("goalarrow_text", "Text");
    label.inactive().add(rect("stretch", 0, 0, 0, 0)).add(text("", 30, rgba(0.45f, 1, 0.55f)));
    arrow.child(std::move(label));
    canvas.child(std::move(arrow));
    return canvas;
}

Obj frameTimeDisplay() {
    Obj o("fps", "Frame Time");
    Json c = component("fpsDisplay1");
    // Only the component is off. The object stays active, so turning the component on is enough.
    c["enabled"] = false;
    o.add(std::move(c));
    return o;
}

Obj bikeFrameTimeDisplay() {
    Obj o("bikefps", "Frame Time");
    Json c = component("FPS", {{"Fontsize", 2}, {"TextColor", rgba(1, 1, 1)}});
    c["enabled"] = false;
    o.add(std::move(c));
    return o;
}

}  // namespace scenegen
