// Car parking, bike parking and off-road: one vehicle, put on each level's start marker.
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "layout.hpp"
#include "level_design.hpp"
#include "level_scene.hpp"
#include "motorbike.hpp"
#include "parking_levels.hpp"
#include "props.hpp"
#include "scenes.hpp"
#include "terrain.hpp"
#include "vehicles.hpp"

namespace scenegen {

namespace {

// Every level's track, hills and banks: the one material the chosen environment restyles.
constexpr const char* trackMaterial = "offroad_track";

// Deterministic scatter: the same level always looks the same.
struct Scatter {
    unsigned state;
    float next() {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>((state >> 8) & 0xffff) / 65535.f;
    }
};

// The side a forbidden zone goes on: inside the turn into the straight, where the car does
// not swing wide; the first straight has no turn in and takes the right.
float zoneSide(const Path& path, size_t s) {
    if (s == 0) return 1.f;
    float turn = path.headings[s] - path.headings[s - 1];
    while (turn > 180) turn -= 360;
    while (turn < -180) turn += 360;
    return turn > 0 ? 1.f : -1.f;
}

// On a straight no hill stands on: shallow water across the trail that throws up spray as the
// jeep drives through (it fails nothing), or a jump, a short steep kicker it takes off from.
void trailFeature(Builder& b, Obj& group, V3 at, float heading, float trail, bool water) {
    if (!water) {
        b.hill(at, heading, trail + 2, 0.7f, 16, trackMaterial);
        return;
    }
    Obj spray(b.nextId("spray"), "Spray");
    spray.at(at + V3{0, 0.2f, 0}).rot({-90, 0, 0});
    spray.add(component("ParticleSystem", {{"playOnAwake", false},
                                           {"loop", false},
                                           {"duration", 0.8},
                                           {"emissionRate", 90},
                                           {"color", rgba(0.85f, 0.92f, 1, 0.8f)},
                                           {"startSize", 0.7},
                                           {"startSpeed", 3.5},
                                           {"startLifetime", 0.9}}));
    const std::string sprayId = spray.id();
    group.child(std::move(spray));
    b.zone("Water Splash", at, {trail + 2, 1.5f, 5}, heading, "water", "",
           component("WaterSplash", {{"spray", objRef(sprayId) + ":ParticleSystem"}}));
}

Obj offroadLevel(int i, const OffroadLevel& row, float& estimate, std::string& goalId) {
    const std::string prefix = "level" + std::to_string(i);
    Obj group(prefix, "Level " + std::to_string(i + 1));
    group.inactive();
    Builder b(group, prefix);
    const Path path = trace(row.plan, {0, 0, 0}, 0);
    constexpr float trail = 8;
    if (selfOverlaps(path, 26))
        throw std::runtime_error("off-road level " + std::to_string(i) + " overlaps itself");

    // Every level's ground and track are the materials the chosen environment restyles
    // (Material_Inv).
    group.child(terrainField(prefix + "_terrain", path, trail, i, "offroad_ground"));
    b.strips(path, trail, trackMaterial);
    group.child(startMarker(prefix + "_start", path));

    // Hills across the trail, spread over the straights that have room for them.
    const float run = row.height / std::tan(row.slope * 3.14159265f / 180.f);
    // A hill's length plus 2 m of flat between hills; 5 m stay flat by each corner so the car
    // is straight before it climbs.
    const float footprint = 2 * run + 4 + 2;
    int placed = 0, zones = 0, jumps = 0, splashes = 0;
    Scatter rnd{static_cast<unsigned>(i * 7919 + 17)};
    std::vector<V3> leg{path.points[0] + direction(path.headings[0]) * 3};
    for (size_t s = 0; s + 1 < path.points.size(); ++s) {
        const V3 a = path.points[s], d = path.points[s + 1] - a;
        const float len = d.length();
        const V3 r = rightOf(path.headings[s]);
        const int room = static_cast<int>((len - 10) / footprint);
        const int want = std::min(room, row.hills - placed);
        for (int k = 0; k < want; ++k) {
            const float along = len / 2 + (k - (want - 1) / 2.f) * footprint;
            const V3 at = a + direction(path.headings[s]) * along;
            b.hill(at, path.headings[s], trail + 2, row.height, row.slope, trackMaterial);
            if (placed == 0)
                cheeringFigures(b, group, at + V3{0, row.height, 0}, path.headings[s], trail + 2,
                                trackMaterial);
            ++placed;
        }
        // Before and after the straight's hills (mid-straight without one), 5 m flat by each
        // corner: water needs 12 m of room, a jump 14.
        const float spare = len / 2 - static_cast<float>(want) * footprint / 2;
        for (const float along : {5 + (spare - 5) / 2, len - 5 - (spare - 5) / 2}) {
            const bool water = splashes < row.splashes && (splashes <= jumps || jumps >= row.jumps);
            if (spare < (water ? 12.f : 14.f) || (!water && jumps >= row.jumps)) continue;
            trailFeature(b, group, a + direction(path.headings[s]) * (want == 0 ? len / 2 : along),
                         path.headings[s], trail, water);
            ++(water ? splashes : jumps);
            if (want == 0) break;
        }
        // Zones sit 3 m off the trail; one that would reach another straight tries the other
        // side, else a later straight takes it.
        const float zoneLength = std::max(6.f, len - 18);
        const float preferred = zoneSide(path, s);
        for (float side : {preferred, -preferred}) {
            const V3 at = a + d * 0.5f + r * (side * (trail / 2 + 6.5f));
            if (zones >= row.forbidden ||
                !clearOfPath(path, at, path.headings[s], 7, zoneLength, trail / 2 + 2.5f))
                continue;
            b.zone("Forbidden", at, {7, 3, zoneLength}, path.headings[s], "danger", "",
                   component("fail_offroads"));
            ++zones;
            break;
        }
        // Rocks and trees scatter beside their straight; one that lands on the trail of
        // another straight (near a corner) is left out.
        for (int k = 0; k < 2 + row.rocks / 4; ++k) {
            const float side = rnd.next() < 0.5f ? -1.f : 1.f;
            const V3 at = a + d * rnd.next() + r * (side * (trail / 2 + 1.5f + rnd.next() * 2));
            const float size = 0.8f + rnd.next();
            if (distanceToPath(path, at) >= trail / 2 + 0.5f + size / 2) b.rock(at, size);
        }
        for (int k = 0; k < 4; ++k) {
            const float side = rnd.next() < 0.5f ? -1.f : 1.f;
            const V3 at = a + d * rnd.next() + r * (side * (trail / 2 + 12 + rnd.next() * 8));
            const float height = 5 + rnd.next() * 3;
            if (distanceToPath(path, at) >= trail / 2 + 3)
                b.tree(at + V3{0, terrainHeight(path, trail, at, i), 0}, height);
        }
        if (s > 0) {
            leg.push_back(a);
            leg.push_back(a + direction(path.headings[s]) * 3);
        }
        // One chiming checkpoint across the trail at the end of the first straight.
        if (s == 0)
            b.zone(
                "Checkpoint", a + d * 0.8f, {trail, 3, 1.5f}, path.headings[s], "goal", "",
                component("checkpoint", {{"CheckPointSound", objRef("chime") + ":AudioSource"}}));
    }
    const V3 f = direction(path.endHeading());
    const V3 goal = path.end() - f * 5;
    goalId = b.zone("Goal", goal, {8, 3, 8}, path.endHeading(), "goal", "",
                    component("ParkingPoint_Offroad"));
    group.child(goalBeacon(prefix + "_beacon", goal, 10));
    b.box("Flag Pole", goal + rightOf(path.endHeading()) * 4.5f + V3{0, 2, 0}, {0.15f, 4, 0.15f}, 0,
          "chrome");
    b.box("Flag", goal + rightOf(path.endHeading()) * 4.5f + V3{0.6f, 3.6f, 0}, {1.2f, 0.7f, 0.05f},
          0, "flag");
    leg.push_back(goal);
    b.route({leg});
    estimate = path.length() / 5.f + 10 + (placed + jumps + splashes) * 3.f;
    return group;
}

// The parking modes count hits on the player's vehicle: Fail on the car, UnCompleteBikeParking
// (with its three stars) on the motorbike.
Json hitCounter(bool bike) {
    Json c = component(bike ? "UnCompleteBikeParking" : "Fail",
                       {{"override_material", Json::array({assetRef("struck")})},
                        {"hit_effects", objRef("hit_effects")},
                        {"fail_effects", objRef("fail_effects")}});
    if (bike) c["image_stars"] = Json::array({objRef("star0"), objRef("star1"), objRef("star2")});
    return c;
}

void addHitFeedback(SceneFile& s, bool bike) {
    s.assets["struck"] = {{"type", "Material"}, {"color", rgba(1, 0.1f, 0.1f)}};
    s.assets["armUp"] = {{"type", "AnimatorTrack"},
                         {"target", "Arm"},
                         {"property", "rotation"},
                         {"value", vec({0, 0, 35})}};
    s.assets["armDown"] = {{"type", "AnimatorTrack"},
                           {"target", "Arm"},
                           {"property", "rotation"},
                           {"value", vec({0, 0, 0})}};
    s.assets["swingUp"] = {{"type", "AnimatorState"}, {"state", "up"},
                           {"duration", 1.5},         {"ease", true},
                           {"next", "down"},          {"tracks", Json::array({"$armUp"})}};
    s.assets["swingDown"] = {{"type", "AnimatorState"},
                             {"state", "down"},
                             {"duration", 1.5},
                             {"ease", true},
                             {"next", "up"},
                             {"tracks", Json::array({"$armDown"})}};
    s.assets["barrierSwing"] = {{"type", "AnimatorController"},
                                {"defaultState", "down"},
                                {"states", Json::array({"$swingDown", "$swingUp"})}};
    Obj canvas("hitcanvas", "Hit Canvas");
    canvas.add(component("Canvas"));
    Obj hit("hit_effects", "Hit Effect");
    hit.inactive().add(rect("stretch", 0, 0, 0, 0)).add(image(rgba(1, 0, 0, 0.25f)));
    Obj fail("fail_effects", "Fail Effect");
    fail.inactive().add(rect("stretch", 0, 0, 0, 0)).add(image(rgba(0.3f, 0, 0, 0.55f)));
    canvas.child(std::move(hit)).child(std::move(fail));
    if (bike) {
        // The hits left, one square each, labelled as car parking's "HITS LEFT 3" is.
        Obj hits("bikehits", "HitsLeft");
        hits.add(rect("top-left", 20, 104, 250, 40)).add(image(rgba(0.05f, 0.06f, 0.09f, 0.6f)));
        Obj caption("bikehits_text", "Text");
        caption.add(rect("top-left", 8, 0, 130, 40))
            .add(text("HITS LEFT", 24, rgba(1, 0.55f, 0.45f), "middle-left"));
        hits.child(std::move(caption));
        canvas.child(std::move(hits));
        for (int i = 0; i < 3; ++i) {
            Obj star("star" + std::to_string(i), "Star");
            star.add(rect("top-left", 160 + 36.f * i, 111, 26, 26))
                .add(image(rgba(1, 0.85f, 0.1f)));
            canvas.child(std::move(star));
        }
    }
    s.add(std::move(canvas));
}

// Car parking paints its walls by level, five levels a colour (changematerial).
void addLevelColours(SceneFile& s) {
    const struct {
        const char* name;
        Json color;
    } colours[] = {{"grey_material", rgba(0.7f, 0.7f, 0.68f)},
                   {"green_material", rgba(0.35f, 0.7f, 0.35f)},
                   {"black_material", rgba(0.15f, 0.15f, 0.17f)},
                   {"orange_material", rgba(0.95f, 0.55f, 0.15f)},
                   {"pink_material", rgba(0.95f, 0.5f, 0.7f)},
                   {"yellow_material", rgba(0.95f, 0.85f, 0.3f)},
                   {"purple_material", rgba(0.55f, 0.35f, 0.75f)},
                   {"red_material", rgba(0.8f, 0.2f, 0.2f)},
                   {"blue_material", rgba(0.3f, 0.45f, 0.85f)}};
    Json fields{{"orignalmaterial", assetRef("wall")}};
    for (const auto& c : colours) {
        s.assets[c.name] = {{"type", "Material"}, {"color", c.color}};
        fields[c.name] = assetRef(c.name);
    }
    Obj paint("wallpaint", "Wall Paint");
    paint.add(component("changematerial", fields));
    s.add(std::move(paint));
}

SceneFile markerScene(const LevelScenePlan& base, const std::string& setupClass,
                      std::vector<Obj> groups, const std::vector<std::string>& goals, Obj vehicle) {
    LevelScenePlan plan = base;
    plan.ui.progressRing = true;
    SceneFile s = levelScene(plan);
    Json levels = Json::array(), starts = Json::array();
    Obj root("levels", "Levels");
    std::vector<std::string> beacons;
    for (auto& g : groups) {
        beacons.push_back(g.id() + "_beacon");
        levels.push_back(objRef(g.id()));
        starts.push_back(objRef(g.id() + "_start"));
        root.child(std::move(g));
    }
    beaconAssets(s.assets);
    std::vector<std::string> hud = {"controls",     "levelbadge", "timer", "hitsleft",
                                    "speedreadout", "help",       "pause", "starteffect"};
    hud.insert(hud.end(), plan.ui.moreHud.begin(), plan.ui.moreHud.end());
    s.add(goalArrowCanvas(beacons, hud));
    Obj vehicles("vehicles", "Vehicles");
    vehicles.child(std::move(vehicle));
    s.add(std::move(vehicles));
    s.add(bayRing(goals));
    s.add(std::move(root));
    Obj game("game", "GameManager");
    game.add(component(setupClass, {{"vehicles", Json::array({objRef("v0")})},
                                    {"Levels", levels},
                                    {"Startposition", starts},
                                    {"CarController", objRef("controls")},
                                    {"CarCamera", objRef("carcam")},
                                    {"camrotate", objRef("v0_orbit")},
                                    {"rend", objRef("ground")}}));
    s.add(std::move(game));
    return s;
}

// The car camera object follows the motorbike as the motorbike's own camera: the level setup
// switches that object on and sets no target, so the scene points it at the bike.
// The on-screen pedals ride the motorbike through its camera's hooks.
void pedalsRideTheBike(Json& controls) {
    const struct {
        const char* id;
        const char* op;
        Json down, up;
    } pedals[] = {{"controls_left", "BikeSteer", -1, 0},
                  {"controls_right", "BikeSteer", 1, 0},
                  {"controls_brake", "BikeAccelBack", -1, 0},
                  {"controls_handbrake", "BikeHandBrake", true, false},
                  {"gas", "BikeAccelForward", 1, 0}};
    for (Json& pedal : controls["children"]) {
        if (pedal["id"] == "controls_camera")
            for (Json& c : pedal["components"])
                if (c["type"] == "Button")
                    c["onClick"] = Json::array({call("carcam", "CameraSwitch")});
        for (const auto& p : pedals) {
            if (pedal["id"] != p.id) continue;
            for (Json& c : pedal["components"])
                if (c["type"] == "Button") {
                    c["onDown"] = Json::array({call("carcam", p.op, p.down)});
                    c["onUp"] = Json::array({call("carcam", p.op, p.up)});
                }
        }
    }
}

void rideWithBikeCamera(SceneFile& s) {
    for (Json& o : s.objects) {
        if (o["id"] == "ui")
            for (Json& c : o["children"])
                if (c["id"] == "controls") pedalsRideTheBike(c);
        if (o["id"] != "carcam") continue;
        for (Json& c : o["components"])
            if (c["type"] == "FollowCamera") c["enabled"] = false;
        Json cam = bikeCameraComponent("carcam", kBikeSightLayers);
        cam["target"] = objRef("v0");
        o["components"].push_back(std::move(cam));
        o["children"].push_back(bikeDials("carcam").json());
    }
}

}  // namespace

SceneFile parkingScene(bool bike) {
    std::vector<Obj> groups;
    std::vector<std::string> goals;
    LevelScenePlan plan;
    for (size_t i = 0; i < parkingLevels.size(); ++i) {
        float estimate = 0;
        groups.push_back(parkingLevel(static_cast<int>(i), parkingLevels[i], bike, estimate,
                                      goals.emplace_back()));
        plan.estimates.push_back(estimate);
    }
    plan.name = bike ? "G160_BikeParking" : "G160_Parking";
    plan.time = bike ? bikeParkingTime : parkingTime;
    plan.uiClass = bike ? "UICheckerBikeParking" : "UICheckerParking";
    plan.indexField = bike ? "LevelIndexBikeParking" : "LevelIndexParking";
    plan.timerClass = bike ? "TimeControllerBikeParking" : "TimeControllerParking";
    plan.ui.startEffect = true;
    plan.ui.startText = bike ? "PARK THE BIKE" : "PARK THE CAR";
    plan.ui.tutorialText =
        bike ? "Ride the motorbike into the green bay and stop inside it until the ring round "
               "the bay fills. Each touch of a wall, a cone or a barrier costs one of the three "
               "HITS LEFT; one more fails the level. Page up and page down change gear. Park "
               "before the time runs out."
             : "Drive the car into the green bay and stop inside it until the ring round the bay "
               "fills. Each touch of a wall, a cone or a barrier costs one of the three HITS "
               "LEFT; one more fails the level. Park before the time runs out.";
    plan.uiFields[bike ? "start_effect" : "starteffect"] = objRef("starteffect");
    // Bike parking sets no camera target at start: the scene points the camera at the bike.
    if (bike) plan.carCameraTarget = "v0";
    // Car parking is about the bay: the chase view stands higher and further back, so the
    // car takes the lower middle of the screen and the bay ahead shows as a bay, not a strip.
    if (!bike) plan.carCamera = {9.f, 7.f, 2.5f};
    // Bike parking's second controller answers the end panels' buttons, so every scene change
    // out of a finished level goes through one controller and its one-change latch.
    if (bike) plan.secondUiClass = "UiManagerBikeParking";
    if (bike) plan.ui.moreHud = {"carcam_dials", "bikehits", "star0", "star1", "star2"};
    VehiclePlan v{"v0", bike ? "Motorbike" : "Car", {0, 0, 3}, 0, "paint0", false, true};
    Obj vehicle = bike ? motorbike(v) : car(v);
    vehicle.add(hitCounter(bike));
    SceneFile s = markerScene(plan, bike ? "GameCheckerBikeParking" : "GameCheckerParking",
                              std::move(groups), goals, std::move(vehicle));
    addHitFeedback(s, bike);
    sceneryAssets(s.assets);
    if (bike) {
        rideWithBikeCamera(s);
        s.add(skidmarks());
        s.add(bikeFrameTimeDisplay());
    }
    // Bike levels have doors on the way too.
    addEntranceAssets(s);
    if (!bike) {
        addLevelColours(s);
        s.add(frameTimeDisplay());
    }
    return s;
}

// The environment chosen in the menu: ground and rock looks and skies for snow, forest and
// desert; until one is chosen the scene shows forest ground under its own sky.
void offroadEnvironment(SceneFile& s) {
    const struct {
        const char* name;
        Json color;
    } looks[] = {
        {"offroad_ground", rgba(0.25f, 0.42f, 0.2f)}, {"rock_snow", rgba(0.82f, 0.85f, 0.9f)},
        {"rock_forest", rgba(0.38f, 0.42f, 0.33f)},   {"rock_desert", rgba(0.72f, 0.5f, 0.32f)},
        {"sky_snow", rgba(0.72f, 0.8f, 0.9f)},        {"sky_forest", rgba(0.45f, 0.68f, 0.9f)},
        {"sky_desert", rgba(0.85f, 0.72f, 0.5f)}};
    for (const auto& l : looks) s.assets[l.name] = {{"type", "Material"}, {"color", l.color}};
    // Each track looks like its ground, worn: packed snow, forest dirt, desert sand. Until a
    // look is chosen the track is forest dirt under the forest ground.
    const struct {
        const char* name;
        Json color;
        const char* picture;
    } tracks[] = {{"offroad_track", rgba(0.45f, 0.34f, 0.22f), "ground/dirt"},
                  {"track_snow", rgba(0.66f, 0.66f, 0.68f), "ground/packedsnow"},
                  {"track_forest", rgba(0.45f, 0.34f, 0.22f), "ground/dirt"},
                  {"track_desert", rgba(0.72f, 0.56f, 0.36f), "ground/sand"}};
    for (const auto& t : tracks)
        s.assets[t.name] = {{"type", "Material"}, {"color", t.color}, {"texture", t.picture}};
    s.assets["ground_shader"] = {{"type", "Material"}, {"shader", "Standard"}};
    Obj env("environment", "Environment");
    env.add(component("Material_Inv",
                      {{"material", assetRef("offroad_ground")},
                       {"Rock", assetRef("rock")},
                       {"Snow", assetRef("snow")},
                       {"Forest", assetRef("forest")},
                       {"Desert", assetRef("desert")},
                       {"SnowR", assetRef("rock_snow")},
                       {"ForestR", assetRef("rock_forest")},
                       {"DesertR", assetRef("rock_desert")},
                       {"skybox", Json::array({assetRef("sky_snow"), assetRef("sky_forest"),
                                               assetRef("sky_desert")})},
                       {"mat", assetRef("ground_shader")},
                       {"track", assetRef("offroad_track")},
                       {"Tracks", Json::array({assetRef("track_snow"), assetRef("track_forest"),
                                               assetRef("track_desert")})}}));
    s.add(std::move(env));
}

SceneFile offroadScene() {
    std::vector<Obj> groups;
    std::vector<std::string> goals;
    LevelScenePlan plan;
    for (size_t i = 0; i < offroadLevels.size(); ++i) {
        float estimate = 0;
        groups.push_back(
            offroadLevel(static_cast<int>(i), offroadLevels[i], estimate, goals.emplace_back()));
        plan.estimates.push_back(estimate);
    }
    plan.name = "Offroad_G160";
    plan.time = offroadTime;
    plan.uiClass = "UiChecker_Offroad";
    plan.indexField = "LevelIndex_Offroad";
    plan.timerClass = "TimeHandler_Offroad";
    plan.ui.startEffect = true;
    plan.ui.startText = "REACH THE FLAG";
    plan.ui.tutorialText =
        "Follow the trail to the flag and drive through it before the time runs out. Keep out "
        "of the red zones beside the trail: driving into one fails the level. RESET puts the "
        "jeep back on its wheels.";
    plan.uiFields["starteffect"] = objRef("starteffect");
    VehiclePlan v{"v0", "Jeep", {0, 0, 3}, 0, "paint5", false, true};
    v.style = BodyStyle::jeep;
    // Centre of mass down near the axles: the jeep leans over the terrain's bumps instead of
    // tipping onto its side. (Anti-roll bars much stiffer than the package's default
    // overcorrect on the ramps and can flip it.)
    v.centerOfMassHeight = 0.45f;
    SceneFile s = markerScene(plan, "GameChecker_Offroad", std::move(groups), goals, car(v));
    s.assets["chime"] = {
        {"type", "AudioClip"}, {"kind", "chime"}, {"frequency", 1320}, {"duration", 0.3}};
    offroadEnvironment(s);
    Obj chime("chime", "Checkpoint Chime");
    chime.add(component("AudioSource", {{"clip", assetRef("chime")}, {"playOnAwake", false}}));
    s.add(std::move(chime));
    return s;
}

}  // namespace scenegen
