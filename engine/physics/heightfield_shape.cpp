#include "engine/physics/heightfield_shape.hpp"

namespace hp {

HeightfieldShape::HeightfieldShape(int width, int length, const float* heights, btScalar minHeight,
                                   btScalar maxHeight)
    : btHeightfieldTerrainShape(width, length, heights, minHeight, maxHeight, 1, false) {
    setUserIndex(kUserIndex);
}

void HeightfieldShape::setLocalScaling(const btVector3& scaling) {
    btHeightfieldTerrainShape::setLocalScaling(scaling);
    cells_.clear();
}

HeightfieldShape::Cell& HeightfieldShape::fillCell(int x, int z) const {
    constexpr int mask = (1 << kCellBits) - 1;
    if (cells_.empty()) cells_.resize(size_t(1) << (2 * kCellBits));
    Cell& cell = cells_[size_t((x & mask) | ((z & mask) << kCellBits))];
    cell.x = x;
    cell.z = z;
    cell.v[0] = vertex(x, z);
    cell.v[1] = vertex(x, z + 1);
    cell.v[2] = vertex(x + 1, z);
    cell.v[3] = vertex(x + 1, z + 1);
    // As btTriangleRaycastCallback::processTriangle works them out for each ray.
    const auto fill = [](Face& f, const btVector3& a, const btVector3& b, const btVector3& c) {
        const btVector3 v10 = b - a, v20 = c - a;
        f.normal = v10.cross(v20);
        f.dist = a.dot(f.normal);
        f.tolerance = f.normal.length2();
        f.tolerance *= btScalar(-0.0001);
        f.unitReady = false;
    };
    fill(cell.face[0], cell.v[0], cell.v[1], cell.v[2]);
    fill(cell.face[1], cell.v[2], cell.v[1], cell.v[3]);
    return cell;
}

void HeightfieldShape::processAllTriangles(btTriangleCallback* callback, const btVector3& aabbMin,
                                           const btVector3& aabbMax) const {
    if (!ownPaths || m_upAxis != 1 || m_heightDataType != PHY_FLOAT || m_flipQuadEdges ||
        m_useDiamondSubdivision || m_useZigzagSubdivision || m_flipTriangleWinding) {
        btHeightfieldTerrainShape::processAllTriangles(callback, aabbMin, aabbMax);
        return;
    }
    // The box in grid units, widened by a sample each way as Bullet does: a box between two
    // samples still meets the quads on both sides.
    const btVector3 inverseScale(1.f / m_localScaling[0], 1.f / m_localScaling[1],
                                 1.f / m_localScaling[2]);
    btVector3 lo = aabbMin * inverseScale, hi = aabbMax * inverseScale;
    lo += m_localOrigin;
    hi += m_localOrigin;
    int qlo[3], qhi[3];
    quantizeWithClamp(qlo, lo, 0);
    quantizeWithClamp(qhi, hi, 1);
    const int startX = std::max(qlo[0] - 1, 0), endX = std::min(qhi[0] + 1, m_heightStickWidth - 1);
    const int startZ = std::max(qlo[2] - 1, 0),
              endZ = std::min(qhi[2] + 1, m_heightStickLength - 1);

    // A triangle is offered only when its height range meets the box's (Bullet's own skip).
    const btScalar boxLo = aabbMin[1], boxHi = aabbMax[1];
    const auto meets = [&](btScalar a, btScalar b) { return !(a > boxHi || b < boxLo); };
    for (int z = startZ; z < endZ; ++z)
        for (int x = startX; x < endX; ++x) {
            btVector3 tri[3] = {vertex(x, z), vertex(x, z + 1), vertex(x + 1, z)};
            // The range only meets comparisons, so which of two equal heights it keeps
            // (Bullet's minmax may pick another) cannot change what is offered.
            btScalar low = btMin(btMin(tri[0][1], tri[1][1]), tri[2][1]);
            btScalar high = btMax(btMax(tri[0][1], tri[1][1]), tri[2][1]);
            if (meets(low, high)) callback->processTriangle(tri, 2 * x, z);
            tri[0] = tri[2];
            tri[2] = vertex(x + 1, z + 1);
            low = btMin(low, tri[2][1]);
            high = btMax(high, tri[2][1]);
            if (meets(low, high)) callback->processTriangle(tri, 2 * x + 1, z);
        }
}

}  // namespace hp
