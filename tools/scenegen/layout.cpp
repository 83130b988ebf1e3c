/*
 * Turns a compact route plan into a polyline and places level pieces along it or at given poses.
 * trace produces the Path, with one heading per segment and so one fewer than points; selfOverlaps
 * checks it, and strips, walls and kerbs walk it segment by segment. The Builder methods assemble
 * objects, name them through one shared counter and move them into the group, so the order of
 * calls decides the ids. Headings are in degrees, with 0 along +z and 90 along +x.
 */
#include "layout.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace scenegen {

namespace {

constexpr float kPi = 3.14159265f;
float rad(float deg) {
    return deg * kPi / 180.f;
}
float deg(float r) {
    return r * 180.f / kPi;
}

// Leaves out y, so the distances built on it are measured on the ground whatever the points'
// heights.
float dot2(V3 a, V3 b) {
    return a.x * b.x + a.z * b.z;
}

// Projects p onto the line and clamps to the segment, so beyond an end the distance is to that
// end. A segment of no length counts as the point a, which avoids dividing by zero.
float pointSegment(V3 p, V3 a, V3 b) {
    const V3 ab = b - a;
    const float len2 = dot2(ab, ab);
    const float t = len2 > 0 ? std::clamp(dot2(p - a, ab) / len2, 0.f, 1.f) : 0.f;
    const V3 d = p - (a + ab * t);
    return std::sqrt(dot2(d, d));
}

// Closest approach of two segments on the ground (they never cross in a sane plan, which
// the end-point distances then catch too).
float segmentSegment(V3 a, V3 b, V3 c, V3 d) {
    return std::min({pointSegment(a, c, d), pointSegment(b, c, d), pointSegment(c, a, b),
                     pointSegment(d, a, b)});
}

// Brings the change of heading into -180 to 180, positive to the right: from 350 to 10 is -340,
// which becomes 20. trace lets headings run past 360, so a plain difference would not do.
float turnBetween(float a, float b) {
    float turn = b - a;
    while (turn > 180) turn -= 360;
    while (turn < -180) turn += 360;
    return turn;
}

// The point `offset` to the right of vertex i, mitred between its two segments.
V3 mitre(const Path& p, size_t i, float offset) {
    const size_t n = p.points.size();
    // The two ends have one segment each, so they are offset square to it; a negative offset goes
    // to the left.
    if (i == 0) return p.points[0] + rightOf(p.headings[0]) * offset;
    if (i == n - 1) return p.points[i] + rightOf(p.headings[i - 1]) * offset;
    const float a = p.headings[i - 1], b = p.headings[i];
    float turn = b - a;
    while (turn > 180) turn -= 360;
    while (turn < -180) turn += 360;
    const V3 r = rightOf(a + turn / 2);
    // Dividing by the cosine of half the turn keeps the offset line at its full distance from both
    // segments. For a right angle and an offset of 4.8, the corner lies 4.8 / 0.707 = 6.79 away.
    // The result grows without bound as a turn nears 180 degrees.
    return p.points[i] + r * (offset / std::cos(rad(turn / 2)));
}

}  // namespace

V3 direction(float heading) {
    return {std::sin(rad(heading)), 0, std::cos(rad(heading))};
}
// The same as direction(heading + 90), so heading 0 has +x on its right.
V3 rightOf(float heading) {
    return {std::cos(rad(heading)), 0, -std::sin(rad(heading))};
}

float Path::length() const {
    float sum = 0;
    for (size_t i = 1; i < points.size(); ++i) sum += (points[i] - points[i - 1]).length();
    return sum;
}

// Turns only change the heading; a point and its heading are added on each F, so "l l F6" is one
// right-angle turn. From the origin at heading 0, "F14 R F20" gives the points (0, 0), (0, 14) and
// (20, 14) in x and z, with headings 0 and 90.
Path trace(std::string_view plan, V3 start, float heading) {
    Path p;
    p.points.push_back(start);
    size_t i = 0;
    while (i < plan.size()) {
        const char c = plan[i++];
        if (c == ' ') continue;
        if (c == 'L' || c == 'R' || c == 'l' || c == 'r') {
            const float turn = (c == 'L' || c == 'R') ? 90.f : 45.f;
            heading += (c == 'R' || c == 'r') ? turn : -turn;
            continue;
        }
        if (c != 'F') throw std::invalid_argument("bad plan step '" + std::string(1, c) + "'");
        size_t used = 0;
        // std::stof reports how many characters it read, which moves i past the number. It throws
        // std::invalid_argument itself when no number follows the F.
        const float d = std::stof(std::string(plan.substr(i)), &used);
        i += used;
        p.points.push_back(p.points.back() + direction(heading) * d);
        p.headings.push_back(heading);
    }
    // An empty plan or one of turns alone has no heading, and endHeading and mitre need at least
    // one.
    if (p.headings.empty()) throw std::invalid_argument("plan without a step forward");
    return p;
}

