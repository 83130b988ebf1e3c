#include "terrain.hpp"

#include <algorithm>
#include <cmath>

namespace scenegen {

// Ground distance from a point to the nearest segment of the path.
float distanceToPath(const Path& path, V3 p) {
    float best = 1e9f;
    for (size_t s = 0; s + 1 < path.points.size(); ++s) {
        const V3 a = path.points[s], d = path.points[s + 1] - a;
        const float len2 = d.x * d.x + d.z * d.z;
        const float t =
            len2 > 0 ? std::clamp(((p.x - a.x) * d.x + (p.z - a.z) * d.z) / len2, 0.f, 1.f) : 0.f;
        const V3 q = a + d * t;
        best = std::min(best, std::hypot(p.x - q.x, p.z - q.z));
    }
    return best;
}

// True when no part of a ground rectangle comes closer than `clearance` to the path: a zone
// or obstacle set beside one straight must not reach onto a neighbouring one.
bool clearOfPath(const Path& path, V3 center, float heading, float width, float length,
                 float clearance) {
    const V3 f = direction(heading), r = rightOf(heading);
    for (float u = -0.5f; u <= 0.5f; u += 0.125f)
        for (float v = -0.5f; v <= 0.5f; v += 0.0625f)
            if (distanceToPath(path, center + r * (u * width) + f * (v * length)) < clearance)
                return false;
    return true;
}

// Gentle hills off the trail: flat within 12 m of it (the trail, its rocks and zones lie on
// flat ground and a grid cell never tilts under the car), rising over the next 30 m.
constexpr float terrainRelief = 5;
float terrainHeight(const Path& path, float trail, V3 p, int level) {
    const float rise = std::clamp((distanceToPath(path, p) - trail / 2 - 8) / 30, 0.f, 1.f);
    const float wave = 0.55f + 0.45f * std::sin(p.x * 0.045f + level) * std::cos(p.z * 0.038f);
    return terrainRelief * rise * rise * wave;
}

Obj terrainField(const std::string& id, const Path& path, float trail, int level,
                 const char* material) {
    V3 lo = path.points[0], hi = lo;
    for (const V3& q : path.points) {
        lo = {std::min(lo.x, q.x), 0, std::min(lo.z, q.z)};
        hi = {std::max(hi.x, q.x), 0, std::max(hi.z, q.z)};
    }
    constexpr float margin = 70, cell = 5;
    lo = lo - V3{margin, 0, margin};
    const int resX = static_cast<int>((hi.x - lo.x + margin) / cell) + 1;
    const int resZ = static_cast<int>((hi.z - lo.z + margin) / cell) + 1;
    Json heights = Json::array();
    for (int z = 0; z < resZ; ++z)
        for (int x = 0; x < resX; ++x) {
            const V3 at = lo + V3{x * cell, 0, z * cell};
            heights.push_back(num(terrainHeight(path, trail, at, level) / terrainRelief));
        }
    Obj terrain(id, "Terrain");
    // A few millimetres above the scene's ground plane so the two do not flicker.
    terrain.at(lo + V3{0, 0.004f, 0});
    terrain.add(component("HeightfieldCollider",
                          {{"heights", heights},
                           {"resolutionX", resX},
                           {"resolutionZ", resZ},
                           {"size", vec({(resX - 1) * cell, terrainRelief, (resZ - 1) * cell})}}));
    terrain.add(component("MeshRenderer", {{"materials", Json::array({assetRef(material)})}}));
    return terrain;
}

}  // namespace scenegen
