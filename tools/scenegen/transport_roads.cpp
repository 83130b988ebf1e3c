#include "transport_roads.hpp"

#include <cmath>
#include <stdexcept>
#include <string>

#include "terrain.hpp"

namespace scenegen {

namespace {

constexpr float kLead = 10;      // straight road after the corner before it splits, and before
                                 // the next one after the roads meet again
constexpr float kIsland = 2.5f;  // from the block's centre line to the short road's inner edge
constexpr float kDetour = 3;     // how much further out the long road runs

struct Fork {
    Path shortRoad, longRoad;
    V3 blockAt;
    V3 blockSize;
};

// A road leaving `from` at 45 degrees to one side (`side` +1 right), running `offset` out
// beside the straight and coming back onto it at `to`.
Path loop(V3 from, V3 to, float heading, float side, float offset) {
    const V3 f = direction(heading), out = rightOf(heading) * (side * offset);
    Path p;
    p.points = {from, from + f * offset + out, to - f * offset + out, to};
    p.headings = {heading + 45 * side, heading, heading - 45 * side};
    return p;
}

Fork splitStraight(const Path& path, size_t s, float road, float tight, float side) {
    const V3 a = path.points[s], b = path.points[s + 1];
    const float h = path.headings[s];
    const V3 f = direction(h);
    const V3 from = a + f * kLead, to = b - f * kLead;
    const float near = tight / 2 + kIsland, far = road / 2 + kIsland + kDetour;
    const float between = (to - from).length() - 2 * far;
    if (between < 6)
        throw std::runtime_error("a fork does not fit on straight " + std::to_string(s));
    Fork k{loop(from, to, h, side, near), loop(from, to, h, -side, far), {}, {}};
    // The block fills the island between the two roads' inner edges, a little clear of both.
    const float right = near - tight / 2 - 0.6f, left = far - road / 2 - 0.6f;
    k.blockAt = (from + to) * 0.5f + rightOf(h) * (side * (right - left) / 2);
    k.blockSize = {right + left, 4.5f, between - 2};
    return k;
}

Path piece(const Path& path, size_t first, size_t last) {
    Path p;
    p.points.assign(path.points.begin() + static_cast<long>(first),
                    path.points.begin() + static_cast<long>(last) + 1);
    p.headings.assign(path.headings.begin() + static_cast<long>(first),
                      path.headings.begin() + static_cast<long>(last));
    return p;
}

void lay(Builder& b, const Path& p, float width, TransportRoads& roads) {
    b.strips(p, width, "asphalt");
    b.kerbs(p, width);
    roads.pieces.push_back(p);
}

// One of the two roads round the block (`side` +1 the right one): its inner kerb only along the
// block, so none crosses the other road where the two part and meet.
void layLoop(Builder& b, const Path& p, float width, float side, TransportRoads& roads) {
    b.strips(p, width, "asphalt");
    b.kerbs(p, width, side);
    b.kerbs(piece(p, 1, 2), width, -side);
    roads.pieces.push_back(p);
}

}  // namespace

TransportRoads transportRoads(Builder& b, const Path& path, float road, int fork, float tight,
                              bool mirrored) {
    TransportRoads roads;
    const size_t n = path.points.size();
    if (fork < 0) {
        lay(b, path, road, roads);
        for (size_t s = 1; s + 1 < n; ++s) roads.drive.push_back(path.points[s]);
        return roads;
    }
    const size_t s = static_cast<size_t>(fork);
    if (s + 1 >= n) throw std::runtime_error("a fork on a straight the route lacks");
    const float side = mirrored ? -1.f : 1.f;
    const Fork k = splitStraight(path, s, road, tight, side);
    Path before = piece(path, 0, s), after = piece(path, s + 1, n - 1);
    before.points.push_back(k.shortRoad.points.front());
    before.headings.push_back(path.headings[s]);
    after.points.insert(after.points.begin(), k.shortRoad.end());
    after.headings.insert(after.headings.begin(), path.headings[s]);
    lay(b, before, road, roads);
    lay(b, after, road, roads);
    layLoop(b, k.shortRoad, tight, side, roads);
    layLoop(b, k.longRoad, road, -side, roads);
    building(b, k.blockAt, path.headings[s], k.blockSize, fork);
    // The far loop keeps clear of the straights that do not meet this one.
    for (const V3& q : {k.longRoad.points[1], k.longRoad.points[2]})
        for (size_t j = 0; j + 1 < n; ++j)
            if ((j + 1 < s || j > s + 1) && distanceToPath(piece(path, j, j + 1), q) < road + 3)
                throw std::runtime_error("a fork's long road runs into straight " +
                                         std::to_string(j));
    for (size_t i = 1; i + 1 < n; ++i) {
        roads.drive.push_back(path.points[i]);
        if (i == s)
            for (size_t q = 0; q < k.shortRoad.points.size(); ++q)
                roads.drive.push_back(k.shortRoad.points[q]);
    }
    if (s == 0)
        roads.drive.insert(roads.drive.begin(), k.shortRoad.points.begin(),
                           k.shortRoad.points.end());
    return roads;
}

}  // namespace scenegen
