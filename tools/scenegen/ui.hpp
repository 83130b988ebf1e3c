#pragma once
// The level scenes' canvas: driving controls, pause button and panels, countdown, level
// number, goal progress, start effect and tutorial. Buttons call the in-level UI controller
// (object "uictl") and the car package's on-screen controls; the ids below are what the
// controllers' fields point at.
#include <string>
#include <vector>

#include "scene_json.hpp"

namespace scenegen {

struct UiPlan {
    bool startEffect = false;   // parking and off-road
    bool bikeControls = false;  // bike transport
    bool carDone = false;       // car transport: a "car delivered" banner
    bool progressRing = false;  // goal progress shown by a ring on the ground (bayRing)
    std::string startText = "PARK THE CAR";
    std::string tutorialText;  // the mode's task, shown by the help button ("?")
    // The help button goes through the controller's TutorailStart (transport modes); the other
    // controllers have none, and the button opens the panel itself.
    bool tutorialByController = false;
    Json timer;  // the countdown timer component, on the "timer" object
    std::string endPanelsController = "uictl";  // what the completion and failure panels call
    // HUD pieces outside the canvas (the motorbike's dial, bike parking's hits) that the
    // panels hide too.
    std::vector<std::string> moreHud;
};

// Ids: controls, bikecontrols, gas, pause, pausepanel, completepanel, failpanel, timeuppanel,
// timeuptext, timer, levelnum, parkingimage, starteffect, tutorial, cardone.
Obj levelCanvas(const UiPlan& plan);
// The goal progress drawn on the ground round the current level's goal, one goal object id
// per level (marker modes); it reads the "parkingimage" fill.
Obj bayRing(const std::vector<std::string>& goals);
// A column of buttons on a plain canvas (menus and the launcher).
Obj menuCanvas(const std::string& title, const std::vector<std::pair<std::string, Json>>& buttons);

void uiAssets(Json& assets);

}  // namespace scenegen
