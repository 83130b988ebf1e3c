/*
 * Generates vertices, indices, normals and bounds for the built-in shapes, custom meshes and
 * terrain. The built-in shapes go through Builder, which fixes each triangle's winding from a
 * point inside the shape and derives normals once all triangles are in; round shapes then
 * overwrite theirs with exact ones. Custom meshes keep the winding they came with, and terrain
 * writes its winding and normals directly. Unusable input gives an empty MeshData instead of an
 * error.
 */
#include "engine/render/primitives.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace hp {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Collects triangles, turning each so it winds counter-clockwise seen from outside. Our world
// is left-handed (+x right, +y up, +z forward), where that means cross(b-a, c-a) points inwards.
struct Builder {
    MeshData mesh;
    // Reference point for tri(): it must lie behind every face, so a shape whose faces pass
    // through or around the origin has to move it.
    Vec3 interior{0, 0, 0};

    uint32_t vertex(Vec3 p, Vec2 uv, const Color& c = {}) {
        mesh.vertices.push_back({{p.x, p.y, p.z}, {uv.x, uv.y}, {c.r, c.g, c.b, c.a}});
        return static_cast<uint32_t>(mesh.vertices.size() - 1);
    }
    Vec3 pos(uint32_t i) const {
        const auto& v = mesh.vertices[i].position;
        return {v[0], v[1], v[2]};
    }
    // Callers may pass the corners in either order. With the interior at (0, 0, 1), the corners
    // (0,0,0), (1,0,0), (0,1,0) give n = (0, 0, 1) and an outward z of -1; the dot product is
    // negative, so the order stays and the face looks towards -z.
    void tri(uint32_t a, uint32_t b, uint32_t c) {
        Vec3 pa = pos(a), pb = pos(b), pc = pos(c);
        Vec3 n = glm::cross(pb - pa, pc - pa);
        // n is twice the area long, so this drops triangles whose doubled area is below 1e-7;
        // their direction would be mostly rounding noise.
        if (glm::dot(n, n) < 1e-14f) return;  // degenerate (sphere poles)
        Vec3 outward = (pa + pb + pc) / 3.f - interior;
        if (glm::dot(n, outward) > 0) std::swap(b, c);
        mesh.indices.insert(mesh.indices.end(), {a, b, c});
    }
    // Corners go around the face, since the split runs along p0-p2. Each call makes four new
    // vertices, which keeps normals from blending with neighbouring faces.
    void quad(Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3) {
        uint32_t a = vertex(p0, {0, 1}), b = vertex(p1, {1, 1}), c = vertex(p2, {1, 0}),
                 d = vertex(p3, {0, 0});
        tri(a, b, c);
        tri(a, c, d);
    }
    // Call it once, after the last triangle: normals are summed from the indices, and the mesh is
    // moved out of the builder.
    MeshData done() {
        mesh.computeBounds();
        mesh.computeNormals();
        return std::move(mesh);
    }
};

void setNormal(RenderVertex& v, Vec3 n) {
    const float len = glm::length(n);
    // Too short to give a direction; the normal already in the vertex stays.
    if (len < 1e-9f) return;
    n /= len;
    v.normal[0] = n.x;
    v.normal[1] = n.y;
    v.normal[2] = n.z;
}

MeshData box() {
    Builder b;
    const float h = 0.5f;
    for (int axis = 0; axis < 3; ++axis) {
        for (float s : {-h, h}) {
            // Two axes spanning the face, the third fixed at ±h.
            int u = (axis + 1) % 3, v = (axis + 2) % 3;
            auto corner = [&](float cu, float cv) {
                Vec3 p;
                p[axis] = s;
                p[u] = cu;
                p[v] = cv;
                return p;
            };
            b.quad(corner(-h, -h), corner(h, -h), corner(h, h), corner(-h, h));
        }
    }
    return b.done();
}

MeshData plane(bool quadFacingMinusZ) {
    Builder b;
    if (quadFacingMinusZ) {
        // A flat shape has no inside, so the point is put one unit behind the side that should be
        // visible.
        b.interior = {0, 0, 1};
        b.quad({-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0});
    } else {
        b.interior = {0, -1, 0};
        b.quad({-0.5f, 0, -0.5f}, {0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}, {-0.5f, 0, 0.5f});
    }
    return b.done();
}

