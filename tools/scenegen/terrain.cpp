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

namespace {

unsigned mix(unsigned s) {
    s = s * 1664525u + 1013904223u;
    return s;
}
float unit(unsigned& s) {
    s = mix(s);
    return static_cast<float>((s >> 8) & 0xffff) / 65535.f;
}

void lampPost(Builder& b, V3 at, float heading) {
    // Faces the lane: its arm reaches along `heading`.
    Obj o(b.nextId("lamp"), "Lamp Post");
    o.at(at).rot({0, heading, 0});
    o.add(component("CylinderCollider",
                    {{"radius", 0.15}, {"height", 5}, {"center", vec({0, 2.5f, 0})}}));
    Obj pole(b.nextId("pole"), "Pole");
    pole.at({0, 2.5f, 0}).scale({0.18f, 5, 0.18f});
    shape(pole, "cylinder", "pole");
    Obj arm(b.nextId("lamparm"), "Arm");
    arm.at({0, 4.9f, 0.6f}).scale({0.12f, 0.12f, 1.3f});
    shape(arm, "box", "pole");
    Obj head(b.nextId("lamphead"), "Lamp");
    head.at({0, 4.8f, 1.2f}).scale({0.35f, 0.14f, 0.6f});
    shape(head, "box", "lamplight");
    o.child(std::move(pole)).child(std::move(arm)).child(std::move(head));
    b.group().child(std::move(o));
}

}  // namespace

void building(Builder& b, V3 at, float heading, V3 size, int look) {
    Obj o(b.nextId("building"), "Building");
    o.at(at).rot({0, heading, 0});
    o.add(boxCollider(size, {0, size.y / 2, 0}));
    Obj block(b.nextId("block"), "Block");
    block.at({0, size.y / 2, 0}).scale(size);
    shape(block, "box", "building" + std::to_string(look % 3));
    Obj roof(b.nextId("roof"), "Roof");
    roof.at({0, size.y + 0.15f, 0}).scale({size.x + 0.4f, 0.3f, size.z + 0.4f});
    shape(roof, "box", "roof");
    // Bands of windows on the two long sides.
    for (float y = 2.2f; y < size.y - 1; y += 3) {
        Obj band(b.nextId("windows"), "Windows");
        band.at({0, y, 0}).scale({size.x + 0.06f, 1.1f, size.z * 0.8f});
        shape(band, "box", "windowband");
        o.child(std::move(band));
    }
    o.child(std::move(block)).child(std::move(roof));
    b.group().child(std::move(o));
}

void parkingScenery(Builder& b, const Path& path, float lane, int level) {
    unsigned rnd = static_cast<unsigned>(level * 2654435761u + 99);
    const size_t segments = path.points.size() - 1;
    for (size_t s = 0; s < segments; ++s) {
        const V3 a = path.points[s], d = path.points[s + 1] - a;
        const float len = d.length();
        if (len < 1) continue;
        const float heading = path.headings[s];
        const V3 f = direction(heading), r = rightOf(heading);
        // Lamp posts just outside the walls, sides alternating.
        int k = 0;
        for (float along = 6; along < len - 4; along += 16, ++k) {
            const float side = (k + static_cast<int>(s)) % 2 == 0 ? 1.f : -1.f;
            const V3 at = a + f * along + r * (side * (lane / 2 + 1.0f));
            if (distanceToPath(path, at) >= lane / 2 + 0.9f)
                lampPost(b, at, heading + (side > 0 ? -90.f : 90.f));
        }
        // Trees a few metres out, buildings at the edges of the lot.
        for (int t = 0; t < 2; ++t) {
            const float side = unit(rnd) < 0.5f ? -1.f : 1.f;
            const V3 at = a + f * (len * unit(rnd)) + r * (side * (lane / 2 + 5 + unit(rnd) * 6));
            if (distanceToPath(path, at) >= lane / 2 + 4) b.tree(at, 5 + unit(rnd) * 3);
        }
        if (len > 18) {
            const float side = unit(rnd) < 0.5f ? -1.f : 1.f;
            const V3 size{10 + unit(rnd) * 8, 6 + unit(rnd) * 9, 8 + unit(rnd) * 6};
            const V3 at = a + f * (len * 0.5f) + r * (side * (lane / 2 + 14 + size.z / 2));
            if (clearOfPath(path, at, heading, size.x, size.z, lane / 2 + 10))
                building(b, at, heading + 90, size, static_cast<int>(s) + level);
        }
        // The centre line, dashed; the last straight keeps clear for the bay.
        if (s + 1 == segments) continue;
        for (float along = 2; along < len - 2; along += 4) {
            Obj dash(b.nextId("dash"), "Centre Line");
            dash.at(a + f * along + V3{0, 0.015f, 0}).rot({0, heading, 0}).scale({0.15f, 1, 1.6f});
            shape(dash, "plane", "line");
            b.group().child(std::move(dash));
        }
    }
}

void sceneryAssets(Json& assets) {
    const struct {
        const char* name;
        Json color;
    } mats[] = {{"pole", rgba(0.32f, 0.34f, 0.37f)},      {"building0", rgba(0.78f, 0.72f, 0.62f)},
                {"building1", rgba(0.62f, 0.66f, 0.72f)}, {"building2", rgba(0.7f, 0.5f, 0.42f)},
                {"roof", rgba(0.3f, 0.3f, 0.33f)},        {"windowband", rgba(0.2f, 0.27f, 0.36f)}};
    for (const auto& m : mats) assets[m.name] = {{"type", "Material"}, {"color", m.color}};
    assets["lamplight"] = {{"type", "Material"},
                           {"color", rgba(1, 0.96f, 0.8f)},
                           {"emission", rgba(0.8f, 0.75f, 0.5f)}};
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
