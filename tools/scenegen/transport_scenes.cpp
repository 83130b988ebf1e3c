// Car transport and bike transport: every level's vehicles in one array, delivered one after
// the other up the ramp of the level's truck.
#include <algorithm>
#include <array>
#include <stdexcept>

#include "game/level/level_tables.hpp"
#include "layout.hpp"
#include "level_design.hpp"
#include "motorbike.hpp"
#include "scenes.hpp"
#include "vehicles.hpp"

namespace scenegen {

namespace {

using hp::game::VehicleKind;

// The vehicles each level delivers, in order (the first is the level table's start vehicle,
// except where a level starts directly with the only vehicle it has).
struct Delivery {
    std::array<int, 2> vehicles;
    int count;
};

constexpr std::array<Delivery, 20> carDeliveries{{
    {{0, 1}, 2},   {{2, 0}, 1},   {{3, 4}, 2},   {{5, 0}, 1},   {{6, 7}, 2},
    {{8, 9}, 2},   {{10, 11}, 2}, {{11, 0}, 1},  {{12, 13}, 2}, {{14, 15}, 2},
    {{16, 0}, 1},  {{17, 18}, 2}, {{19, 20}, 2}, {{21, 22}, 2}, {{23, 0}, 1},
    {{24, 25}, 2}, {{26, 0}, 1},  {{27, 28}, 2}, {{29, 0}, 1},  {{30, 0}, 1},
}};

constexpr std::array<Delivery, 20> bikeDeliveries{{
    {{0, 1}, 2},   {{2, 0}, 1},   {{3, 4}, 2},   {{5, 0}, 1},   {{6, 7}, 2},
    {{8, 9}, 2},   {{10, 11}, 2}, {{12, 0}, 1},  {{13, 14}, 2}, {{15, 16}, 2},
    {{17, 0}, 1},  {{18, 19}, 2}, {{20, 21}, 2}, {{22, 23}, 2}, {{24, 0}, 1},
    {{25, 26}, 2}, {{27, 0}, 1},  {{28, 29}, 2}, {{30, 0}, 1},  {{31, 32}, 2},
}};

// The scene and the code that starts its levels agree on the first vehicle of each level.
constexpr bool startsAgree(const std::array<Delivery, 20>& d,
                           const std::array<hp::game::LevelStart, 20>& starts) {
    for (size_t i = 0; i < d.size(); ++i)
        if (d[i].vehicles[0] != starts[i].vehicle) return false;
    return true;
}
static_assert(startsAgree(carDeliveries, hp::game::carTransportStarts));
static_assert(startsAgree(bikeDeliveries, hp::game::bikeTransportStarts));

// Car transport level 7 starts with the car that waited beside the road in level 6, so it
// starts from that spot and drives to the same truck.
constexpr int sharedCarLevel = 7;
constexpr float besideRoad = 6;

struct Placed {
    V3 at;
    float heading;
    int level;
};

float distanceToPath(V3 p, const Path& path, size_t skip) {
    float best = 1e9f;
    for (size_t i = 0; i + 1 < path.points.size(); ++i) {
        if (i == skip) continue;
        const V3 a = path.points[i], d = path.points[i + 1] - a;
        const float len2 = d.x * d.x + d.z * d.z;
        float t = len2 > 0 ? ((p.x - a.x) * d.x + (p.z - a.z) * d.z) / len2 : 0;
        t = std::clamp(t, 0.f, 1.f);
        best = std::min(best, (p - (a + d * t)).length());
    }
    return best;
}

// Water along the longest straight, on a side where it keeps clear of the rest of the level.
void addWater(Builder& b, const Path& path, float road, V3 besideSpot) {
    size_t seg = 0;
    for (size_t i = 1; i + 1 < path.points.size(); ++i)
        if ((path.points[i + 1] - path.points[i]).length() >
            (path.points[seg + 1] - path.points[seg]).length())
            seg = i;
    const V3 a = path.points[seg], d = path.points[seg + 1] - a;
    const float len = d.length();
    if (len < 14) return;
    for (float side : {-1.f, 1.f}) {
        const V3 c = a + d * 0.5f + rightOf(path.headings[seg]) * (side * (road / 2 + 5));
        const float clear = road / 2 + 4 + len / 2;
        if (distanceToPath(c, path, seg) < clear || (c - besideSpot).length() < clear ||
            (c - path.end()).length() < clear + 10)
            continue;
        b.water(c, {6, 1, len - 6}, path.headings[seg]);
        return;
    }
}

Obj introCamera(const Path& path, Json& assets) {
    // A fly-over of the level while the intro holds it back: four legs, 34 seconds in all.
    const V3 mid = path.points[path.points.size() / 2];
    const std::array<V3, 5> stops{path.points[0] + V3{-18, 16, -18}, path.points[0] + V3{12, 12, 6},
                                  mid + V3{-14, 14, 0}, path.end() + V3{14, 10, -16},
                                  path.end() + V3{-10, 8, -24}};
    const std::array<float, 5> yaw{45, -20, 60, -30, 20};
    Json states = Json::array();
    for (size_t k = 0; k < stops.size(); ++k) {
        const std::string name = "intro" + std::to_string(k);
        assets[name + "_pos"] = {{"type", "AnimatorTrack"},
                                 {"target", ""},
                                 {"property", "position"},
                                 {"value", vec(stops[k])}};
        assets[name + "_rot"] = {{"type", "AnimatorTrack"},
                                 {"target", ""},
                                 {"property", "rotation"},
                                 {"value", vec({30, yaw[k], 0})}};
        Json st{{"type", "AnimatorState"},
                {"state", name},
                {"duration", k == 0 ? 0.01 : 8.5},
                {"ease", true},
                {"tracks", Json::array({assetRef(name + "_pos"), assetRef(name + "_rot")})}};
        if (k + 1 < stops.size()) st["next"] = "intro" + std::to_string(k + 1);
        assets[name] = st;
        states.push_back(assetRef(name));
    }
    assets["intro"] = {
        {"type", "AnimatorController"}, {"defaultState", "intro0"}, {"states", states}};
    Obj cam("introcam", "IntroCamera");
    cam.at(stops[0]).rot({30, yaw[0], 0});
    cam.add(component(
        "Camera", {{"fieldOfView", 55}, {"depth", 0}, {"clearColor", rgba(0.55f, 0.72f, 0.9f)}}));
    cam.add(component("Animator", {{"controller", assetRef("intro")}}));
    return cam;
}

struct TransportBuild {
    Obj levels{"levels", "Levels"};
    Obj goals{"endpositions", "EndPositions"};
    std::vector<Placed> vehicles;
    std::vector<float> estimates;
};

}  // namespace

SceneFile transportScene(bool bike) {
    const auto& deliveries = bike ? bikeDeliveries : carDeliveries;
    const int vehicleCount =
        bike ? hp::game::bikeTransportVehicleCount : hp::game::carTransportVehicleCount;
    TransportBuild t;
    t.vehicles.assign(static_cast<size_t>(vehicleCount), Placed{{}, 0, -1});
    Json assets = Json::object();
    Obj intro{"introcam", "IntroCamera"};
    bool haveIntro = false;

    for (size_t i = 0; i < transportLevels.size(); ++i) {
        const TransportLevel& row = transportLevels[i];
        const Delivery& d = deliveries[i];
        const std::string prefix = "level" + std::to_string(i);
        Obj group(prefix, "Level " + std::to_string(i + 1));
        group.inactive();
        Builder b(group, prefix);
        const bool shared = !bike && static_cast<int>(i) == sharedCarLevel;
        const V3 origin = shared ? V3{besideRoad, 0, 0} : V3{0, 0, 0};
        // Bike transport runs the plans mirrored, on narrower roads.
        std::string plan = row.plan;
        if (bike)
            for (char& c : plan)
                c = c == 'L' ? 'R' : c == 'R' ? 'L' : c == 'l' ? 'r' : c == 'r' ? 'l' : c;
        if (shared) plan = "F20 L F26 R F20";
        const Path path = trace(plan, origin, 0);
        const float road = bike ? row.road - 1 : row.road;
        // The truck reaches 19 m past the loading spot.
        if (selfOverlaps(trace(plan + " F19", origin, 0), road + 6))
            throw std::runtime_error("transport level " + std::to_string(i) + " overlaps itself");

        b.strips(path, road, "asphalt");
        b.kerbs(path, road);
        b.truck(path.end(), path.endHeading());
        const V3 f0 = direction(0), r0 = rightOf(0);
        const V3 first = origin + f0 * 3, second = first + r0 * besideRoad;
        if (row.water) addWater(b, path, road, second);
        for (int k = 0; k < row.coins; ++k)
            b.pickup(
                path.points[1 + static_cast<size_t>(k) % (path.points.size() - 1)] -
                    direction(path.headings[static_cast<size_t>(k) % path.headings.size()]) * 6,
                "coin");
        b.pickup(path.points[path.points.size() / 2] + f0 * 0.5f, "health");

        std::vector<std::vector<V3>> legs;
        const V3 rampFoot = path.end() - direction(path.endHeading()) * 12;
        for (int k = 0; k < d.count; ++k) {
            const int v = d.vehicles[static_cast<size_t>(k)];
            const V3 spot = k == 0 ? first : second;
            Placed& p = t.vehicles[static_cast<size_t>(v)];
            const bool firstUse = p.level < 0;
            if (firstUse) p = {spot, 0, static_cast<int>(i)};
            std::vector<V3> leg{p.at};
            if (k == 1) {
                leg.push_back(spot + f0 * 8);
                b.bayLines(spot, 0, 3, 5.6f);
            }
            for (size_t s = 1; s + 1 < path.points.size(); ++s) leg.push_back(path.points[s]);
            leg.push_back(rampFoot);
            leg.push_back(path.end());
            legs.push_back(leg);
            if (!firstUse) continue;  // its level before put the marker at the same truck

            Obj goal("goal" + std::to_string(v), "Goal " + std::to_string(v));
            goal.at(path.end() + V3{0, 1.1f, 0}).rot({0, path.endHeading(), 0}).inactive();
            Obj arrow("goal" + std::to_string(v) + "_arrow", "Arrow");
            arrow.at({0, 2.2f, 0}).scale({0.8f, 0.8f, 0.8f});
            shape(arrow, "sphere", "goal");
            // Cars are caught by their body entering it; the delivery check of bike transport
            // casts down onto it from just above the deck.
            Obj park("goal" + std::to_string(v) + "_park", "ParkPoint");
            park.tag("ParkPoint");
            park.add(bike ? boxCollider({2.4f, 0.25f, 3}, {0, 0.125f, 0}, true)
                          : boxCollider({2.4f, 1.6f, 3}, {0, 0.8f, 0}, true));
            goal.child(std::move(arrow)).child(std::move(park));
            t.goals.child(std::move(goal));
        }
        b.route(legs);
        if (!bike && static_cast<int>(i) == hp::game::introLevel) {
            group.child(introCamera(path, assets));
            haveIntro = true;
        }
        // Loading each vehicle onto the truck takes its cut scene too.
        t.estimates.push_back(path.length() * d.count / 4.f + 12.f * d.count + 8);
        t.levels.child(std::move(group));
    }
    if (!bike && !haveIntro) throw std::runtime_error("no intro level");

    LevelScenePlan plan;
    plan.name = bike ? "G160_BikeTransport" : "G160_CarTransfer";
    plan.uiClass = bike ? "UiCheckerBike" : "UIcONTROL160";
    plan.indexField = bike ? "LevelIndexBike" : "LevelIndex";
    plan.timerClass = bike ? "TimeCheckererBike" : "TimeController";
    plan.estimates = t.estimates;
    plan.ui.tutorial = true;
    plan.ui.bikeControls = bike;
    plan.ui.carDone = !bike;
    plan.uiFields["Tutorial"] = objRef("tutorial");
    if (bike) {
        plan.uiFields["cam"] = objRef("bikecam");
        plan.uiFields["policesiren"] = objRef("policesiren");
        plan.uiFields["followcam"] = objRef("carcam");
    } else {
        Json container = Json::array();
        for (const Delivery& d : deliveries) container.push_back(d.count);
        plan.uiFields["Container"] = container;
        plan.uiFields["FinalParticles"] = objRef("finalparticles");
        plan.uiFields["AudioSrc"] =
            Json::array({assetRef("music0"), assetRef("music1"), assetRef("music2")});
        plan.uiFields["AudioSounds"] = objRef("music");
        plan.carCameraOrbits = true;
    }
    SceneFile s = levelScene(plan);
    for (auto& [k, v] : assets.items()) s.assets[k] = v;

    Obj vehicles("vehicles", "Vehicles");
    Json list = Json::array(), goals = Json::array();
    for (int v = 0; v < vehicleCount; ++v) {
        const Placed& p = t.vehicles[static_cast<size_t>(v)];
        if (p.level < 0)
            throw std::runtime_error("vehicle " + std::to_string(v) + " is in no level");
        const std::string id = "v" + std::to_string(v);
        bool isBike = false;
        if (bike) {
            // Kinds come with the deliveries: the start table names the first of each level,
            // a level's second vehicle is of the same kind.
            const auto& start = hp::game::bikeTransportStarts[static_cast<size_t>(p.level)];
            isBike = start.kind == VehicleKind::bike;
        }
        VehicleSpec spec2{id,
                          (isBike ? "Motorbike " : "Car ") + std::to_string(v),
                          p.at,
                          p.heading,
                          "paint" + std::to_string(v % 6),
                          isBike && p.level < 5,
                          false};
        vehicles.child(isBike ? motorbike(spec2) : car(spec2));
        list.push_back(objRef(id));
        goals.push_back(objRef("goal" + std::to_string(v)));
    }
    s.add(std::move(vehicles));
    s.add(std::move(t.levels));
    s.add(std::move(t.goals));

    if (bike) {
        s.add(bikeCamera("bikecam", kBikeSightLayers));
        s.add(skidmarks());
        Obj siren("policesiren", "PoliceSiren");
        siren.inactive().add(component(
            "AudioSource", {{"clip", assetRef("siren")}, {"loop", true}, {"volume", 0.4}}));
        s.add(std::move(siren));
        s.assets["siren"] = {
            {"type", "AudioClip"}, {"kind", "tone"}, {"frequency", 960}, {"duration", 1.2}};
    } else {
        Obj music("music", "Music");
        music.add(component("AudioSource", {{"clip", assetRef("music0")},
                                            {"loop", true},
                                            {"volume", 0.35},
                                            {"playOnAwake", false}}));
        s.add(std::move(music));
        for (int k = 0; k < 3; ++k)
            s.assets["music" + std::to_string(k)] = {{"type", "AudioClip"},
                                                     {"kind", "chime"},
                                                     {"frequency", 262 + 66 * k},
                                                     {"duration", 24}};
        Obj particles("finalparticles", "FinalParticles");
        particles.inactive().at({0, 4, 0});
        particles.add(component("ParticleSystem", {{"emissionRate", 60},
                                                   {"color", rgba(1, 0.85f, 0.2f)},
                                                   {"startSpeed", 6},
                                                   {"loop", false},
                                                   {"duration", 3}}));
        s.add(std::move(particles));
    }

    Obj game("game", "GameManager");
    Json fields{{"vehicles", list},
                {"Levels", Json::array()},
                {"endPositions", goals},
                {"CarController", objRef("controls")}};
    for (size_t i = 0; i < transportLevels.size(); ++i)
        fields["Levels"].push_back(objRef("level" + std::to_string(i)));
    if (bike) {
        fields["BikeController"] = objRef("bikecontrols");
        fields["CarCamera"] = objRef("carcam");
        fields["BikeCamera"] = objRef("bikecam");
    } else {
        fields["CarCamera"] = objRef("carcam");
        fields["Car_Done"] = objRef("cardone");
    }
    fields["rend"] = objRef("ground");
    game.add(component(bike ? "GameControlerBike" : "GameControl160", fields));
    s.add(std::move(game));
    return s;
}

}  // namespace scenegen