// Rings of a sphere of radius r whose upper half sits at y = +lift and lower half at -lift:
// a sphere with lift 0, a capsule with its body between.
MeshData roundShape(float lift, int segments, int ringsPerHalf) {
    Builder b;
    const float r = 0.5f;
    std::vector<std::vector<uint32_t>> rings;
    const int rings2 = ringsPerHalf * 2;
    // A full sphere with 16 segments and 5 rings per half has 11 rings of 17 vertices. Its 10
    // bands make 320 triangles, of which the 32 collapsed ones at the poles are dropped by tri(),
    // leaving 288.
    for (int i = 0; i <= rings2; ++i) {
        float phi = kPi * static_cast<float>(i) / static_cast<float>(rings2);  // 0 top .. pi bottom
        float y = r * std::cos(phi) + (i <= ringsPerHalf ? lift : -lift);
        float rr = r * std::sin(phi);
        std::vector<uint32_t> ring;
        // The last vertex repeats the first one's position with u = 1 instead of 0; sharing it
        // would squeeze the whole texture backwards into the last segment.
        for (int s = 0; s <= segments; ++s) {
            float th = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
            ring.push_back(b.vertex({rr * std::cos(th), y, rr * std::sin(th)},
                                    {static_cast<float>(s) / static_cast<float>(segments),
                                     static_cast<float>(i) / static_cast<float>(rings2)}));
        }
        rings.push_back(std::move(ring));
        // A capsule repeats the equator ring, once for each cap; the band between is the body.
        if (i == ringsPerHalf && lift > 0) {
            std::vector<uint32_t> lower;
            for (int s = 0; s <= segments; ++s) {
                float th = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
                lower.push_back(
                    b.vertex({r * std::cos(th), -lift, r * std::sin(th)},
                             {static_cast<float>(s) / static_cast<float>(segments), 0.5f}));
            }
            rings.push_back(std::move(lower));
        }
    }
    for (size_t i = 0; i + 1 < rings.size(); ++i)
        for (int s = 0; s < segments; ++s) {
            b.tri(rings[i][s], rings[i + 1][s], rings[i + 1][s + 1]);
            b.tri(rings[i][s], rings[i + 1][s + 1], rings[i][s + 1]);
        }
    // Exact normals, from the centre of each half: the seam's repeated vertices match.
    MeshData m = b.done();
    for (RenderVertex& v : m.vertices) {
        const Vec3 p(v.position[0], v.position[1], v.position[2]);
        // Clamping finds the nearest point on the core segment. With lift 0.5, a vertex at (0.5,
        // 0.5, 0) is measured from (0, 0.5, 0) and points along +x, while the top at y = 1 points
        // straight up. With lift 0 it is measured from the origin. This has to follow done(),
        // which writes its own normals.
        setNormal(v, p - Vec3(0, std::clamp(p.y, -lift, lift), 0));
    }
    return m;
}

MeshData cylinder(int segments) {
    Builder b;
    // h is half the height, so the cylinder spans y from -1 to 1.
    const float r = 0.5f, h = 1.f;
    uint32_t top = b.vertex({0, h, 0}, {0.5f, 0.5f}), bottom = b.vertex({0, -h, 0}, {0.5f, 0.5f});
    std::vector<uint32_t> capTop, capBottom, sideTop, sideBottom;
    for (int s = 0; s <= segments; ++s) {
        float th = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
        float x = r * std::cos(th), z = r * std::sin(th);
        Vec2 capUv{0.5f + std::cos(th) * 0.5f, 0.5f + std::sin(th) * 0.5f};
        float u = static_cast<float>(s) / static_cast<float>(segments);
        // Each rim point becomes separate cap and side vertices, so the rim stays sharp and each
        // surface has its own texture coordinates.
        capTop.push_back(b.vertex({x, h, z}, capUv));
        capBottom.push_back(b.vertex({x, -h, z}, capUv));
        sideTop.push_back(b.vertex({x, h, z}, {u, 0}));
        sideBottom.push_back(b.vertex({x, -h, z}, {u, 1}));
    }
    for (int s = 0; s < segments; ++s) {
        b.tri(top, capTop[s], capTop[s + 1]);
        b.tri(bottom, capBottom[s], capBottom[s + 1]);
        b.tri(sideTop[s], sideBottom[s], sideBottom[s + 1]);
        b.tri(sideTop[s], sideBottom[s + 1], sideTop[s + 1]);
    }
    // The side's exact normals, so its seam does not show.
    MeshData m = b.done();
    // Only the side is overwritten; the caps keep the straight up and down normals from done().
    for (const auto* side : {&sideTop, &sideBottom})
        for (uint32_t i : *side) {
            RenderVertex& v = m.vertices[i];
            setNormal(v, Vec3(v.position[0], 0, v.position[2]));
        }
    return m;
}

