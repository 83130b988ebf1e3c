#pragma once
// Props that open for the car: the entrance behind a parking level's start (a lifting gate, a
// sliding double door or a swinging garage door) and the cheering figures on an off-road hill.
#include <string>
#include <vector>

#include "layout.hpp"
#include "level_design.hpp"
#include "level_scene.hpp"

namespace scenegen {

// The Animator controllers the entrances use.
void addEntranceAssets(SceneFile& s);
// An entrance across the lane at `at`, with a trigger ahead of it that holds the car's start.
void entrance(Builder& b, Obj& group, Entrance kind, V3 at, float heading, float lane);
// A sliding double door across the lane at `at` that a vehicle must let open: solid panels and
// a sensor around it that opens them while something is near.
void doorOnTheWay(Builder& b, Obj& group, V3 at, float heading, float lane);
// A boom across the lane at `at` that lifts and lowers on its own (the "boomCycle" controller).
void movingBarrier(Builder& b, Obj& group, V3 at, float heading, float lane);
// A trigger on a hill's plateau that shows one of two figures beside it for a moment.
void cheeringFigures(Builder& b, Obj& group, V3 plateau, float heading, float width,
                     const char* material);
// A beacon over a goal: a translucent column of light and a floating marker, tall enough to be
// seen over walls and hills from the level's start. Drawn only: nothing collides with it.
Obj goalBeacon(const std::string& id, V3 ground, float height = 14);
// The beacons' materials, for the scene's assets.
void beaconAssets(Json& assets);
// A canvas under the HUD with the arrow that points to the running level's beacon while it is
// off screen (GoalArrow).
// It keeps clear of the HUD pieces `hudIds` name.
Obj goalArrowCanvas(const std::vector<std::string>& beaconIds,
                    const std::vector<std::string>& hudIds);
// A frame-time label, off until a developer turns it on (in the overlay's inspector): the car
// scenes' fpsDisplay1 and the motorbike scenes' FPS.
Obj frameTimeDisplay();
Obj bikeFrameTimeDisplay();

}  // namespace scenegen
