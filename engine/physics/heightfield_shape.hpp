#pragma once
// Bullet's heightfield with the two hot paths written for our one layout (float heights, y up,
// no flipped or alternating quads): the triangles a box overlaps, for contacts, and a ray that
// stays within one grid cell, as wheel rays do. Both give Bullet's own results bit for bit:
// the same vertices, in the same order, through the same arithmetic. Anything else goes to
// Bullet's own code.
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

#include <cmath>

namespace hp {

class HeightfieldShape final : public btHeightfieldTerrainShape {
  public:
    // Marks our shapes among Bullet's terrain shapes (btCollisionShape::getUserIndex).
    static constexpr int kUserIndex = 0x48464c44;

    HeightfieldShape(int width, int length, const float* heights, btScalar minHeight,
                     btScalar maxHeight);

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

  private:
    btVector3 vertex(int x, int z) const {
        btVector3 v(-m_width / btScalar(2.0) + btScalar(x),
                    m_heightfieldDataFloat[z * m_heightStickWidth + x] - m_localOrigin.getY(),
                    -m_length / btScalar(2.0) + btScalar(z));
        return v *= m_localScaling;
    }
    // btTriangleRaycastCallback::processTriangle without its flags (none of ours are set).
    template <class Report>
    static void rayTriangle(const btVector3* tri, const btVector3& from, const btVector3& to, int x,
                            int z, btScalar& hitFraction, Report& reportHit);
};

template <class Report>
void HeightfieldShape::rayTriangle(const btVector3* tri, const btVector3& from, const btVector3& to,
                                   int x, int z, btScalar& hitFraction, Report& reportHit) {
    const btVector3 v10 = tri[1] - tri[0], v20 = tri[2] - tri[0];
    btVector3 normal = v10.cross(v20);
    const btScalar dist = tri[0].dot(normal);
    btScalar distA = normal.dot(from);
    distA -= dist;
    btScalar distB = normal.dot(to);
    distB -= dist;
    if (distA * distB >= btScalar(0.0)) return;
    const btScalar distance = distA / (distA - distB);
    if (!(distance < hitFraction)) return;
    btScalar tolerance = normal.length2();
    tolerance *= btScalar(-0.0001);
    btVector3 point;
    point.setInterpolate3(from, to, distance);
    const btVector3 v0p = tri[0] - point, v1p = tri[1] - point;
    // Written as Bullet's tests so that a NaN fails them as there.
    if (!(btScalar(v0p.cross(v1p).dot(normal)) >= tolerance)) return;
    const btVector3 v2p = tri[2] - point;
    if (!(btScalar(v1p.cross(v2p).dot(normal)) >= tolerance)) return;
    if (!(btScalar(v2p.cross(v0p).dot(normal)) >= tolerance)) return;
    normal.normalize();
    hitFraction = reportHit(distA <= btScalar(0.0) ? -normal : normal, distance, x, z);
}

template <class Report>
bool HeightfieldShape::castRayInCell(const btVector3& from, const btVector3& to,
                                     btScalar& hitFraction, Report&& reportHit) const {
    btVector3 begin = from / m_localScaling, end = to / m_localScaling;
    begin += m_localOrigin;
    end += m_localOrigin;
    const int x = static_cast<int>(std::floor(begin.getX()));
    const int z = static_cast<int>(std::floor(begin.getZ()));
    if (x != static_cast<int>(std::floor(end.getX())) ||
        z != static_cast<int>(std::floor(end.getZ())))
        return false;
    if (x < 0 || z < 0 || x >= m_heightStickWidth - 1 || z >= m_heightStickLength - 1) return true;
    btVector3 tri[3] = {vertex(x, z), vertex(x, z + 1), vertex(x + 1, z)};
    rayTriangle(tri, from, to, x, z, hitFraction, reportHit);
    const btVector3 far = vertex(x + 1, z + 1);
    tri[0] = tri[2];
    tri[2] = far;
    rayTriangle(tri, from, to, x, z, hitFraction, reportHit);
    return true;
}

}  // namespace hp