MeshData wedge() {
    Builder b;
    const float h = 0.5f;
    // The origin would not do here: the slope passes through it, so the dot product in tri() would
    // be zero up to rounding and could not tell outside from inside.
    b.interior = {0, -h / 3, h / 3};  // centroid of the triangular cross-section
    Vec3 fl{-h, -h, -h}, fr{h, -h, -h}, bl{-h, -h, h}, br{h, -h, h};  // floor
    Vec3 tl{-h, h, h}, tr{h, h, h};                                   // top edge, at the back
    b.quad(fl, fr, br, bl);                                           // floor
    b.quad(bl, br, tr, tl);                                           // back
    b.quad(fl, fr, tr, tl);                                           // slope
    for (auto [a, c, d] : {std::array{fl, bl, tl}, std::array{fr, br, tr}}) {
        uint32_t i = b.vertex(a, {0, 1}), j = b.vertex(c, {1, 1}), k = b.vertex(d, {1, 0});
        b.tri(i, j, k);
    }
    return b.done();
}

}  // namespace

void MeshData::computeBounds() {
    // Without this the starting extremes below would be left as the bounds.
    if (vertices.empty()) {
        boundsMin = boundsMax = Vec3(0);
        return;
    }
    boundsMin = Vec3(1e30f);
    boundsMax = Vec3(-1e30f);
    for (const auto& v : vertices) {
        Vec3 p{v.position[0], v.position[1], v.position[2]};
        boundsMin = glm::min(boundsMin, p);
        boundsMax = glm::max(boundsMax, p);
    }
}

void MeshData::computeNormals() {
    std::vector<Vec3> sum(vertices.size(), Vec3(0));
    auto at = [&](uint32_t i) {
        const auto& v = vertices[i].position;
        return Vec3(v[0], v[1], v[2]);
    };
    // Indices left over after the last full triple are ignored.
    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
        const uint32_t a = indices[t], b = indices[t + 1], c = indices[t + 2];
        // Such a triangle adds nothing to the normals. A negative index from a custom mesh also
        // ends here, since as uint32_t -1 becomes 4294967295.
        if (a >= vertices.size() || b >= vertices.size() || c >= vertices.size()) continue;
        // cross(b-a, c-a) points inwards for our winding; its length is twice the area.
        const Vec3 n = -glm::cross(at(b) - at(a), at(c) - at(a));
        sum[a] += n;
        sum[b] += n;
        sum[c] += n;
    }
    for (size_t i = 0; i < vertices.size(); ++i) {
        const float len = glm::length(sum[i]);
        // A vertex in no triangle, or one whose faces cancel out, has no direction to normalise,
        // so it gets straight up instead of a division by zero.
        const Vec3 n = len > 1e-12f ? sum[i] / len : Vec3(0, 1, 0);
        vertices[i].normal[0] = n.x;
        vertices[i].normal[1] = n.y;
        vertices[i].normal[2] = n.z;
    }
}

MeshData buildPrimitive(PrimitiveType type, bool coarse) {
    switch (type) {
        case PrimitiveType::box:
            return box();
        case PrimitiveType::sphere:
            // The coarse sphere has 80 triangles against 288 for the full one.
            return coarse ? roundShape(0, 8, 3) : roundShape(0, 16, 5);
        case PrimitiveType::capsule:
            // The lift of 0.5 plus the radius of 0.5 puts the poles at y = ±1.
            return coarse ? roundShape(0.5f, 8, 2) : roundShape(0.5f, 16, 4);
        case PrimitiveType::cylinder:
            return cylinder(coarse ? 8 : 18);
        case PrimitiveType::plane:
            return plane(false);
        case PrimitiveType::quad:
            return plane(true);
        case PrimitiveType::wedge:
            return wedge();
        case PrimitiveType::custom:
            break;
    }
    return {};
}

// Positions decide the vertex count: missing colours take the default Color, and surplus ones are
// ignored.
MeshData buildCustomMesh(const Mesh& mesh) {
    MeshData out;
    out.doubleSided = !mesh.closed;
    const auto& pos = mesh.positions();
    const auto& col = mesh.colors();
    out.vertices.reserve(pos.size());
    for (size_t i = 0; i < pos.size(); ++i) {
        Color c = i < col.size() ? col[i] : Color{};
        // One such vertex marks the whole mesh translucent. The margin lets rounding just below 1
        // pass as opaque, while 254/255 (about 0.996) already counts as translucent.
        if (c.a < 0.999f) out.translucent = true;
        out.vertices.push_back({{pos[i].x, pos[i].y, pos[i].z}, {0, 0}, {c.r, c.g, c.b, c.a}});
    }
    out.indices.reserve(mesh.indices().size());
    for (int32_t i : mesh.indices()) out.indices.push_back(static_cast<uint32_t>(i));
    out.computeBounds();
    out.computeNormals();
    return out;
}

