// Car transport and bike transport: every level's vehicles in one array, delivered one after
// the other up the ramp of the level's truck.
#include <algorithm>
#include <array>
#include <stdexcept>

#include "game/level/level_tables.hpp"
#include "layout.hpp"
#include "level_design.hpp"
#include "motorbike.hpp"
#include "props.hpp"
#include "scenes.hpp"
#include "terrain.hpp"
#include "transport_roads.hpp"
#include "truck.hpp"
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
// starts from that spot and drives to the same truck. That truck belongs to neither level's
// group: it stands on its own, away from every other level.
constexpr int sharedCarLevel = 7;
constexpr int sharedTruckLevel = 6;
constexpr float besideRoad = 6;
const V3 sharedOrigin{0, 0, -150};

bool usesSharedTruck(bool bike, size_t level) {
    return !bike && (static_cast<int>(level) == sharedCarLevel ||
                     static_cast<int>(level) == sharedTruckLevel);
}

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

// Water where a wrong turn ends: a pond straight on past each of the first two corners where
// it fits, else one beside a straight, always clear of every road, the truck and the cars
// waiting at the start. Touching it fails the level.
int addWater(Builder& b, const Path& path, const std::vector<Path>& roads, float road,
             const std::vector<V3>& keepClear) {
    constexpr float depth = 8;
    // Every sampled point of the pond keeps off the road (and its kerbs) and the kept places.
    auto fits = [&](V3 c, V3 size, float h) {
        const V3 f = direction(h), r = rightOf(h);
        for (float u : {-0.5f, 0.f, 0.5f})
            for (float w : {-0.5f, 0.f, 0.5f}) {
                const V3 q = c + r * (u * size.x) + f * (w * size.z);
                for (const Path& p : roads)
                    if (distanceToPath(q, p, static_cast<size_t>(-1)) < road / 2 + 1.5f)
                        return false;
                for (const V3& k : keepClear)
                    if ((q - k).length() < 6) return false;
            }
        return true;
    };
    int ponds = 0;
    for (size_t i = 1; i + 1 < path.points.size() && ponds < 2; ++i) {
        const float h = path.headings[i - 1];
        const V3 size{road + 8, 1, depth};
        const V3 c = path.points[i] + direction(h) * (road / 2 + 6 + depth / 2);
        if (!fits(c, size, h)) continue;
        b.water(c, size, h, component("Fail_In_Water"));
        ++ponds;
    }
    for (size_t i = 0; i + 1 < path.points.size() && ponds == 0; ++i) {
        const V3 a = path.points[i], d = path.points[i + 1] - a;
        const float len = d.length(), h = path.headings[i];
        if (len < 16) continue;
        const V3 size{depth, 1, len * 0.45f};
        for (float side : {-1.f, 1.f}) {
            const V3 c = a + d * 0.5f + rightOf(h) * (side * (road / 2 + 3 + depth / 2));
            if (ponds || !fits(c, size, h)) continue;
            b.water(c, size, h, component("Fail_In_Water"));
            ++ponds;
        }
    }
    return ponds;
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
    std::vector<std::string> truckOf;  // car transport: the truck each car is loaded onto
    std::vector<Path> paths;
};

// Car transport: the part of a car the game reaches by table and the cut scene it plays.
Obj carTransportCar(const VehiclePlan& plan, const std::string& truck, bool starts) {
    Obj c = car(plan);
    const std::string& id = plan.id;
    Obj detector(id + "_detector", "ParkDetector");  // 8
    Json seq = component("ParkingPointCollider");
    if (!starts) seq["enabled"] = false;
    detector.add(std::move(seq));
    c.child(std::move(detector));
    // The cut-scene camera rides along beside the car, slowly circling it, with the truck
    // ahead in the frame; it gives way to the level camera whenever that is on.
    Obj cam(id + "_animacam", "AnimaCam");  // 9
    cam.at({-6.5f, 4.2f, -7.5f});
    cam.add(component(
        "Camera", {{"fieldOfView", 58}, {"depth", 0.5}, {"clearColor", rgba(0.55f, 0.72f, 0.9f)}}));
    cam.add(component("camrotate", {{"Target", objRef(id)}, {"speed", 1.2}}));
    c.child(std::move(cam));
    c.add(component("newpick", {{"healthimg", objRef("healthimg")},
                                {"coinimg", objRef("coinimg")},
                                {"StaticTruck", objRef(truck)},
                                {"AnimaCam", objRef(id + "_animacam")},
                                {"GasButton", objRef("gas")},
                                {"OtherObjContain", nullptr}}));
    return c;
}

