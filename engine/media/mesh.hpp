#pragma once
// Geometry: built-in primitives, or custom triangle meshes whose data game code rewrites (skid
// ribbons). The renderer re-uploads a mesh whenever its version changes.
//   "assets": {"ramp": {"type": "Mesh", "primitive": "wedge"}}
//   {"type": "MeshFilter", "mesh": "$ramp"}
//   {"type": "MeshFilter", "primitive": "box"}      (a primitive of the object's own)
// Custom data in a scene: "positions": [[0,0,0], [1,0,0], [0,0,1]], "indices": [0, 1, 2],
// "colors": [[1,1,1,0.5], ...] (empty, or one per position).
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/math.hpp"
#include "engine/core/scene.hpp"
#include "engine/reflect/value.hpp"

namespace hp {

// Shapes centred on the origin, sized like the colliders' defaults: box 1, sphere diameter 1,
// cylinder and capsule diameter 1 × height 2, plane and quad 1 × 1, wedge 1 × 1 × 1; objects
// scale them with their transform.
enum class PrimitiveType { box, cylinder, sphere, capsule, plane, wedge, quad, custom };

class Mesh : public Asset {
  public:
    PrimitiveType primitive = PrimitiveType::custom;
    // Closed meshes whose triangles all face outwards draw one side only, which saves the
    // renderer their back faces; meshes written at run time keep both.
    bool closed = false;

    const std::vector<Vec3>& positions() const { return positions_; }
    // Triangles, three indices each, counter-clockwise seen from the front.
    const std::vector<int32_t>& indices() const { return indices_; }
    // Per-vertex colour with alpha; empty means white.
    const std::vector<Color>& colors() const { return colors_; }
    // Bumps on every change.
    uint64_t version() const { return version_; }

    // Replaces everything at once. Refused, leaving the mesh as it was, when the data does not
    // fit together; returns the reason, or empty on success.
    std::string setData(std::vector<Vec3> positions, std::vector<int32_t> indices,
                        std::vector<Color> colors = {});
    // Single parts, checked against the others as they are now (change several with setData).
    std::string setPositions(std::vector<Vec3> positions);
    std::string setIndices(std::vector<int32_t> indices);
    std::string setColors(std::vector<Color> colors);
    void clear();

    // Why the data does not fit together (index range, index count, colour count, NaN), or empty.
    static std::string check(const std::vector<Vec3>& positions,
                             const std::vector<int32_t>& indices, const std::vector<Color>& colors);

  private:
    std::vector<Vec3> positions_;
    std::vector<int32_t> indices_;
    std::vector<Color> colors_;
    uint64_t version_ = 0;
};

class MeshFilter final : public Component {
  public:
    Ref<Mesh> mesh;                                // wins when set
    PrimitiveType primitive = PrimitiveType::box;  // otherwise this shape

    // The shape to draw: the mesh's, or the own primitive.
    PrimitiveType shape() const;
    Mesh* sharedMesh() const { return mesh.tryGet(); }
    // A mesh of this object's own, made on first use as a scene asset (a copy of the shared
    // mesh when there is one), for geometry the object rewrites at run time.
    Mesh& ownMesh();

  private:
    Ref<Mesh> own_;
};

}  // namespace hp

HP_ENUM(hp::PrimitiveType, "box", "cylinder", "sphere", "capsule", "plane", "wedge", "quad",
        "custom");
