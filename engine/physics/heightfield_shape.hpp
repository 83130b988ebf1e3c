#pragma once
// Bullet's heightfield with the two hot paths written for our one layout (float heights, y up,
// no flipped or alternating quads): the triangles a box overlaps, for contacts, and a ray that
// stays within one grid cell, as wheel rays do. Both give Bullet's own results bit for bit:
// the same vertices, in the same order, through the same arithmetic. Anything else goes to
// Bullet's own code.
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

#include <cmath>
#include <limits>
#include <vector>

namespace hp {

class HeightfieldShape final : public btHeightfieldTerrainShape {
  public:
    // Marks our shapes among Bullet's terrain shapes (btCollisionShape::getUserIndex).
    static constexpr int kUserIndex = 0x48464c44;

    HeightfieldShape(int width, int length, const float* heights, btScalar minHeight,
                     btScalar maxHeight);

    // False sends both hot paths to Bullet's own code (to measure what they gain).
    bool ownPaths = true;

    static const HeightfieldShape* of(const btCollisionShape* shape) {
        return shape->getShapeType() == TERRAIN_SHAPE_PROXYTYPE &&
                       shape->getUserIndex() == kUserIndex
                   ? static_cast<const HeightfieldShape*>(shape)
                   : nullptr;
    }

    void processAllTriangles(btTriangleCallback* callback, const btVector3& aabbMin,
                             const btVector3& aabbMax) const override;

    // Where Bullet's ray test would be called with `reportHit` as its triangle callback's hit
    // report: from, to in the shape's space, `hitFraction` the closest fraction so far, kept up
    // to date. False when the ray leaves its cell: cast that one through Bullet.
    template <class Report>
    bool castRayInCell(const btVector3& from, const btVector3& to, btScalar& hitFraction,
                       Report&& reportHit) const;

    // Clears the cells kept for rays, which carry the old scale.
    void setLocalScaling(const btVector3& scaling) override;

  private:
    // What the ray test works out from a triangle alone: Bullet's unnormalised normal, plane
    // offset and edge tolerance, and the normalised normal once a hit needed it.
    struct Face {
        btVector3 normal, unit;
        btScalar dist, tolerance;
        bool unitReady;
    };
    // A grid cell's corners (x z, x z+1, x+1 z, x+1 z+1) and its two triangles' faces.
    struct Cell {
        int x = -1, z = -1;
        btVector3 v[4];
        Face face[2];
    };
    // Cells stay valid while the heights and scale do: the heights are fixed for the shape's
    // life, and a new scale clears them. Direct mapped on the low bits of x and z, so the
    // cells under one car's wheels do not evict each other.
    static constexpr int kCellBits = 3;
    Cell& cell(int x, int z) const {
        constexpr int mask = (1 << kCellBits) - 1;
        if (!cells_.empty()) {
            Cell& c = cells_[size_t((x & mask) | ((z & mask) << kCellBits))];
            if (c.x == x && c.z == z) return c;
        }
        return fillCell(x, z);
    }
    Cell& fillCell(int x, int z) const;
    mutable std::vector<Cell> cells_;  // empty until the first ray

    // What static_cast<int>(std::floor(v)) gives here, without the float floor: NaN and values
    // beyond int's range give INT_MIN, as the processor's conversion does.
    static int floorToInt(btScalar v) {
        if (!(btFabs(v) < btScalar(2147483648.0))) return std::numeric_limits<int>::min();
        const int i = static_cast<int>(v);
        return i - (v < static_cast<btScalar>(i));
    }
    btVector3 vertex(int x, int z) const {
        btVector3 v(-m_width / btScalar(2.0) + btScalar(x),
                    m_heightfieldDataFloat[z * m_heightStickWidth + x] - m_localOrigin.getY(),
                    -m_length / btScalar(2.0) + btScalar(z));
        return v *= m_localScaling;
    }
    // btTriangleRaycastCallback::processTriangle without its flags (none of ours are set), on
    // the triangle a, b, c whose face is `face`. Always inlined: it runs twice a ray, and a
    // call costs a good part of a test that fails early.
    template <class Report>
    [[gnu::always_inline]] static inline void rayTriangle(const btVector3& a, const btVector3& b,
                                                          const btVector3& c, Face& face,
                                                          const btVector3& from,
                                                          const btVector3& to, int x, int z,
                                                          btScalar& hitFraction, Report& reportHit);
};

template <class Report>
void HeightfieldShape::rayTriangle(const btVector3& a, const btVector3& b, const btVector3& c,
                                   Face& face, const btVector3& from, const btVector3& to, int x,
                                   int z, btScalar& hitFraction, Report& reportHit) {
    const btVector3& normal = face.normal;
    btScalar distA = normal.dot(from);
    distA -= face.dist;
    btScalar distB = normal.dot(to);
    distB -= face.dist;
    if (distA * distB >= btScalar(0.0)) return;
    const btScalar distance = distA / (distA - distB);
    if (!(distance < hitFraction)) return;
    const btScalar tolerance = face.tolerance;
    btVector3 point;
    point.setInterpolate3(from, to, distance);
    const btVector3 v0p = a - point, v1p = b - point;
    // Written as Bullet's tests so that a NaN fails them as there.
    if (!(btScalar(v0p.cross(v1p).dot(normal)) >= tolerance)) return;
    const btVector3 v2p = c - point;
    if (!(btScalar(v1p.cross(v2p).dot(normal)) >= tolerance)) return;
    if (!(btScalar(v2p.cross(v0p).dot(normal)) >= tolerance)) return;
    if (!face.unitReady) {
        face.unit = normal;
        face.unit.normalize();
        face.unitReady = true;
    }
    hitFraction = reportHit(distA <= btScalar(0.0) ? -face.unit : face.unit, distance, x, z);
}

template <class Report>
bool HeightfieldShape::castRayInCell(const btVector3& from, const btVector3& to,
                                     btScalar& hitFraction, Report&& reportHit) const {
    btVector3 begin = from / m_localScaling, end = to / m_localScaling;
    begin += m_localOrigin;
    end += m_localOrigin;
    const int x = floorToInt(begin.getX());
    const int z = floorToInt(begin.getZ());
    if (x != floorToInt(end.getX()) || z != floorToInt(end.getZ())) return false;
    if (x < 0 || z < 0 || x >= m_heightStickWidth - 1 || z >= m_heightStickLength - 1) return true;
    // The cell's two triangles in Bullet's order: (x z, x z+1, x+1 z), (x+1 z, x z+1, x+1 z+1).
    Cell& c = cell(x, z);
    rayTriangle(c.v[0], c.v[1], c.v[2], c.face[0], from, to, x, z, hitFraction, reportHit);
    rayTriangle(c.v[2], c.v[1], c.v[3], c.face[1], from, to, x, z, hitFraction, reportHit);
    return true;
}

}  // namespace hp
