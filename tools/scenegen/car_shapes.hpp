#pragma once
// Car bodies as shaped meshes, lofted along the car from rounded cross-sections: a painted
// shell (bonnet, flanks, boot), a glass greenhouse that leans in towards a painted roof. Four
// styles share the car's chassis (wheels, collider); they differ by their profile.
#include <string>

#include "scene_json.hpp"

namespace scenegen {

enum class BodyStyle { hatchback, saloon, jeep, sports };

// Where a style's lamps and bumpers go: its nose and tail.
struct BodyEnds {
    float front, rear;          // z of the nose and the tail
    float frontLamp, rearLamp;  // lamp heights
    float halfWidth;
};

const char* styleName(BodyStyle s);
BodyEnds bodyEnds(BodyStyle s);
// The styles the vehicles cycle through, by a vehicle's number.
BodyStyle styleFor(int n);

// Mesh assets "car_<style>_shell", "_glass" and "_roof" for every style.
void carShapeAssets(Json& assets);

}  // namespace scenegen