// Whether the route turns less than a right angle either way anywhere from straight i to
// straight j: such straights (an S-bend, a chicane) cannot fold back onto each other however
// close they come.
bool gentleBetween(const Path& path, size_t i, size_t j) {
    float turned = 0;
    for (size_t k = i + 1; k <= j; ++k) {
        turned += turnBetween(path.headings[k - 1], path.headings[k]);
        if (std::abs(turned) >= 91) return false;
    }
    return true;
}

// j starts two past i because neighbouring straights share a point and are at distance 0. In "F30
// R F8 R F30" the outer straights turn 180 degrees and lie 8 apart, so a clearance of 10 reports
// an overlap.
bool selfOverlaps(const Path& path, float clearance) {
    for (size_t i = 0; i + 1 < path.points.size(); ++i)
        for (size_t j = i + 2; j + 1 < path.points.size(); ++j)
            if (!gentleBetween(path, i, j) &&
                segmentSegment(path.points[i], path.points[i + 1], path.points[j],
                               path.points[j + 1]) < clearance)
                return true;
    return false;
}

// One counter serves all kinds of object, so ids stay distinct within a builder, and an added call
// shifts the numbers of those after it. Builders that share a prefix would repeat ids.
std::string Builder::nextId(std::string_view what) {
    return prefix_ + "_" + std::string(what) + std::to_string(counter_++);
}

// center is the middle of the box, not its foot. The contact darkening spreads by half the height,
// held between 0.25 and 0.7, so a wall 1 high gets 0.5; tilted boxes get none.
std::string Builder::box(std::string_view name, V3 center, V3 size, float heading,
                         std::string_view material, std::string_view tag, float pitch) {
    Obj o(nextId("b"), std::string(name));
    o.at(center).rot({pitch, heading, 0}).scale(size);
    if (!tag.empty()) o.tag(tag);
    shape(o, "box", material);
    // The collider is a unit cube, since the object's scale already carries the size.
    o.add(boxCollider({1, 1, 1}));
    // Upright boxes standing on the ground (walls, posts) darken it round their foot.
    if (pitch == 0 && size.y > 0.3f && std::abs(center.y - size.y / 2) < 0.05f)
        scenegen::groundContact(o, std::clamp(size.y * 0.5f, 0.25f, 0.7f),
                                std::max(size.x, size.z) > 3 * std::min(size.x, size.z));
    // The id is copied before the object is moved into the group, as it cannot be relied on
    // afterwards.
    const std::string id = o.id();
    group_.child(std::move(o));
    return id;
}

Obj groundPatch(const std::string& id, V3 at, float heading, float width, float length,
                float spread) {
    Obj o(id, "Ground Contact");
    // Over the lanes and bay lines, under the goal markings.
    o.at(at + V3{0, 0.025f, 0})
        .rot({0, heading, 0})
        .scale({width + 2 * spread, 1, length + 2 * spread});
    o.add(component("MeshFilter", {{"primitive", "plane"}}));
    o.add(component("MeshRenderer", {{"materials", Json::array({assetRef("groundcontact")})},
                                     {"castShadows", false},
                                     {"receiveShadows", false}}));
    return o;
}

void Builder::groundPatch(V3 at, float heading, float width, float length, float spread) {
    // The qualifier is needed: inside the class the plain name finds this method, not the free
    // function.
    group_.child(scenegen::groundPatch(nextId("ao"), at, heading, width, length, spread));
}

