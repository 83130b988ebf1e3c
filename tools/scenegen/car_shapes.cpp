/*
 * Builds car body meshes from a table of measurements, one row per style. The shell, glass and
 * roof builders each pick positions along the car with spread, turn them into cross-sections, and
 * hand those to loft, which stitches them into one indexed triangle mesh as JSON. carShapeAssets
 * runs this for each row and files the results under the row's name. bodyEnds reads the same rows,
 * so changing a profile moves the mesh and the lamp heights together. z grows from tail to nose
 * throughout.
 */
#include "car_shapes.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace scenegen {

namespace {

constexpr float kPi = 3.14159265f;

// A station of a loft: its place along the car, the bottom and top of its cross-section and
// the half widths there.
struct Station {
    float z, bottom, top, halfWidthBottom, halfWidthTop;
};

// Shell top by z, rear to front: boot lid, waist, bonnet and nose.
struct ProfilePoint {
    float z, top;
};

struct Shape {
    BodyStyle style;
    const char* name;
    float sill, halfWidth;
    // Points must rise in z: shellTop takes the first span whose far end reaches z, and the first
    // and last points serve as tail and nose.
    std::array<ProfilePoint, 6> shell;
    // Greenhouse: rear base, roof rear, roof front, windscreen base (z) and the roof height.
    float glassRear, roofRear, roofFront, glassFront, roof;
    float tumblehome;  // the greenhouse's top half width as a share of its bottom's
    float squareness;  // superellipse exponent of the cross-sections: 2 round, higher boxier
};

// In each row the four greenhouse z values must rise strictly as well, because glass divides by
// the gap at the rear and by the gap at the windscreen.
constexpr Shape shapes[] = {
    {BodyStyle::hatchback,
     "hatchback",
     0.46f,
     0.9f,
     {{{-1.95f, 1.0f},
       {-1.85f, 1.1f},
       {-0.5f, 1.12f},
       {0.9f, 1.08f},
       {1.75f, 0.95f},
       {1.95f, 0.76f}}},
     -1.86f,
     -1.55f,
     0.1f,
     0.92f,
     1.6f,
     0.8f,
     4},
    {BodyStyle::saloon,
     "saloon",
     0.45f,
     0.9f,
     {{{-2.1f, 0.9f},
       {-1.95f, 1.07f},
       {-1.2f, 1.1f},
       {0.9f, 1.06f},
       {1.85f, 0.92f},
       {2.08f, 0.72f}}},
     -1.5f,
     -0.85f,
     0.2f,
     0.98f,
     1.55f,
     0.8f,
     4},
    {BodyStyle::jeep,
     "jeep",
     0.6f,
     0.95f,
     {{{-1.98f, 1.2f}, {-1.9f, 1.3f}, {-0.5f, 1.32f}, {1.0f, 1.3f}, {1.85f, 1.22f}, {2.0f, 1.05f}}},
     -1.9f,
     -1.86f,
     0.6f,
     1.05f,
     2.02f,
     0.9f,
     7},
    {BodyStyle::sports,
     "sports",
     0.42f,
     0.92f,
     {{{-2.05f, 0.86f},
       {-1.9f, 0.98f},
       {-1.0f, 0.99f},
       {0.7f, 0.9f},
       {1.8f, 0.74f},
       {2.05f, 0.6f}}},
     -1.75f,
     -0.65f,
     -0.1f,
     0.78f,
     1.28f,
     0.66f,
     3.2f},
};

const Shape& shapeOf(BodyStyle s) {
    for (const Shape& sh : shapes)
        if (sh.style == s) return sh;
    // A style without a row falls back to the first one, the hatchback, so callers get a valid
    // reference to the table whatever they pass.
    return shapes[0];
}

float lerp(float a, float b, float t) {
    return a + (b - a) * t;
}

// Straight-line interpolation between profile points, held at the end heights beyond them. For the
// hatchback, z = -1.9 lies halfway between 1.0 and 1.1 and gives 1.05.
float shellTop(const Shape& s, float z) {
    if (z <= s.shell.front().z) return s.shell.front().top;
    for (size_t i = 0; i + 1 < s.shell.size(); ++i)
        if (z <= s.shell[i + 1].z)
            return lerp(s.shell[i].top, s.shell[i + 1].top,
                        (z - s.shell[i].z) / (s.shell[i + 1].z - s.shell[i].z));
    return s.shell.back().top;
}

// std::pow gives NaN for a negative base with a fractional exponent, so the power is taken of the
// magnitude and the sign put back afterwards.
float signedPow(float v, float e) {
    return std::copysign(std::pow(std::abs(v), e), v);
}

// A closed loft through the stations: rings share their vertices along the car (smooth) and
// each end is capped with its own copy of the ring (a sharp edge). Triangles face outwards.
Json loft(const std::vector<Station>& stations, float squareness, int ringPoints) {
    std::vector<V3> p;
    std::vector<int> tris;
    auto addTri = [&](int a, int b, int c, V3 inside) {
        const V3 ab = p[b] - p[a], ac = p[c] - p[a];
        const V3 n{ab.y * ac.z - ab.z * ac.y, ab.z * ac.x - ab.x * ac.z, ab.x * ac.y - ab.y * ac.x};
        // The direction from a point within the body to the triangle's middle tells which side is
        // outside, so callers may pass corners in either order.
        const V3 out = (p[a] + p[b] + p[c]) * (1.f / 3) - inside;
        // Outward faces wind so that cross(b - a, c - a) points inwards.
        if (n.x * out.x + n.y * out.y + n.z * out.z > 0) std::swap(b, c);
        tris.insert(tris.end(), {a, b, c});
    };
    auto ring = [&](const Station& st) {
        const int first = static_cast<int>(p.size());
        for (int k = 0; k < ringPoints; ++k) {
            const float th = 2 * kPi * static_cast<float>(k) / static_cast<float>(ringPoints);
            // The exponent 2 / squareness pushes points towards the corners. At 45 degrees a
            // squareness of 2 leaves 0.71 of the half width, while 4 gives the square root of
            // that, 0.84.
            const float sy = signedPow(std::sin(th), 2 / squareness);
            const float sx = signedPow(std::cos(th), 2 / squareness);
            // sy runs from -1 to 1, so t is 0 at the bottom and 1 at the top; the half width
            // follows the height and the sides lean evenly.
            const float t = (sy + 1) / 2;
            p.push_back({sx * lerp(st.halfWidthBottom, st.halfWidthTop, t),
                         lerp(st.bottom, st.top, t), st.z});
        }
        return first;
    };
    auto centre = [](const Station& st) { return V3{0, (st.bottom + st.top) / 2, st.z}; };
    std::vector<int> rings;
    for (const Station& st : stations) rings.push_back(ring(st));
    for (size_t i = 0; i + 1 < stations.size(); ++i) {
        const V3 inside = centre(stations[i]) * 0.5f + centre(stations[i + 1]) * 0.5f;
        for (int k = 0; k < ringPoints; ++k) {
            // The modulo joins the last ring point back to the first, closing the tube without a
            // duplicate seam vertex.
            const int a = rings[i] + k, b = rings[i] + (k + 1) % ringPoints;
            const int c = rings[i + 1] + k, d = rings[i + 1] + (k + 1) % ringPoints;
            addTri(a, b, d, inside);
            addTri(a, d, c, inside);
        }
    }
    for (size_t end : {size_t{0}, stations.size() - 1}) {
        const int cap = ring(stations[end]);
        const int mid = static_cast<int>(p.size());
        p.push_back(centre(stations[end]));
        // The cap's own centre lies in the cap's plane and could not tell outside from inside, so
        // the neighbouring station's centre is the inner reference.
        const size_t next = end == 0 ? 1 : end - 1;
        for (int k = 0; k < ringPoints; ++k)
            addTri(mid, cap + k, cap + (k + 1) % ringPoints, centre(stations[next]));
    }
    Json positions = Json::array(), indices = Json::array();
    for (const V3& q : p) positions.push_back(vec(q));
    for (int i : tris) indices.push_back(i);
    return {{"type", "Mesh"}, {"closed", true}, {"positions", positions}, {"indices", indices}};
}

// Splits each span into perSpan equal steps and adds the last stop once. Every stop is itself a
// station, so bends in a profile are kept: six stops at 3 per span give 16 values.
std::vector<float> spread(std::initializer_list<float> stops, int perSpan) {
    std::vector<float> zs;
    const std::vector<float> s(stops);
    for (size_t i = 0; i + 1 < s.size(); ++i)
        for (int k = 0; k < perSpan; ++k)
            zs.push_back(lerp(s[i], s[i + 1], static_cast<float>(k) / static_cast<float>(perSpan)));
    zs.push_back(s.back());
    return zs;
}

Json shell(const Shape& s) {
    std::vector<Station> st;
    const float rear = s.shell.front().z, front = s.shell.back().z;
    for (float z :
         spread({rear, s.shell[1].z, s.shell[2].z, s.shell[3].z, s.shell[4].z, front}, 3)) {
        // The ends draw in a little, so nose and tail are round.
        const float end = std::min(z - rear, front - z);
        // Full width from 0.25 inside each end, shrinking evenly to 0.92 of it at the very tip.
        const float pinch = 1 - 0.08f * std::clamp(1 - end / 0.25f, 0.f, 1.f);
        const float w = s.halfWidth * pinch;
        // The underside rises as the width shrinks, by 0.04 at the tips: the hatchback's sill goes
        // from 0.46 to 0.50 there.
        st.push_back(
            {z, s.sill + 0.04f * (1 - pinch) / 0.08f, shellTop(s, z), w * 0.97f, w * 0.94f});
    }
    return loft(st, s.squareness, 28);
}

// The greenhouse meets the shell just under its top and rises to the roof.
Json glass(const Shape& s) {
    std::vector<Station> st;
    for (float z : spread({s.glassRear, s.roofRear, s.roofFront, s.glassFront}, 3)) {
        // The top is flat between the roof stops and slopes down to the shell outside them. A
        // third of the way up the saloon's rear glass, the shell is at 1.10 and the glass top at
        // 1.25.
        float roofAt = s.roof;
        if (z < s.roofRear)
            roofAt = lerp(shellTop(s, z), s.roof, (z - s.glassRear) / (s.roofRear - s.glassRear));
        if (z > s.roofFront)
            roofAt = lerp(s.roof, shellTop(s, z), (z - s.roofFront) / (s.glassFront - s.roofFront));
        const float base = shellTop(s, z) - 0.04f;
        const float w = s.halfWidth * 0.9f;
        // The lower limit keeps each section's top above its base, so the loft has no flat or
        // inverted ring.
        st.push_back({z, base, std::max(roofAt, base + 0.01f), w, w * s.tumblehome});
    }
    return loft(st, s.squareness + 2, 20);
}

Json roof(const Shape& s) {
    std::vector<Station> st;
    // Repeats the glass's top half width (the same 0.9 and tumblehome) plus a 0.02 lip, so the two
    // must change together. The hatchback gives 0.648 + 0.02 = 0.668.
    const float w = s.halfWidth * 0.9f * s.tumblehome + 0.02f;
    for (float z : spread({s.roofRear - 0.06f, s.roofFront + 0.06f}, 4))
        st.push_back({z, s.roof - 0.05f, s.roof + 0.035f, w, w * 0.96f});
    return loft(st, 6, 20);
}

}  // namespace