// Bike transport: every vehicle looks down for the park point from just inside its body.
Obj withBikeDetector(Obj v, const std::string& id, bool isBike, bool starts) {
    Obj detector(id + "_detector", "ParkDetector");
    detector.at({0, isBike ? 0.6f : 0.9f, 0});
    Json seq = component("ParkingPointColliderBike");
    if (!starts) seq["enabled"] = false;
    detector.add(std::move(seq));
    v.child(std::move(detector));
    return v;
}

// The "+1" badges a pick-up shows for a few seconds.
Obj pickupIndicators() {
    Obj ui("pickupui", "PickupCanvas");
    ui.add(component("Canvas", {{"sortOrder", 1}}));
    const struct {
        const char* id;
        const char* name;
        const char* caption;
        Json color;
        float x;
    } badges[] = {{"coinimg", "CoinIndicator", "+1 COIN", rgba(1, 0.8f, 0.1f, 0.92f), -190},
                  {"healthimg", "HealthIndicator", "+ HEALTH", rgba(0.9f, 0.15f, 0.2f, 0.92f), 10}};
    for (const auto& b : badges) {
        // Under the timer, clear of the buttons at the right (under it on a portrait screen
        // too), and never in the way of a click.
        Obj o(b.id, b.name);
        Json look = image(b.color);
        look["raycastTarget"] = false;
        o.inactive()
            .add(withPortrait(rect("top", b.x, 110, 180, 60), "top", b.x, 200, 180, 60))
            .add(std::move(look));
        Obj t(std::string(b.id) + "_text", "Text");
        t.add(rect("stretch", 0, 0, 0, 0)).add(text(b.caption, 26));
        o.child(std::move(t));
        ui.child(std::move(o));
    }
    return ui;
}

// The truck's ramp folds down as the level's first car comes near.
Obj rampTrigger(const std::string& id, V3 at, float heading, float road,
                const std::string& firstCar, const std::string& truck) {
    Obj o(id, "RampTrigger");
    o.at(at).rot({0, heading, 0});
    o.add(boxCollider({road, 2.5f, 2}, {0, 1.25f, 0}, true));
    o.add(component("truckanimation", {{"player", objRef(firstCar)},
                                       {"truckplank", objRef(truck + "_plank")},
                                       {"truckpark", objRef(truck + "_plank") + ":Animator"}}));
    return o;
}

}  // namespace

