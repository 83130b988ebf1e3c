#pragma once
// What every level scene holds besides its levels: light, ground, the car package's vehicle
// manager, the canvas, the in-level UI controller ("uictl"), the countdown timer (on "timer"),
// the level setup controller ("game"), the car camera ("carcam") and the click sound.
#include <string>
#include <vector>

#include "level_design.hpp"
#include "scene_json.hpp"
#include "ui.hpp"

namespace scenegen {

struct SceneFile {
    std::string name;
    Json assets = Json::object();
    Json objects = Json::array();
    void add(Obj o) { objects.push_back(std::move(o).json()); }
    Json json() const { return Json{{"name", name}, {"assets", assets}, {"objects", objects}}; }
};

struct LevelScenePlan {
    std::string name;
    std::string uiClass;
    std::string indexField;
    std::string timerClass;
    UiPlan ui;
    Json uiFields = Json::object();  // the class's own fields
    std::vector<float> estimates;    // seconds a level takes, by level index
    TimeCurve time{1, 0.6f, 0.6f};   // how the limits grow from the estimates
    bool carCameraOrbits = false;    // car transport's success circles the car with it
    std::string carCameraTarget;     // bike parking: the scene sets what the camera follows
    // The chase view of the car camera.
    struct ChaseView {
        float distance = 6.5f, height = 2.4f, lookHeight = 1.f;
    } carCamera;
    // A second controller of the mode ("uimanager", same fields) that the completion and
    // failure panels' buttons call instead of "uictl".
    std::string secondUiClass;
};

// Seconds allowed per level index modulo 10 (see TimeCurve), rounded up to 5 s.
std::vector<int> levelTimes(const std::vector<float>& estimates, const TimeCurve& curve);

// The scene with the shared parts; the mode adds "game", the vehicles and the levels.
SceneFile levelScene(const LevelScenePlan& plan);

// Materials of the levels' ground, walls, props and markers.
void levelAssets(Json& assets);

}  // namespace scenegen