void Builder::strips(const Path& path, float width, std::string_view material) {
    for (size_t i = 0; i + 1 < path.points.size(); ++i) {
        const V3 a = path.points[i], b = path.points[i + 1];
        // Each strip runs half a width past both of its points, so a straight of 18 in a lane 9.2
        // wide is 27.2 long.
        const float len = (b - a).length() + width;  // overlapping ends fill the corners
        Obj o(nextId("strip"), "Lane");
        o.at((a + b) * 0.5f + V3{0, 0.01f, 0}).rot({0, path.headings[i], 0}).scale({width, 1, len});
        shape(o, "plane", material);
        group_.child(std::move(o));
    }
}

void Builder::walls(const Path& path, float width, float height, std::string_view material,
                    std::string_view tag) {
    constexpr float thick = 0.4f;
    for (float side : {-1.f, 1.f}) {
        // Offsets the wall's centre line by half its thickness, which leaves its inner face
        // exactly at the lane's edge.
        const float off = side * (width / 2 + thick / 2);
        for (size_t i = 0; i + 1 < path.points.size(); ++i) {
            const V3 a = mitre(path, i, off), b = mitre(path, i + 1, off);
            // The extra thickness carries each wall 0.2 past its mitred ends, so neighbouring
            // walls overlap at a corner and leave no gap.
            const float len = (b - a).length() + thick;
            box("Wall", (a + b) * 0.5f + V3{0, height / 2, 0}, {thick, height, len},
                path.headings[i], material, tag);
        }
    }
    // Moved on by half the thickness so the inner face stands at the path's last point; the added
    // width covers the ends of both side walls. The start stays open.
    const V3 end = path.end() + direction(path.endHeading()) * (thick / 2);
    box("End Wall", end + V3{0, height / 2, 0}, {width + 2 * thick, height, thick},
        path.endHeading(), material, tag);
}

// A side is built when only * side is not negative: 0 keeps both, while +1 makes the left side's
// product -1 and its loop never starts. No collider is added here.
void Builder::kerbs(const Path& path, float width, float only) {
    for (float side : {-1.f, 1.f})
        for (size_t i = 0; only * side >= 0 && i + 1 < path.points.size(); ++i) {
            const V3 a = mitre(path, i, side * width / 2), b = mitre(path, i + 1, side * width / 2);
            Obj o(nextId("kerb"), "Kerb");
            o.at((a + b) * 0.5f + V3{0, 0.06f, 0})
                .rot({0, path.headings[i], 0})
                .scale({0.3f, 0.12f, (b - a).length()});
            shape(o, "box", "kerb");
            group_.child(std::move(o));
        }
}

void Builder::cone(V3 at) {
    Obj o(nextId("cone"), "Cone");
    o.at(at + V3{0, 0.4f, 0}).scale({0.45f, 0.8f, 0.45f}).tag("Hurdles");
    shape(o, "cylinder", "cone");
    scenegen::groundContact(o, 0.35f);
    o.add(component("CylinderCollider", {{"radius", 0.5}, {"height", 1}}));
    group_.child(std::move(o));
}

// The parent keeps a scale of 1, so the collider and the two children are in plain metres and do
// not stretch one another. The body's underside is 0.25 off the ground, hence the separate patch.
void Builder::parkedCar(V3 at, float heading, std::string_view paint) {
    Obj o(nextId("parked"), "Parked Car");
    o.at(at).rot({0, heading, 0}).tag("Hurdles");
    o.add(boxCollider({1.8f, 1.3f, 4.2f}, {0, 0.75f, 0}));
    Obj body(nextId("pbody"), "Body");
    body.at({0, 0.6f, 0}).scale({1.8f, 0.7f, 4.2f});
    shape(body, "box", paint);
    Obj cabin(nextId("pcabin"), "Cabin");
    cabin.at({0, 1.2f, -0.3f}).scale({1.6f, 0.55f, 2.1f});
    shape(cabin, "box", "glass");
    o.child(std::move(body)).child(std::move(cabin));
    group_.child(std::move(o));
    groundPatch(at, heading, 1.8f, 4.2f, 0.4f);
}

// Draws both sides and the end that lies ahead along heading; the end behind stays open as the way
// in. The lines lie at 0.02, between the strips at 0.01 and the ground patches at 0.025.
void Builder::bayLines(V3 center, float heading, float width, float length) {
    const V3 r = rightOf(heading), f = direction(heading);
    for (float side : {-1.f, 1.f}) {
        Obj o(nextId("line"), "Bay Line");
        o.at(center + r * (side * width / 2) + V3{0, 0.02f, 0})
            .rot({0, heading, 0})
            .scale({0.12f, 1, length});
        shape(o, "plane", "line");
        group_.child(std::move(o));
    }
    Obj back(nextId("line"), "Bay Line");
    back.at(center + f * (length / 2) + V3{0, 0.02f, 0})
        .rot({0, heading, 0})
        .scale({width, 1, 0.12f});
    shape(back, "plane", "line");
    group_.child(std::move(back));
}