const char* styleName(BodyStyle s) {
    return shapeOf(s).name;
}

BodyEnds bodyEnds(BodyStyle s) {
    const Shape& sh = shapeOf(s);
    const float front = sh.shell.back().z, rear = sh.shell.front().z;
    // Lamps sit a little above the middle between sill and shell top, measured 0.1 in from each
    // end. The hatchback's front top there is 0.855, giving (0.855 + 0.46) / 2 + 0.08 = 0.74.
    return {front, rear, (shellTop(sh, front - 0.1f) + sh.sill) / 2 + 0.08f,
            (shellTop(sh, rear + 0.1f) + sh.sill) / 2 + 0.1f, sh.halfWidth};
}

BodyStyle styleFor(int n) {
    constexpr BodyStyle cycle[] = {BodyStyle::saloon, BodyStyle::sports, BodyStyle::hatchback,
                                   BodyStyle::jeep};
    // The second modulo brings negative numbers into range: -1 gives 3, the jeep.
    return cycle[static_cast<size_t>(((n % 4) + 4) % 4)];
}

void carShapeAssets(Json& assets) {
    for (const Shape& s : shapes) {
        const std::string base = std::string("car_") + s.name;
        assets[base + "_shell"] = shell(s);
        assets[base + "_glass"] = glass(s);
        assets[base + "_roof"] = roof(s);
    }
}

}  // namespace scenegen
