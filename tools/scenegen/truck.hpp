#pragma once
// The transport truck: a car transporter whose hinged ramp plank leads from the road up onto
// its deck, a cab in front, and the goal beacon that shows where to drive. The car-transport
// loading cut scene starts at the park point just behind the ramp and drives the car up the
// plank until it stops against the headboard.
#include <string>

#include "level_scene.hpp"
#include "scene_json.hpp"

namespace scenegen {

struct TruckPlan {
    std::string id;   // root id; parts take it as prefix
    V3 park;          // the park point on the road, where the car stands before loading
    float heading;    // the truck faces this way, ramp at the back
    bool rampRaised;  // the plank starts folded up (car transport lowers it on approach)
};

// Distances along the truck from the park point.
inline constexpr float truckRampFoot = 3.2f;
inline constexpr float truckRampLength = 5.2f;
inline constexpr float truckDeckHeight = 1.1f;
inline constexpr float truckDeckLength = 15.f;
inline constexpr float truckLength = truckRampFoot + truckRampLength + truckDeckLength + 4.f;

// The truck's root (with the "Go" animator) and its parts; the plank hinge has the id
// `id + "_plank"` and carries the "slide" animator.
Obj truck(const TruckPlan& t);
// A second plank beside the first, laid down (car transport level 3 switches to it).
Obj sparePlank(const std::string& id, V3 park, float heading);
// Where a vehicle stands on the deck: `slot` 0 at the front, 1 behind it.
V3 deckSpot(V3 park, float heading, int slot);
// The goal marker's look: a tall translucent beacon and a pulsing ring on the ground.
void addBeacon(Obj& goal, const std::string& id);

// Animator controllers and materials of the trucks and beacons.
void truckAssets(Json& assets);

}  // namespace scenegen
