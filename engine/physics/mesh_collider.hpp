#pragma once
// Colliders made from data: a triangle mesh and a heightfield. Both are static scenery unless a
// mesh is marked convex, in which case a body may carry it (as the hull of its vertices).
#include <memory>
#include <vector>

#include "engine/physics/collider.hpp"

namespace hp {

struct CollisionMeshData;
struct HeightData;

class MeshCollider : public Collider {
  public:
    MeshCollider();
    ~MeshCollider() override;

    // Vertices in the object's space; three indices per triangle.
    const std::vector<Vec3>& vertices() const { return vertices_; }
    const std::vector<int32_t>& triangles() const { return triangles_; }
    void setVertices(std::vector<Vec3> v);
    void setTriangles(std::vector<int32_t> t);
    void setMesh(std::vector<Vec3> vertices, std::vector<int32_t> triangles);
    bool convex() const { return convex_; }
    void setConvex(bool c);

  protected:
    std::unique_ptr<btCollisionShape> buildShape(const Vec3& scale) override;
    bool staticOnly() const override { return !convex_; }

  private:
    std::vector<Vec3> vertices_;
    std::vector<int32_t> triangles_;
    bool convex_ = false;
    std::unique_ptr<CollisionMeshData> data_;  // what Bullet's mesh shape points into
};

// Terrain from a grid of heights: resolutionX by resolutionZ samples (row by row along x, rows
// along z), each 0..1 of size.y. The grid spans size.x by size.z from the object's origin
// towards +x and +z.
class HeightfieldCollider : public Collider {
  public:
    HeightfieldCollider();
    ~HeightfieldCollider() override;

    const std::vector<float>& heights() const { return heights_; }
    void setHeights(std::vector<float> h);
    int32_t resolutionX() const { return resX_; }
    int32_t resolutionZ() const { return resZ_; }
    void setResolution(int32_t x, int32_t z);
    void setResolutionX(int32_t x) { setResolution(x, resZ_); }
    void setResolutionZ(int32_t z) { setResolution(resX_, z); }
    Vec3 size() const { return size_; }
    void setSize(const Vec3& s);
    // Height of the surface at a world point (the object's own y when outside the grid).
    float sampleHeight(const Vec3& worldPoint) const;

  protected:
    std::unique_ptr<btCollisionShape> buildShape(const Vec3& scale) override;
    bool staticOnly() const override { return true; }
    Vec3 shapeOffset() const override;

  private:
    std::vector<float> heights_;
    int32_t resX_ = 0, resZ_ = 0;
    Vec3 size_{100, 10, 100};
    std::unique_ptr<HeightData> data_;
};

}  // namespace hp
