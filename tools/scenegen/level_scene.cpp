/*
 * Builds the base that a mode's scene starts from, as JSON objects that refer to each other by id.
 * A mode fills a LevelScenePlan and calls levelScene, which collects the shared materials, adds
 * the world, camera, canvas and controllers, and turns the plan's estimates into time limits
 * through levelTimes. The result is incomplete on its own: the caller goes on adding assets and
 * objects to the same SceneFile, so ids set here must stay in step with the references made there.
 */
#include "level_scene.hpp"

#include <algorithm>
#include <cmath>

#include "motorbike.hpp"
#include "vehicles.hpp"

namespace scenegen {

// Each estimate is scaled by the pace and divided by a share that moves linearly from firstShare
// to lastShare, so a larger share means a tighter limit. A share must not be zero. Slots that no
// level index reaches stay 0.
std::vector<int> levelTimes(const std::vector<float>& estimates, const TimeCurve& curve) {
    std::vector<int> times(10, 0);
    // Counting at least two levels keeps the divisor at 1 or more, so an empty or single-level
    // list does not divide by zero.
    const float last = static_cast<float>(std::max<size_t>(estimates.size(), 2) - 1);
    for (size_t i = 0; i < estimates.size(); ++i) {
        const float share =
            curve.firstShare + (curve.lastShare - curve.firstShare) * static_cast<float>(i) / last;
        // With pace 1 and share 0.6, an estimate of 40 s gives 66.7 s; divided by 5 that is 13.3,
        // rounded up to 14, so the limit is 70 s.
        const int t = static_cast<int>(std::ceil(estimates[i] * curve.pace / share / 5)) * 5;
        // Levels 3, 13 and 23 all land in slot 3, and the largest limit wins so that none of them
        // gets less than its own.
        times[i % 10] = std::max(times[i % 10], t);
    }
    return times;
}

SceneFile levelScene(const LevelScenePlan& plan) {
    SceneFile s;
    s.name = plan.name;
    levelAssets(s.assets);
    vehicleAssets(s.assets);
    motorbikeAssets(s.assets);
    uiAssets(s.assets);

    Obj sun("sun", "Sun");
    sun.rot({50, -30, 0})
        .add(component("Light",
                       {{"lightType", "directional"}, {"intensity", 1.1}, {"shadows", true}}));
    s.add(std::move(sun));
    Obj ground("ground", "Ground");
    ground.scale({800, 1, 800});
    shape(ground, "plane", "grass");
    // The box is one unit thick and centred half a unit down, so its top lies level with the plane
    // at height 0.
    ground.add(boxCollider({1, 1, 1}, {0, -0.5f, 0}));
    s.add(std::move(ground));
    // The world ends at the ground's edge: unseen walls there keep a vehicle that misses its
    // goal from driving off into the void.
    const struct {
        V3 at, size;
    } edges[] = {{{400, 10, 0}, {2, 20, 804}},
                 {{-400, 10, 0}, {2, 20, 804}},
                 {{0, 10, 400}, {804, 20, 2}},
                 {{0, 10, -400}, {804, 20, 2}}};
    // The walls are 804 long against a ground of 800, so they overlap at the corners and leave no
    // gap there.
    for (size_t i = 0; i < std::size(edges); ++i) {
        Obj edge("worldedge" + std::to_string(i), "WorldEdge");
        edge.at(edges[i].at).add(boxCollider(edges[i].size));
        s.add(std::move(edge));
    }
    Obj manager("vehiclemanager", "VehicleManager");
    manager.add(component("VehicleManager",
                          {{"activePlayerVehicle", nullptr}, {"registerAsPlayer", true}}));
    s.add(std::move(manager));

    Obj cam("carcam", "CarCamera");
    // Starts inactive; the level setup switches it on. Bike parking later finds this object by its
    // id and its FollowCamera by type to swap in another camera, so keep both names.
    cam.at({0, 5, -10}).inactive();
    cam.add(component(
        "Camera", {{"fieldOfView", 60}, {"depth", 1}, {"clearColor", rgba(0.55f, 0.72f, 0.9f)}}));
    Json follow = component("FollowCamera", {{"distance", plan.carCamera.distance},
                                             {"height", plan.carCamera.height},
                                             {"lookHeight", plan.carCamera.lookHeight}});
    follow["target"] =
        plan.carCameraTarget.empty() ? Json(nullptr) : Json(objRef(plan.carCameraTarget));
    cam.add(std::move(follow)).add(component("AudioListener"));
    if (plan.carCameraOrbits) {
        // Added disabled, so it does not turn the camera from the start. The target v0 is not made
        // here: the mode has to add a vehicle with that id.
        Json orbit = component("camrotate", {{"Target", objRef("v0")}, {"speed", 3.5}});
        orbit["enabled"] = false;
        cam.add(std::move(orbit));
    }
    s.add(std::move(cam));

    Obj click("clicksound", "ClickSound");
    click.add(component("AudioSource", {{"clip", assetRef("click")}, {"playOnAwake", false}}));
    s.add(std::move(click));

    const std::vector<int> times = levelTimes(plan.estimates, plan.time);
    UiPlan ui = plan.ui;
    // Must be set before levelCanvas reads the plan, which is why a copy of the plan's UI is
    // changed here.
    if (!plan.secondUiClass.empty()) ui.endPanelsController = "uimanager";
    ui.timer = component(plan.timerClass, {{"timecounterText", objRef("timer")},
                                           {"TimeUptext", objRef("timeuptext")},
                                           {"timeToCompleteLevels", times},
                                           {"timeToCompleteLevel", 0},
                                           {"isTimeOver", false},
                                           {"remainder", 0}});
    s.add(levelCanvas(ui));

    Json fields{{"Pause", objRef("pause")},
                {"PausePannel", objRef("pausepanel")},
                {"CompletePannel", objRef("completepanel")},
                {"FailPannel", objRef("failpanel")},
                {"ParkingImage", objRef("parkingimage")},
                {"Timer", objRef("timer")},
                {"cam", objRef("carcam")},
                {"audio", objRef("clicksound")},
                {"LevelNumText", objRef("levelnum")},
                {"selectlevelshow", 0},
                {plan.indexField, 0}};
    // The mode's own fields go in last, so one with the same name replaces the shared value. This
    // has to happen before either controller is built, or they would miss them.
    for (auto& [k, v] : plan.uiFields.items()) fields[k] = v;
    if (!plan.secondUiClass.empty()) {
        Obj second("uimanager", "UI Manager");
        // Takes a copy of the fields, since the main controller below still needs them and moves
        // them away.
        second.add(component(plan.secondUiClass, fields));
        s.add(std::move(second));
    }
    Obj uictl("uictl", "UI");
    uictl.add(component(plan.uiClass, std::move(fields)));
    s.add(std::move(uictl));
    // The probe URL is the player's setting: empty, nothing is probed or reported.
    Obj analytics("analytics", "Analytics");
    analytics.add(component("AnalyticsHandler", {{"ProbeURL", ""}}));
    s.add(std::move(analytics));
    return s;
}

// Writes whole entries into the given object, replacing any of the same name. Colours with a
// fourth value, such as goal, water and danger, are partly transparent.
void levelAssets(Json& assets) {
    const struct {
        const char* name;
        Json color;
    } mats[] = {{"grass", rgba(0.33f, 0.52f, 0.26f)},
                {"asphalt", rgba(0.22f, 0.23f, 0.25f)},
                {"wall", rgba(0.7f, 0.7f, 0.68f)},
                {"kerb", rgba(0.85f, 0.25f, 0.2f)},
                {"line", rgba(0.95f, 0.95f, 0.95f)},
                {"cone", rgba(1, 0.45f, 0.05f)},
                {"barrier", rgba(0.95f, 0.8f, 0.1f)},
                {"goal", rgba(0.2f, 0.9f, 0.35f, 0.45f)},
                {"rock", rgba(0.45f, 0.43f, 0.4f)},
                {"wood", rgba(0.4f, 0.27f, 0.15f)},
                {"leaves", rgba(0.18f, 0.45f, 0.2f)},
                {"water", rgba(0.15f, 0.4f, 0.75f, 0.85f)},
                {"truck", rgba(0.55f, 0.56f, 0.6f)},
                {"chrome", rgba(0.8f, 0.82f, 0.85f)},
                {"gold", rgba(1, 0.8f, 0.1f)},
                {"health", rgba(0.9f, 0.15f, 0.2f)},
                {"danger", rgba(0.6f, 0.15f, 0.1f, 0.6f)},
                {"flag", rgba(0.95f, 0.2f, 0.2f)},
                {"snow", rgba(0.76f, 0.8f, 0.86f)},
                {"ice", rgba(0.58f, 0.68f, 0.8f)},
                {"forest", rgba(0.25f, 0.42f, 0.2f)},
                {"mud", rgba(0.35f, 0.26f, 0.16f)},
                {"desert", rgba(0.86f, 0.74f, 0.5f)},
                {"sand", rgba(0.76f, 0.6f, 0.38f)}};
    for (const auto& m : mats) assets[m.name] = {{"type", "Material"}, {"color", m.color}};
    // Surfaces with a generated texture laid by world position.
    const std::pair<const char*, const char*> grounds[] = {
        {"grass", "ground/grass"}, {"asphalt", "ground/asphalt"}, {"snow", "ground/snow"},
        {"ice", "ground/snow"},    {"forest", "ground/grass"},    {"mud", "ground/dirt"},
        {"desert", "ground/sand"}, {"sand", "ground/sand"},       {"line", "ground/worn"},
        {"kerb", "ground/worn"},   {"wall", "ground/worn"}};
    // Runs after the colours, because assigning a material entry would drop its texture. Each name
    // here must also be in the table above, or the entry would hold a texture without a type or
    // colour.
    for (const auto& [name, picture] : grounds) assets[name]["texture"] = picture;
}

}  // namespace scenegen