SceneFile transportScene(bool bike) {
    const auto& deliveries = bike ? bikeDeliveries : carDeliveries;
    const int vehicleCount =
        bike ? hp::game::bikeTransportVehicleCount : hp::game::carTransportVehicleCount;
    TransportBuild t;
    t.vehicles.assign(static_cast<size_t>(vehicleCount), Placed{{}, 0, -1});
    t.truckOf.assign(static_cast<size_t>(vehicleCount), "");
    Json assets = Json::object();
    truckAssets(assets);
    sceneryAssets(assets);
    bool haveIntro = false;
    std::vector<Obj> freeTrucks;
    Obj planks("levelobjects", "LevelObjects");
    Json plankFields = Json::object();

    for (size_t i = 0; i < transportLevels.size(); ++i) {
        const TransportLevel& row = transportLevels[i];
        const Delivery& d = deliveries[i];
        const std::string prefix = "level" + std::to_string(i);
        Obj group(prefix, "Level " + std::to_string(i + 1));
        group.inactive();
        Builder b(group, prefix);
        const bool shared = !bike && static_cast<int>(i) == sharedCarLevel;
        const V3 region = usesSharedTruck(bike, i) ? sharedOrigin : V3{0, 0, 0};
        const V3 origin = region + (shared ? V3{besideRoad, 0, 0} : V3{0, 0, 0});
        // Bike transport runs the plans mirrored, on narrower roads.
        std::string plan = row.plan;
        if (bike)
            for (char& c : plan)
                c = c == 'L' ? 'R' : c == 'R' ? 'L' : c == 'l' ? 'r' : c == 'r' ? 'l' : c;
        if (shared) plan = "F20 L F26 R F20";
        const Path path = trace(plan, origin, 0);
        t.paths.push_back(path);
        const float road = bike ? row.road - 1 : row.road;
        if (selfOverlaps(trace(plan + " F" + std::to_string(truckLength), origin, 0), road + 6))
            throw std::runtime_error("transport level " + std::to_string(i) + " overlaps itself");

        TransportRoads roads;
        try {
            roads = transportRoads(b, path, road, row.fork, row.tight, bike);
        } catch (const std::runtime_error& e) {
            throw std::runtime_error("transport level " + std::to_string(i) + ": " + e.what());
        }
        // The road ends at the park point, behind the truck's ramp.
        const V3 park = path.end();
        const float heading = path.endHeading();
        const std::string truckId =
            usesSharedTruck(bike, i) ? std::string("truck_shared") : "truck" + std::to_string(i);
        Obj lorry = truck({truckId, park, heading, !bike});
        if (!usesSharedTruck(bike, i))
            group.child(std::move(lorry));
        else if (static_cast<int>(i) == sharedTruckLevel)
            freeTrucks.push_back(std::move(lorry));
        if (!bike && i == 2) {
            // The second car of this level goes up a plank laid beside the folded one.
            group.child(sparePlank("level2_spareplank", park, heading));
            plankFields = {{"plank1", objRef(truckId + "_plank")},
                           {"plank2", objRef("level2_spareplank")}};
        }
        const V3 f0 = direction(0), r0 = rightOf(0);
        const V3 first = origin + f0 * 3, second = first + r0 * besideRoad;
        if (row.water && !bike) {
            std::vector<V3> clear{first, second, park};
            for (float k = 0; k <= truckLength; k += 4)
                clear.push_back(park + direction(heading) * k);
            if (addWater(b, path, roads.pieces, road, clear) == 0)
                throw std::runtime_error("transport level " + std::to_string(i) +
                                         " has no room for its water");
        }
        if (!bike) {
            for (int k = 0; k < row.coins; ++k)
                b.pickup(
                    path.points[1 + static_cast<size_t>(k) % (path.points.size() - 1)] -
                        direction(path.headings[static_cast<size_t>(k) % path.headings.size()]) * 6,
                    "coin");
            b.pickup(path.points[path.points.size() / 2] + f0 * 0.5f, "health");
        }

        std::vector<std::vector<V3>> legs;
        const V3 fh = direction(heading);
        for (int k = 0; k < d.count; ++k) {
            const int v = d.vehicles[static_cast<size_t>(k)];
            const V3 spot = k == 0 ? first : second;
            Placed& p = t.vehicles[static_cast<size_t>(v)];
            const bool firstUse = p.level < 0;
            if (firstUse) p = {spot, 0, static_cast<int>(i)};
            if (!bike) t.truckOf[static_cast<size_t>(v)] = truckId;
            std::vector<V3> leg{p.at};
            if (k == 1) {
                leg.push_back(spot + f0 * 8);
                b.bayLines(spot, 0, 3, 5.6f);
            }
            leg.insert(leg.end(), roads.drive.begin(), roads.drive.end());
            if (bike) {
                // Up the ramp and along the deck to the vehicle's own place on it.
                leg.push_back(park - fh * 6);
                leg.push_back(park);
                leg.push_back(park + fh * (truckRampFoot + truckRampLength + 1.5f) +
                              V3{0, truckDeckHeight, 0});
                leg.push_back(deckSpot(park, heading, k));
            } else {
                leg.push_back(park - fh * 6);
                leg.push_back(park);
            }
            legs.push_back(leg);
            if (!firstUse) continue;  // its level before put the marker at the same truck

            const std::string gid = "goal" + std::to_string(v);
            Obj goal(gid, "Goal " + std::to_string(v));
            const V3 at = bike ? deckSpot(park, heading, k) : park;
            goal.at(at).rot({0, heading, 0}).inactive();
            addBeacon(goal, gid);
            // Cars are caught by their body entering it, and the cut scene starts from its
            // pose; bike transport's detectors look down onto it from just above the deck.
            Obj parkPoint(gid + "_park", "ParkPoint");
            parkPoint.tag("ParkPoint");
            if (bike) {
                parkPoint.add(boxCollider({2.8f, 0.25f, 4.4f}, {0, 0.125f, 0}, true));
            } else {
                parkPoint.at({0, 0.2f, 0});
                parkPoint.add(boxCollider({3, 1.6f, 2}, {0, 0.8f, 0}, true));
            }
            goal.child(std::move(parkPoint));
            t.goals.child(std::move(goal));
        }
        if (!bike)
            group.child(rampTrigger(prefix + "_ramptrigger", park - fh * 14, heading, road,
                                    "v" + std::to_string(d.vehicles[0]), truckId));
        b.route(legs);
        if (!bike && static_cast<int>(i) == hp::game::introLevel) {
            group.child(introCamera(path, assets));
            haveIntro = true;
        }
        // Loading each vehicle onto the truck takes its cut scene too, and the fly-over the
        // countdown runs through is not driven at the bot's pace.
        float estimate = path.length() * d.count / 4.f + 14.f * d.count + 8;
        if (!bike && static_cast<int>(i) == hp::game::introLevel)
            estimate += hp::game::introSeconds / carTransportTime.pace;
        t.estimates.push_back(estimate);
        t.levels.child(std::move(group));
    }
    if (!bike && !haveIntro) throw std::runtime_error("no intro level");
    // The truck two levels share stands clear of every other level.
    if (!bike) {
        const Path& own = t.paths[static_cast<size_t>(sharedTruckLevel)];
        const Path reach = trace("F" + std::to_string(truckLength), own.end(), own.endHeading());
        for (size_t i = 0; i < t.paths.size(); ++i) {
            if (usesSharedTruck(bike, i)) continue;
            for (const V3& q :
                 {reach.points[0], reach.end(), (reach.points[0] + reach.end()) * 0.5f})
                if (distanceToPath(q, t.paths[i], static_cast<size_t>(-1)) < 30)
                    throw std::runtime_error("the shared truck stands in level " +
                                             std::to_string(i));
        }
    }

    LevelScenePlan plan;
    plan.name = bike ? "G160_BikeTransport" : "G160_CarTransfer";
    plan.uiClass = bike ? "UiCheckerBike" : "UIcONTROL160";
    plan.indexField = bike ? "LevelIndexBike" : "LevelIndex";
    plan.timerClass = bike ? "TimeCheckererBike" : "TimeController";
    plan.estimates = t.estimates;
    plan.time = bike ? bikeTransportTime : carTransportTime;
    plan.ui.tutorialByController = true;
    plan.ui.tutorialText =
        bike ? "Ride each motorbike (or drive each car) up the ramp and stop it on the truck's "
               "green marker before the time runs out. Stay on your bike."
             : "Drive each car onto the green marker behind the truck: it then drives itself up "
               "the ramp. Pick up coins and health on the way, and keep out of the water.";
    plan.ui.bikeControls = bike;
    if (bike) plan.ui.moreHud = {"bikecam_dials"};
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
    std::vector<std::string> goalIds;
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
        VehiclePlan look{id,
                         (isBike ? "Motorbike " : "Car ") + std::to_string(v),
                         p.at,
                         p.heading,
                         "paint" + std::to_string(v % 6),
                         isBike && p.level < 5,
                         false};
        look.style = styleFor(v);
        // The vehicle a level starts with watches for its park point from the start; a
        // level's second one is switched on when it takes over.
        bool starts = false;
        for (const auto& row : bike ? hp::game::bikeTransportStarts : hp::game::carTransportStarts)
            starts = starts || row.vehicle == v;
        if (bike)
            vehicles.child(
                withBikeDetector(isBike ? motorbike(look) : car(look), id, isBike, starts));
        else
            vehicles.child(carTransportCar(look, t.truckOf[static_cast<size_t>(v)], starts));
        list.push_back(objRef(id));
        goals.push_back(objRef("goal" + std::to_string(v)));
        goalIds.push_back("goal" + std::to_string(v));
    }
    s.add(std::move(vehicles));
    s.add(std::move(t.levels));
    s.add(std::move(t.goals));
    // The running vehicle's park point is the one goal marker active: the edge arrow shows the
    // way to it while the truck is off screen.
    std::vector<std::string> hud = {"controls",     "levelbadge", "timer",
                                    "speedreadout", "help",       "pause"};
    if (bike) hud.insert(hud.end(), {"bikecontrols", "bikecam_dials"});
    s.add(goalArrowCanvas(goalIds, hud));
    for (Obj& lorry : freeTrucks) s.add(std::move(lorry));
    if (!bike) {
        planks.add(component("levelobjects", plankFields));
        s.add(std::move(planks));
        s.add(pickupIndicators());
    }

    if (bike) {
        s.add(bikeCamera("bikecam", kBikeSightLayers));
        s.add(skidmarks());
        s.add(bikeFrameTimeDisplay());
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
                                            {"playOnAwake", false},
                                            {"music", true}}));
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
