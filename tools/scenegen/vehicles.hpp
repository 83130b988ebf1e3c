#pragma once
// The vehicles of the level scenes. A car is driven by the car package: a root with its
// rigid body, car controller, body collider and four wheel colliders, and a shaped body in one
// of the styles of car_shapes. Children the game indexes: 0 the driver (on once the car is the
// player's), 5 the headlights (off once a car is delivered), 7 the engine sound (off on pause, win
// and failure). The motorbike is built in motorbike.cpp (its children are listed there).
#include <string>

#include "car_shapes.hpp"
#include "scene_json.hpp"

namespace scenegen {

struct VehiclePlan {
    std::string id;  // root id; children take it as prefix
    std::string name;
    V3 position;
    float heading = 0;
    std::string paint = "paint0";
    bool police = false;                     // motorbikes: siren lights
    bool orbitCamera = false;                // the orbit camera rides along (marker modes)
    float centerOfMassHeight = 0.75f;        // cars: lower keeps an off-road car upright on bumps
    BodyStyle style = BodyStyle::hatchback;  // cars
};

Obj car(const VehiclePlan& v);
// A soft dark patch on the ground under a vehicle, at `groundY` in its body's frame.
Obj contactShadow(const std::string& prefix, float width, float length, float groundY);
Obj motorbike(const VehiclePlan& v);

// Materials and sounds the vehicles use, for the scene's assets.
void vehicleAssets(Json& assets);

}  // namespace scenegen
