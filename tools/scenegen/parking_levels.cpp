#include "parking_levels.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "props.hpp"
#include "terrain.hpp"

namespace scenegen {

namespace {

constexpr float kBayLength = 5.6f;
constexpr float kCarLength = 4.2f;  // a parked car's
constexpr float kDeckSlope = 6;     // degrees of a deck's ramps
constexpr float kAngledBay = 30;    // degrees between an angled bay and the lane

std::string mirrored(std::string plan) {
    for (char& c : plan) {
        if (c == 'L')
            c = 'R';
        else if (c == 'R')
            c = 'L';
        else if (c == 'l')
            c = 'r';
        else if (c == 'r')
            c = 'l';
    }
    return plan;
}

float segmentLength(const Path& path, size_t s) {
    return (path.points[s + 1] - path.points[s]).length();
}

// The straight a deck stands on, from the row; -1 without one.
int deckSegment(const ParkingLevel& row) {
    return row.feature == Feature::deck ? row.deckOn : -1;
}

// After a corner a vehicle still turning would run up a ramp sideways and off it into the
// wall, so there a deck starts this far into the straight, the vehicle lined up by then.
constexpr float kDeckRunIn = 14;

// The straight a moving barrier stands across: the longest before the last; -1 without one.
int barrierSegment(const Path& path, const ParkingLevel& row, bool bike) {
    if (row.feature != Feature::barrier || bike) return -1;
    int best = -1;
    for (size_t s = 0; s + 2 < path.points.size(); ++s)
        if (best < 0 || segmentLength(path, s) > segmentLength(path, static_cast<size_t>(best)))
            best = static_cast<int>(s);
    return best;
}

// Cones per segment: the longest straights first, one cone per 6 m at most and none in the
// last segment unless it is the only one (the bay is at its far end), nor on a deck or where a
// barrier stands.
std::vector<int> coneSpread(const Path& path, int cones, int deck, int barrier) {
    const size_t segments = path.points.size() - 1;
    std::vector<size_t> order;
    for (size_t i = 0; i < segments; ++i)
        if ((i + 1 < segments || segments == 1) && static_cast<int>(i) != deck &&
            static_cast<int>(i) != barrier)
            order.push_back(i);
    std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) {
        return segmentLength(path, x) > segmentLength(path, y);
    });
    std::vector<int> spread(segments, 0);
    for (size_t i : order) {
        const int room = std::max(0, static_cast<int>(segmentLength(path, i) / 6) - 1);
        spread[i] = std::min(room, cones);
        cones -= spread[i];
    }
    return spread;
}

// What the finishes share: the level's builder and group, its last straight, and the route
// leg so far.
struct Ending {
    Builder& b;
    Obj& group;
    std::string prefix;
    V3 end, f, r;  // the lane's closed end, its direction and the side the bay is on
    float side;    // 1 when that is the right, -1 the left
    float heading, lane, bay;
    int level;
    bool bike;
    std::vector<V3>& leg;
    int reverseFrom = -1;
    std::string goal;

    void goalZone(V3 at, float zoneHeading, V3 size) {
        goal = b.zone(
            "Goal", at, size, zoneHeading, "goal", "",
            component(bike ? "ParkingPointColliderBikeParking" : "ParkingPointColliderParking"));
        group.child(goalBeacon(prefix + "_beacon", at));
    }
    std::string paint(int k) const { return "paint" + std::to_string(1 + (level + k) % 5); }
    // From here on the bot backs (a motorbike rides on forwards).
    void backFromHere() {
        if (!bike) reverseFrom = static_cast<int>(leg.size());
    }
};

void finishAhead(Ending& e, int parked) {
    const V3 bayCenter = e.end - e.f * (kBayLength / 2 + 0.8f);
    e.b.bayLines(bayCenter, e.heading, e.bay, kBayLength);
    e.goalZone(bayCenter, e.heading, {e.bay - 0.5f, 2, 4.2f});
    for (int k = 0; k < parked; ++k) {
        const float side = k == 0 ? -1.f : 1.f;
        e.b.parkedCar(bayCenter + e.r * (side * (e.bay / 2 + 1.05f)), e.heading, e.paint(k));
    }
    if (parked < 2) e.b.cone(bayCenter + e.r * (e.bay / 2 + 0.5f) + e.f * (kBayLength / 2));
    e.b.barrierPole(e.end - e.f * 0.35f, e.heading, e.bay + 0.4f);
    e.leg.push_back(bayCenter - e.f * (kBayLength + 3));
    e.leg.push_back(bayCenter);
}