MeshData buildHeightfield(const std::vector<float>& heights, int resolutionX, int resolutionZ,
                          Vec3 size) {
    MeshData out;
    // At least one cell and a full set of samples are needed. The empty result has no indices, so
    // MeshCache::heightfield() returns null for it.
    if (resolutionX < 2 || resolutionZ < 2 ||
        heights.size() < static_cast<size_t>(resolutionX) * static_cast<size_t>(resolutionZ))
        return out;
    // Samples sit on the cell corners, so there is one cell fewer than samples: 5 samples over a
    // size of 8 are 2 apart, and the last lands on 8.
    const float dx = size.x / static_cast<float>(resolutionX - 1);
    const float dz = size.z / static_cast<float>(resolutionZ - 1);
    auto at = [&](int x, int z) {
        float h = heights[static_cast<size_t>(z) * static_cast<size_t>(resolutionX) +
                          static_cast<size_t>(x)];
        // Must come before the clamp, because std::clamp lets NaN through and it would spread into
        // the bounds and normals.
        if (!std::isfinite(h)) h = 0;
        return Vec3(static_cast<float>(x) * dx, std::clamp(h, 0.f, 1.f) * size.y,
                    static_cast<float>(z) * dz);
    };
    // Smooth ground: each corner's normal from the heights around it.
    auto gridNormal = [&](int x, int z) {
        // Spans two cells inside the grid and one at the border, where the missing neighbour is
        // replaced by the corner itself. Only the direction matters, so the differing lengths do
        // no harm. On flat ground ddz = (0, 0, 2) and ddx = (2, 0, 0) give (0, 4, 0), which is up.
        const Vec3 ddx = at(std::min(x + 1, resolutionX - 1), z) - at(std::max(x - 1, 0), z);
        const Vec3 ddz = at(x, std::min(z + 1, resolutionZ - 1)) - at(x, std::max(z - 1, 0));
        return glm::normalize(glm::cross(ddz, ddx));
    };
    // Cells carry their own corners so each can be shaded by its slope.
    out.vertices.reserve(static_cast<size_t>(resolutionX - 1) * (resolutionZ - 1) * 4);
    for (int z = 0; z + 1 < resolutionZ; ++z)
        for (int x = 0; x + 1 < resolutionX; ++x) {
            const Vec3 p00 = at(x, z), p10 = at(x + 1, z), p01 = at(x, z + 1);
            Vec3 n = glm::normalize(glm::cross(p01 - p00, p10 - p00));  // up, left-handed
            // Level ground keeps 1. A normal with y = 0.8 gives 1 - 0.22 × 0.5 = 0.89, and from y
            // = 0.6 downwards the shade stays at 0.78.
            float shade = 1.f - 0.22f * clamp01((1.f - std::abs(n.y)) * 2.5f);
            Color c{shade, shade, shade, 1};
            auto base = static_cast<uint32_t>(out.vertices.size());
            // Goes around the cell, as the two triangles below expect. Neighbouring cells repeat
            // these positions with the same grid normal, so lighting runs smoothly across while
            // the shade changes per cell.
            const int corners[4][2] = {{x, z}, {x + 1, z}, {x + 1, z + 1}, {x, z + 1}};
            for (const auto& [cx, cz] : corners) {
                const Vec3 p = at(cx, cz);
                const Vec3 g = gridNormal(cx, cz);
                out.vertices.push_back(
                    {{p.x, p.y, p.z},
                     {p.x / std::max(size.x, 1e-6f), p.z / std::max(size.z, 1e-6f)},
                     {c.r, c.g, c.b, c.a},
                     {g.x, g.y, g.z}});
            }
            // Counter-clockwise seen from above in our left-handed world.
            out.indices.insert(out.indices.end(),
                               {base, base + 1, base + 2, base, base + 2, base + 3});
        }
    // computeNormals() is left out on purpose: cells share no vertices, so it would replace the
    // smooth grid normals with separate ones for each cell.
    out.computeBounds();
    return out;
}

}  // namespace hp