void Builder::barrierPole(V3 center, float heading, float width) {
    Obj o(nextId("barrier"), "Barrier");
    o.at(center + V3{0, 0.9f, 0}).rot({0, heading, 0}).tag("barrier");
    // The trigger is 0.6 high and deep around an arm of 0.15. It sits on the unscaled parent with
    // the animator, and the arm is a child so that it follows the parent's motion.
    o.add(boxCollider({width, 0.6f, 0.6f}, {}, true));
    // The arm swings up and down for ever (the scene's "barrierSwing" controller); a hit stops
    // it for a while.
    o.add(component("Animator", {{"controller", assetRef("barrierSwing")}}));
    Obj arm(nextId("arm"), "Arm");
    arm.scale({width, 0.15f, 0.15f});
    shape(arm, "box", "barrier");
    o.child(std::move(arm));
    group_.child(std::move(o));
}

// center is the ground point under the plateau's middle. The slope must lie above 0 and below 90
// degrees. A height of 1 at 8 degrees needs a run of 7.12 and a slab of 7.19, so the hill covers 4
// + 2 * 7.12 = 18.2 along the path.
void Builder::hill(V3 center, float heading, float width, float height, float slopeDegrees,
                   std::string_view material, float thick) {
    const float run = height / std::tan(rad(slopeDegrees));
    const float slope = std::sqrt(run * run + height * height);
    const float top = 4;
    const V3 f = direction(heading);
    // Each ramp is a tilted slab whose upper face runs from the ground to the plateau.
    const V3 down = {0, -thick / 2 * std::cos(rad(slopeDegrees)), 0};
    box("Ramp Up", center - f * (top / 2 + run / 2) + V3{0, height / 2, 0} + down,
        {width, thick, slope}, heading, material, "", -slopeDegrees);
    box("Plateau", center + V3{0, height - thick / 2, 0}, {width, thick, top}, heading, material);
    box("Ramp Down", center + f * (top / 2 + run / 2) + V3{0, height / 2, 0} + down,
        {width, thick, slope}, heading, material, "", slopeDegrees);
}

void Builder::rock(V3 at, float size) {
    Obj o(nextId("rock"), "Rock");
    // The centre is at 0.3 of the size but half the height is 0.35, so the rock is sunk a little:
    // one of size 2 reaches 0.1 below the ground.
    o.at(at + V3{0, size * 0.3f, 0}).scale({size, size * 0.7f, size});
    shape(o, "sphere", "rock");
    o.add(component("SphereCollider", {{"radius", 0.5}}));
    group_.child(std::move(o));
}

void Builder::tree(V3 at, float height) {
    Obj o(nextId("tree"), "Tree");
    o.at(at);
    // Only a thin column of the full height is solid; the crown has no collider. For a height of 4
    // the trunk ends at 2.4 and the crown starts at 1.9, so they overlap.
    o.add(component("CylinderCollider",
                    {{"radius", 0.3}, {"height", height}, {"center", vec({0, height / 2, 0})}}));
    Obj trunk(nextId("trunk"), "Trunk");
    trunk.at({0, height * 0.3f, 0}).scale({0.5f, height * 0.6f, 0.5f});
    shape(trunk, "cylinder", "wood");
    scenegen::groundContact(trunk, 0.4f);
    Obj crown(nextId("crown"), "Crown");
    crown.at({0, height * 0.75f, 0}).scale({height * 0.5f, height * 0.55f, height * 0.5f});
    shape(crown, "sphere", "leaves");
    o.child(std::move(trunk)).child(std::move(crown));
    group_.child(std::move(o));
}

void Builder::water(V3 center, V3 size, float heading, Json reacts) {
    Obj o(nextId("water"), "Water");
    o.at(center).rot({0, heading, 0});
    // Solid up to a car's body: driving into it is touching the water.
    o.add(boxCollider({size.x, 1.6f, size.z}, {0, 0.8f, 0}));
    if (!reacts.is_null()) o.add(std::move(reacts));
    Obj surface(nextId("surface"), "Surface");
    surface.at({0, 0.03f, 0}).scale({size.x, 1, size.z});
    shape(surface, "plane", "water");
    o.child(std::move(surface));
    group_.child(std::move(o));
}