// A bay against the right wall, open towards the lane's closed end and shut towards the start
// by a parked car: drive past it, stop, and back in. (A motorbike's has no car before it.)
void finishReverse(Ending& e) {
    const float bayLat = e.lane / 2 - 0.3f - e.bay / 2;
    const float passLat = (-e.lane / 2 + bayLat - e.bay / 2) / 2;
    const V3 bayCenter = e.end - e.f * (14 + kBayLength / 2) + e.r * bayLat;
    e.b.bayLines(bayCenter, e.heading + 180, e.bay, kBayLength);
    e.goalZone(bayCenter, e.heading, {e.bay - 0.5f, 2, 4.2f});
    e.b.cone(e.end - e.f * 0.8f + e.r * (e.lane / 2 - 0.8f));
    const V3 pass = e.r * (passLat - bayLat);
    if (e.bike) {
        // A motorbike cannot back: its bay stays open towards the start.
        e.leg.push_back(bayCenter - e.f * (kBayLength / 2 + 4) + pass * 0.5f);
    } else {
        e.b.parkedCar(bayCenter - e.f * (kBayLength / 2 + kCarLength / 2 + 0.4f), e.heading,
                      e.paint(0));
        // Over to the passing side gently: the straight may have begun with a corner.
        e.leg.push_back(bayCenter - e.f * (kBayLength / 2 + kCarLength + 4) + pass * 0.5f);
        e.leg.push_back(bayCenter + e.f * (kBayLength / 2 + 10.5f) + pass);
        e.backFromHere();
        e.leg.push_back(bayCenter + e.f * (kBayLength / 2 + 2.5f) - e.r * 0.2f);
    }
    e.leg.push_back(bayCenter);
}

// A gap three bays long between two cars parked along the right wall: stop beside the front
// car, and back into the gap.
void finishParallel(Ending& e) {
    const float carLat = e.lane / 2 - 0.3f - 1.0f;
    const float passLat = (-e.lane / 2 + carLat - 0.9f) / 2;
    const float gap = 3 * e.bay;
    const V3 gapCenter = e.end - e.f * (9 + gap / 2) + e.r * carLat;
    for (float side : {-1.f, 1.f})
        e.b.parkedCar(gapCenter + e.f * (side * (gap / 2 + kCarLength / 2)), e.heading,
                      e.paint(side < 0 ? 0 : 1));
    e.b.bayLines(gapCenter, e.heading, 2.3f, gap);
    e.goalZone(gapCenter, e.heading, {1.6f, 2, gap - 2.6f});
    const V3 pass = e.r * (passLat - carLat);
    e.leg.push_back(gapCenter - e.f * (gap / 2 + kCarLength + 5) + pass * 0.5f);
    if (e.bike) {
        // Past the rear car, then in.
        e.leg.push_back(gapCenter - e.f * (gap / 2 - 1.5f) + pass * 0.5f);
    } else {
        e.leg.push_back(gapCenter + e.f * (gap / 2 + 4.5f) + pass * 0.9f);
        e.backFromHere();
        e.leg.push_back(gapCenter + e.f * (gap * 0.2f) - e.r * 0.5f);
    }
    e.leg.push_back(gapCenter);
}

// A bay turned towards the right wall, with a car parked in the next bay along.
void finishAngled(Ending& e) {
    const float a = kAngledBay * 3.14159265f / 180;
    const float bayHeading = e.heading + e.side * kAngledBay;
    const V3 d = direction(bayHeading), r = rightOf(bayHeading) * e.side;
    const float across = kBayLength / 2 * std::sin(a) + e.bay / 2 * std::cos(a);
    const V3 bayCenter = e.end - e.f * 6.5f + e.r * (e.lane / 2 - 0.3f - across);
    e.b.bayLines(bayCenter, bayHeading, e.bay, kBayLength);
    e.goalZone(bayCenter, bayHeading, {e.bay - 0.5f, 2, 4.2f});
    e.b.parkedCar(bayCenter - r * (e.bay / 2 + 1.05f), bayHeading, e.paint(0));
    e.b.cone(bayCenter + r * (e.bay / 2 + 0.4f) - d * (kBayLength / 2 - 0.5f));
    const V3 lineUp = bayCenter - d * (kBayLength / 2 + 2.8f);
    e.leg.push_back((lineUp + e.end - e.f * 16) * 0.5f - e.f * 2);
    e.leg.push_back(lineUp);
    e.leg.push_back(bayCenter);
}

// A deck with its ramps on straight `s`: midway on the first, after a straight run-in on a
// later one, with route points on the run-in's end and the deck to keep the vehicle lined up.
void deckOnStraight(Builder& b, const Path& path, size_t s, float height, float lane,
                    std::vector<V3>& leg) {
    const V3 a = path.points[s], d = path.points[s + 1] - a;
    const V3 f = direction(path.headings[s]);
    const float run = height / std::tan(kDeckSlope * 3.14159265f / 180);
    const float deckLength = 2 * run + 4;
    const float runIn = s == 0 ? (d.length() - deckLength) / 2 : kDeckRunIn;
    if (d.length() < runIn + deckLength + 4 || runIn < 4)
        throw std::runtime_error("a deck does not fit on straight " + std::to_string(s));
    if (s > 0) {
        leg.push_back(a + f * (runIn - 2));
        leg.push_back(a + f * (runIn + deckLength / 2));
    }
    b.hill(a + f * (runIn + deckLength / 2), path.headings[s], lane, height, kDeckSlope, "asphalt",
           0.12f);
}

