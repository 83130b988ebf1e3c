/*
 * Turns vertex lists and height grids into Bullet shapes, and samples terrain height without going
 * through Bullet. Most setters only store their value and call shapeChanged; the consistency
 * checks wait for buildShape, so related settings may disagree while they are being changed one
 * after another. Bullet reads concave data in place, so both colliders keep a scaled copy in data_
 * that has to outlive the shape built on it. A setting that cannot work is logged and yields a
 * null shape.
 */
#include "engine/physics/mesh_collider.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include "engine/core/gameobject.hpp"
#include "engine/physics/bullet_util.hpp"
#include "engine/reflect/registry.hpp"

namespace hp {

// Bullet's mesh shapes point into their data instead of copying it. Not MeshData: the
// renderer has a type of that name, and two of one name break the one-definition rule.
struct CollisionMeshData {
    std::vector<btVector3> vertices;
    std::vector<int> indices;
    std::unique_ptr<btTriangleIndexVertexArray> array;
};

// Heights already multiplied by the vertical size and scale; the Bullet shape holds a pointer into
// this vector.
struct HeightData {
    std::vector<float> heights;
};

// --- mesh ---

MeshCollider::MeshCollider() = default;
MeshCollider::~MeshCollider() = default;

void MeshCollider::setVertices(std::vector<Vec3> v) {
    vertices_ = std::move(v);
    shapeChanged();
}
void MeshCollider::setTriangles(std::vector<int32_t> t) {
    triangles_ = std::move(t);
    shapeChanged();
}
// Replaces both lists with a single shapeChanged, so no rebuild can fall between new vertices and
// old indices.
void MeshCollider::setMesh(std::vector<Vec3> vertices, std::vector<int32_t> triangles) {
    vertices_ = std::move(vertices);
    triangles_ = std::move(triangles);
    shapeChanged();
}
void MeshCollider::setConvex(bool c) {
    convex_ = c;
    shapeChanged();
}

// Scale is baked into the vertices rather than set on the shape, so a new scale needs a new build.
// The first failed check decides the warning.
std::unique_ptr<btCollisionShape> MeshCollider::buildShape(const Vec3& scale) {
    // Frees the arrays an earlier concave shape points into; that shape must not be used from here
    // on.
    data_.reset();
    for (const Vec3& p : vertices_)
        if (!bt::finite(p)) {
            warnSetting("vertices", "a vertex is not finite");
            return nullptr;
        }
    // A hull is made from the points alone, so the triangle list is neither used nor checked.
    // Bullet copies the points, and data_ stays empty.
    if (convex_) {
        if (vertices_.size() < 4) {
            warnSetting("vertices", "a convex mesh needs at least 4 vertices");
            return nullptr;
        }
        auto hull = std::make_unique<btConvexHullShape>();
        // Passing false puts off the bounding box update, which would otherwise run for every
        // point; the call after the loop does it once.
        for (const Vec3& p : vertices_) hull->addPoint(bt::v(p * scale), false);
        hull->recalcLocalAabb();
        return hull;
    }
    if (triangles_.empty() || triangles_.size() % 3 != 0) {
        warnSetting("triangles",
                    fmt::format("{} indices; need a positive multiple of 3", triangles_.size()));
        return nullptr;
    }
    // Bullet follows indices without a range check, so a bad one would read outside the vertex
    // array. With 3 vertices only 0 to 2 pass.
    for (int32_t i : triangles_)
        if (i < 0 || static_cast<size_t>(i) >= vertices_.size()) {
            warnSetting("triangles",
                        fmt::format("index {} outside the {} vertices", i, vertices_.size()));
            return nullptr;
        }
    data_ = std::make_unique<CollisionMeshData>();
    data_->vertices.reserve(vertices_.size());
    // Both vectors must be complete before their addresses go into the mesh below; growing them
    // later would leave Bullet with dangling pointers.
    for (const Vec3& p : vertices_) data_->vertices.push_back(bt::v(p * scale));
    data_->indices.assign(triangles_.begin(), triangles_.end());
    btIndexedMesh mesh;
    mesh.m_numTriangles = static_cast<int>(triangles_.size() / 3);
    mesh.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(data_->indices.data());
    // Strides are in bytes from one triangle or vertex to the next. A btVector3 carries a fourth,
    // padding component, so the vertex stride is its full size, not three scalars.
    mesh.m_triangleIndexStride = 3 * sizeof(int);
    mesh.m_numVertices = static_cast<int>(data_->vertices.size());
    mesh.m_vertexBase = reinterpret_cast<const unsigned char*>(data_->vertices.data());
    mesh.m_vertexStride = sizeof(btVector3);
    mesh.m_indexType = PHY_INTEGER;
    // Follows the precision Bullet was built with, since btVector3 holds btScalar values.
    mesh.m_vertexType = sizeof(btScalar) == sizeof(double) ? PHY_DOUBLE : PHY_FLOAT;
    data_->array = std::make_unique<btTriangleIndexVertexArray>();
    data_->array->addIndexedMesh(mesh, PHY_INTEGER);
    // The shape borrows the array, which data_ owns. True asks for the compressed, quantized
    // bounding box tree.
    return std::make_unique<btBvhTriangleMeshShape>(data_->array.get(), true);
}

// --- heightfield ---

HeightfieldCollider::HeightfieldCollider() = default;
HeightfieldCollider::~HeightfieldCollider() = default;

void HeightfieldCollider::setHeights(std::vector<float> h) {
    heights_ = std::move(h);
    shapeChanged();
}
void HeightfieldCollider::setResolution(int32_t x, int32_t z) {
    resX_ = x;
    resZ_ = z;
    shapeChanged();
}
// A refused size leaves the old one in force. A y of 0 is allowed and makes flat ground.
void HeightfieldCollider::setSize(const Vec3& s) {
    if (!bt::finite(s) || s.x <= 0 || s.z <= 0 || s.y < 0)
        return warnSetting("size", "needs x and z above 0 and y of 0 or more");
    size_ = s;
    shapeChanged();
}

// Bullet centres a heightfield on the middle of its bounds, while here the grid starts at the
// object's origin. With size (100, 20, 100) and heights from 0.2 to 0.6 the offset is (50, 8, 50).
Vec3 HeightfieldCollider::shapeOffset() const {
    if (heights_.empty()) return Vec3(0, 0, 0);
    auto [lo, hi] = std::minmax_element(heights_.begin(), heights_.end());
    return Vec3(size_.x * 0.5f, (*lo + *hi) * 0.5f * size_.y, size_.z * 0.5f);
}

std::unique_ptr<btCollisionShape> HeightfieldCollider::buildShape(const Vec3& scale) {
    data_.reset();
    if (resX_ < 2 || resZ_ < 2) {
        warnSetting("resolutionX", "a heightfield needs at least 2 by 2 samples");
        return nullptr;
    }
    // Widened before multiplying so that a large grid cannot overflow int. The check above has
    // already ruled out negative resolutions.
    if (heights_.size() != static_cast<size_t>(resX_) * static_cast<size_t>(resZ_)) {
        warnSetting("heights",
                    fmt::format("{} samples for a {} by {} grid", heights_.size(), resX_, resZ_));
        return nullptr;
    }
    for (float h : heights_)
        if (!std::isfinite(h)) {
            warnSetting("heights", "a height is not finite");
            return nullptr;
        }
    data_ = std::make_unique<HeightData>();
    data_->heights.reserve(heights_.size());
    // The absolute value keeps the scaling positive for mirrored objects, as for x and z below.
    float ys = size_.y * std::abs(scale.y);
    for (float h : heights_) data_->heights.push_back(h * ys);
    // Taken from the scaled copy, because Bullet derives its bounds and vertical centre from these
    // two values.
    auto [lo, hi] = std::minmax_element(data_->heights.begin(), data_->heights.end());
    auto shape = std::make_unique<btHeightfieldTerrainShape>(resX_, resZ_, data_->heights.data(),
                                                             *lo, *hi, 1, false);
    // Bullet spaces samples one unit apart, and n samples span n - 1 cells: size 100 at scale 2
    // with 101 samples gives 2 per cell. Y stays 1 because the heights are already scaled.
    shape->setLocalScaling(btVector3(size_.x * std::abs(scale.x) / float(resX_ - 1), 1,
                                     size_.z * std::abs(scale.z) / float(resZ_ - 1)));
    return shape;
}

// World height of the terrain at a point, worked out from the settings, so it needs no built
// shape. Off the grid, or with an unusable grid, it returns the object's own height.
float HeightfieldCollider::sampleHeight(const Vec3& worldPoint) const {
    const Transform& t = transform();
    Vec3 local = t.inverseTransformPoint(worldPoint);
    bool usable = resX_ >= 2 && resZ_ >= 2 &&
                  heights_.size() == static_cast<size_t>(resX_) * static_cast<size_t>(resZ_);
    if (!usable || local.x < 0 || local.z < 0 || local.x > size_.x || local.z > size_.z)
        return t.position().y;
    float fx = local.x / size_.x * float(resX_ - 1), fz = local.z / size_.z * float(resZ_ - 1);
    // On the far edge the index would name a cell that does not exist. With 5 samples over size 8,
    // x = 8 gives fx = 4, clamped to cell 3 with ux = 1, which is exactly the last sample.
    int ix = std::min(static_cast<int>(fx), resX_ - 2),
        iz = std::min(static_cast<int>(fz), resZ_ - 2);
    float ux = fx - float(ix), uz = fz - float(iz);
    auto h = [&](int x, int z) { return heights_[static_cast<size_t>(z * resX_ + x)]; };
    // Bilinear blend: along x on both z rows, then between the rows. Corners 0, 0, 0 and 1 give
    // 0.25 in the middle.
    float top = h(ix, iz) * (1 - ux) + h(ix + 1, iz) * ux;
    float bottom = h(ix, iz + 1) * (1 - ux) + h(ix + 1, iz + 1) * ux;
    float y = (top * (1 - uz) + bottom * uz) * size_.y;
    return t.transformPoint(Vec3(local.x, y, local.z)).y;
}

}  // namespace hp

using hp::HeightfieldCollider;
using hp::MeshCollider;

HP_REGISTER(MeshCollider)
    .inherits<hp::Collider>()
    .property("vertices", &MeshCollider::vertices, &MeshCollider::setVertices)
    .property("triangles", &MeshCollider::triangles, &MeshCollider::setTriangles)
    .property("convex", &MeshCollider::convex, &MeshCollider::setConvex);
// Heights and the two resolutions have separate setters, so the sample count may not fit the grid
// until all three are set.
HP_REGISTER(HeightfieldCollider)
    .inherits<hp::Collider>()
    .property("heights", &HeightfieldCollider::heights, &HeightfieldCollider::setHeights)
    .property("resolutionX", &HeightfieldCollider::resolutionX,
              &HeightfieldCollider::setResolutionX)
    .property("resolutionZ", &HeightfieldCollider::resolutionZ,
              &HeightfieldCollider::setResolutionZ)
    .property("size", &HeightfieldCollider::size, &HeightfieldCollider::setSize);