std::string Builder::zone(std::string_view name, V3 center, V3 size, float heading,
                          std::string_view material, std::string_view tag, Json reacts) {
    Obj o(nextId("zone"), std::string(name));
    o.at(center).rot({0, heading, 0});
    if (!tag.empty()) o.tag(tag);
    // Raised by half its height so that the trigger stands on center instead of reaching below it.
    // The marking uses only the x and z of size.
    o.add(boxCollider(size, {0, size.y / 2, 0}, true));
    if (!reacts.is_null()) o.add(std::move(reacts));
    Obj mark(nextId("mark"), "Marking");
    mark.at({0, 0.03f, 0}).scale({size.x, 1, size.z});
    shape(mark, "plane", material);
    o.child(std::move(mark));
    const std::string id = o.id();
    group_.child(std::move(o));
    return id;
}

// tag also goes into the id, and every tag other than "coin" gives a health pickup.
void Builder::pickup(V3 at, std::string_view tag) {
    Obj o(nextId(tag), tag == "coin" ? "Coin" : "Health");
    o.at(at + V3{0, 0.9f, 0}).scale({0.7f, 0.7f, 0.15f}).tag(tag);
    shape(o, "cylinder", tag == "coin" ? "gold" : "health");
    o.add(component("SphereCollider", {{"radius", 1.2}, {"isTrigger", true}}));
    group_.child(std::move(o));
}

void Builder::truck(V3 spot, float heading) {
    // The loading spot is at the top of the ramp, where the deck begins.
    constexpr float deck = 1.1f, rampLen = 5.f, width = 3.6f, length = 16.f;
    const V3 f = direction(heading);
    // A deck of 1.1 over a run of 5 gives a ramp of 12.4 degrees and a slab 5.12 long.
    const float slope = deg(std::atan2(deck, rampLen));
    const float slab = std::sqrt(rampLen * rampLen + deck * deck);
    box("Truck Ramp", spot - f * (1 + rampLen / 2) + V3{0, deck / 2 - 0.15f, 0},
        {width - 0.2f, 0.3f, slab}, heading, "truck", "", -slope);
    // Measured along heading from the spot, the deck runs from -1 to 15, the cab from 15 to 18.2
    // and the rails from 3 to 15. These offsets depend on one another, so a new length must be
    // carried through to the ground patch below.
    box("Truck Deck", spot + f * (length / 2 - 1) + V3{0, deck - 0.15f, 0}, {width, 0.3f, length},
        heading, "truck");
    box("Truck Cab", spot + f * (length + 0.6f) + V3{0, 1.8f, 0}, {2.8f, 2.8f, 3.2f}, heading,
        "cab");
    for (float side : {-1.f, 1.f})
        box("Truck Rail",
            spot + f * (length / 2 + 1) + rightOf(heading) * (side * (width / 2 - 0.05f)) +
                V3{0, deck + 0.3f, 0},
            {0.1f, 0.5f, length - 4}, heading, "chrome");
    // From the ramp's top to the cab's front, darker the lower the deck sits.
    groundPatch(spot + f * 8.6f, heading, width, 19.2f, 0.6f);
}

void Builder::route(const std::vector<std::vector<V3>>& legs, int reverseFrom) {
    Obj r(nextId("route"), "Route");
    for (size_t l = 0; l < legs.size(); ++l) {
        Obj leg(nextId("leg"), "Leg " + std::to_string(l));
        for (size_t i = 0; i < legs[l].size(); ++i) {
            // The index starts again in each leg, so reverseFrom applies to every leg alike, and a
            // negative value turns it off. With 3, five markers are named P0, P1, P2, R3 and R4.
            const bool backwards = reverseFrom >= 0 && i >= static_cast<size_t>(reverseFrom);
            Obj p(nextId("wp"), (backwards ? "R" : "P") + std::to_string(i));
            p.at(legs[l][i]);
            leg.child(std::move(p));
        }
        r.child(std::move(leg));
    }
    group_.child(std::move(r));
}

}  // namespace scenegen