// The straights' cones, deck and corners as route points.
void alongTheLane(Builder& b, Obj& group, const Path& path, const ParkingLevel& row, float lane,
                  bool bike, std::vector<V3>& leg) {
    const int deck = deckSegment(row);
    const int barrier = barrierSegment(path, row, bike);
    const std::vector<int> spread = coneSpread(path, row.cones, deck, barrier);
    for (size_t s = 0; s + 1 < path.points.size(); ++s) {
        // The corner, then a point into the new straight: the bot turns at the corner, not at
        // a cone-side point that lies back along the previous straight.
        if (s > 0) {
            leg.push_back(path.points[s]);
            leg.push_back(path.points[s] + direction(path.headings[s]) * 3);
        }
        const V3 a = path.points[s], d = path.points[s + 1] - a;
        const V3 r = rightOf(path.headings[s]);
        if (static_cast<int>(s) == deck) deckOnStraight(b, path, s, row.deck, lane, leg);
        // The vehicle starts 3 m into the first straight, its nose 2 m further.
        if (static_cast<int>(s) == barrier && s == 0 && d.length() / 2 < 5.8f)
            throw std::runtime_error("a barrier stands too near the start");
        if (static_cast<int>(s) == barrier)
            movingBarrier(b, group, a + d * 0.5f, path.headings[s], lane);
        for (int k = 0; k < spread[s]; ++k) {
            const float side = k % 2 == 0 ? 1.f : -1.f;
            const V3 at = a + d * ((k + 1.f) / (spread[s] + 1.f));
            b.cone(at + r * (side * (lane / 2 - 1.2f)));
            // Midway between the cone and the far wall.
            leg.push_back(at - r * (side * 0.6f));
        }
    }
}

// Degrees of the turn into the last straight (0 for a plan of one straight).
float lastTurn(const Path& path) {
    const size_t n = path.headings.size();
    if (n < 2) return 0;
    float turn = path.headings[n - 1] - path.headings[n - 2];
    while (turn > 180) turn -= 360;
    while (turn < -180) turn += 360;
    return turn;
}

}  // namespace

Obj startMarker(const std::string& id, const Path& path) {
    Obj start(id, "Start");
    start.at(path.points[0] + direction(path.headings[0]) * 3).rot({0, path.headings[0], 0});
    return start;
}

Obj parkingLevel(int i, const ParkingLevel& row, bool bike, float& estimate, std::string& goal) {
    const std::string prefix = "level" + std::to_string(i);
    Obj group(prefix, "Level " + std::to_string(i + 1));
    group.inactive();
    Builder b(group, prefix);
    // Bike parking runs the car levels mirrored, with narrower lanes and bays.
    const float lane = bike ? row.lane * 0.85f : row.lane;
    const float bay = bike ? row.bay * 0.55f : row.bay;
    const Path path = trace(bike ? mirrored(row.plan) : std::string(row.plan), {0, 0, 0}, 0);
    if (selfOverlaps(path, lane + 1))
        throw std::runtime_error("parking level " + std::to_string(i) + " overlaps itself");

    b.strips(path, lane, "asphalt");
    // A deck raises the walls with it, so nothing drives over them.
    b.walls(path, lane, 1.0f + row.deck, "wall", "Hurdles");
    parkingScenery(b, path, lane, i);
    group.child(startMarker(prefix + "_start", path));
    if (!bike)
        for (const ParkingEntrance& e : parkingEntrances)
            if (e.level == i)
                entrance(b, group, e.kind, path.points[0] - direction(path.headings[0]) * 1.5f,
                         path.headings[0], lane);

    std::vector<V3> leg{path.points[0] + direction(path.headings[0]) * 3};
    alongTheLane(b, group, path, row, lane, bike, leg);
    const float heading = path.endHeading();
    if (row.feature == Feature::door) {
        // Across the last straight, 6 m after its corner (or 12 m from a single one's start).
        const size_t s = path.points.size() - 2;
        const V3 at = path.points[s] + direction(heading) * (s == 0 ? 12.f : 6.f);
        doorOnTheWay(b, group, at, heading, lane);
    }
    // The bay goes on the inside of the last corner, so the vehicle passes it on the outside:
    // heading for the inside it would cut the corner into the wall.
    const float side = lastTurn(path) < 0 ? -1.f : 1.f;
    Ending e{b,
             group,
             prefix,
             path.end(),
             direction(heading),
             rightOf(heading) * side,
             side,
             heading,
             lane,
             bay,
             i,
             bike,
             leg,
             -1,
             {}};
    switch (row.finish) {
        case Finish::ahead:
            finishAhead(e, row.parked);
            break;
        case Finish::reverse:
            finishReverse(e);
            break;
        case Finish::parallel:
            finishParallel(e);
            break;
        case Finish::angled:
            finishAngled(e);
            break;
    }
    goal = e.goal;
    b.route({leg}, e.reverseFrom);

    // Backing in is slow; a door or a deck costs a few seconds too.
    const float backing = e.reverseFrom >= 0 ? 12.f : 0.f;
    const float feature = row.feature == Feature::none      ? 0.f
                          : row.feature == Feature::barrier ? 6.f
                                                            : 3.f;
    estimate = path.length() / 2.5f + 10 + row.cones * 1.5f + backing + feature;
    return group;
}

}  // namespace scenegen
