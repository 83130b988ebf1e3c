#pragma once
// CPU-side geometry for the renderer: the built-in primitive shapes, heightfield terrain and
// game-written meshes, in one vertex format. No GL here, so shapes can be checked headless.
// Round shapes share their vertices, so their normals come out smooth; boxes, caps and wedges
// repeat them at the edges, which stay sharp.
//
// Primitive sizes match the physics colliders' defaults, so a MeshFilter and a collider of the
// same name line up without extra scaling:
//   box       1 × 1 × 1
//   sphere    diameter 1
//   cylinder  diameter 1, height 2 along y
//   capsule   diameter 1, height 2 along y (caps included)
//   plane     1 × 1 in x and z, facing +y (one-sided)
//   quad      1 × 1 in x and y, facing -z (one-sided: seen from in front of a camera at -z)
//   wedge     1 × 1 × 1 ramp: floor at y = -0.5, rising from the -z edge to the top of the +z face
// All are centred on the origin. Triangles wind counter-clockwise seen from outside.
#include <cstdint>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/media/mesh.hpp"

namespace hp {

struct RenderVertex {
    float position[3];
    float uv[2];
    float color[4];
    float normal[3] = {0, 1, 0};
};

struct MeshData {
    std::vector<RenderVertex> vertices;
    std::vector<uint32_t> indices;
    Vec3 boundsMin{0, 0, 0}, boundsMax{0, 0, 0};
    bool translucent = false;  // some vertex colour has alpha below 1
    bool doubleSided =
        false;  // game-written meshes not marked closed: winding is not ours to trust

    size_t triangleCount() const { return indices.size() / 3; }
    void computeBounds();
    // Vertex normals from the triangles that share each vertex, weighted by area: smooth where
    // the mesh shares vertices, sharp where it repeats them along an edge. Triangles wind
    // counter-clockwise seen from outside.
    void computeNormals();
};

// `coarse`: fewer facets on round shapes, for things far away and for the shadow map.
MeshData buildPrimitive(PrimitiveType type, bool coarse = false);
// A game-written mesh; per-vertex colours (alpha included) are kept.
MeshData buildCustomMesh(const Mesh& mesh);
// A grid of resolutionX × resolutionZ heights (row by row along x, rows along z), each 0..1 of
// size.y, spanning size.x × size.z from the origin towards +x and +z. Steeper cells are shaded
// slightly darker so the terrain reads without textures.
MeshData buildHeightfield(const std::vector<float>& heights, int resolutionX, int resolutionZ,
                          Vec3 size);

}  // namespace hp
