#pragma once
// The motorbike: a root with its rigid body, body collider and the motorbike controller, which
// makes its two wheel colliders itself. Children the game indexes:
//   0 MainBody, the visible bike and rider that lean; its children 2 and 3 (top box, and the
//     police light bar or saddlebags) are the parts pause, the goal and a fall hide, and the
//     rider is its last child (re-seated there after a fall);
//   1 the sounds, 2 the fall probe's origin, 3 the wheels' contact sound objects, 4 the fixed
//     camera viewpoints, 5 the orbit camera (marker modes).
#include "scene_json.hpp"
#include "vehicles.hpp"

namespace scenegen {

Obj motorbike(const VehiclePlan& v);
// The motorbike camera (inactive until a level rides a motorbike) with its dials: speed, gear,
// rev needle and boost bar. `lineOfSightMask` holds the layers that pull the camera in.
Obj bikeCamera(const std::string& id, int lineOfSightMask);
// The same camera's parts, for a camera object built elsewhere (ids start with `id`).
Json bikeCameraComponent(const std::string& id, int lineOfSightMask);
Obj bikeDials(const std::string& id);
// Layer 0, where walls and obstacles stand: the follow view stays in front of them.
inline constexpr int kBikeSightLayers = 1;
// The scene's skid-mark ribbon (one per scene; every wheel collider lays marks on it).
Obj skidmarks();
// Materials and sounds the motorbike uses, for the scene's assets.
void motorbikeAssets(Json& assets);

}  // namespace scenegen
