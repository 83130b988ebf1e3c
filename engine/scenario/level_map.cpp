/*
 * Draws top-down pictures of levels the driver bot has played and writes them to a PNG.
 * runLevelMap plays each level through runAutoplay, captures shapes and route markers in the first
 * frame's callback, and adds the driven track and outcome from the results afterwards.
 * drawLevelMap paints one such plan on a Canvas, and contactSheet joins the tiles when all levels
 * are asked for. On the ground plane a Vec2 holds world x in x and world z in y. Plans and results
 * are paired by index, so both lists must grow in step.
 */
#include "engine/scenario/level_map.hpp"

#include <fmt/format.h>
#include <stb_image_write.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <ostream>

#include "engine/core/gameobject.hpp"
#include "engine/core/world.hpp"
#include "engine/media/mesh.hpp"
#include "engine/media/renderer.hpp"
#include "engine/physics/collider.hpp"
#include "engine/scenario/autoplay.hpp"
#include "engine/scenario/autoplay_rules.hpp"

namespace hp {

namespace {

constexpr float kPi = 3.14159265f;
// Room around the route, metres: enough to show the walls and what stands beside the lane.
constexpr float kMargin = 12;

// The corners a primitive of unit size shows from above (a round one as a ring of points).
std::vector<Vec3> primitiveCorners(PrimitiveType type) {
    std::vector<Vec3> c;
    if (type == PrimitiveType::cylinder || type == PrimitiveType::sphere ||
        type == PrimitiveType::capsule) {
        // Cylinders and capsules reach 1 above and below their centre, a sphere only 0.5; the
        // radius is 0.5 for all three.
        const float half = type == PrimitiveType::sphere ? 0.5f : 1.f;
        for (int i = 0; i < 12; ++i) {
            const float a = 2 * kPi * static_cast<float>(i) / 12;
            for (float y : {-half, half}) c.push_back({0.5f * std::cos(a), y, 0.5f * std::sin(a)});
        }
        return c;
    }
    // Flat shapes have no thickness, so each corner is pushed twice and the hull later drops the
    // copy. A quad stands in its local xy plane, while a plane lies in xz. Any other type, custom
    // included, gets the eight corners of a box.
    const bool flat = type == PrimitiveType::plane || type == PrimitiveType::quad;
    for (float x : {-0.5f, 0.5f})
        for (float z : {-0.5f, 0.5f})
            for (float y : flat ? std::array{0.f, 0.f} : std::array{-0.5f, 0.5f})
                c.push_back(type == PrimitiveType::quad ? Vec3{x, z, 0} : Vec3{x, y, z});
    return c;
}

// Positive when o, a, b turn left, negative when they turn right, zero when they lie on one line:
// (0,0), (1,0), (0,1) gives 1.
float cross2(Vec2 o, Vec2 a, Vec2 b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Monotone-chain hull of points on the ground.
std::vector<Vec2> convexHull(std::vector<Vec2> p) {
    std::sort(p.begin(), p.end(),
              [](Vec2 a, Vec2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    if (p.size() < 3) return p;
    // Both chains together never need more than twice the points, so the writes below stay within
    // the buffer.
    std::vector<Vec2> h(2 * p.size());
    size_t k = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        while (k >= 2 && cross2(h[k - 2], h[k - 1], p[i]) <= 0) --k;
        h[k++] = p[i];
    }
    // Builds the way back from the last point. Since t is one past the end of the first chain, the
    // popping cannot eat into that chain.
    for (size_t i = p.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && cross2(h[k - 2], h[k - 1], p[i - 1]) <= 0) --k;
        h[k++] = p[i - 1];
    }
    // The second chain ends on the starting point again, so the last entry is dropped. Points on
    // one line come out as two, which addShape rejects.
    h.resize(k - 1);
    return h;
}

// Projects the local points to the ground as one convex outline and keeps the greatest world
// height in `top`, which later decides drawing order and brightness.
void addShape(std::vector<MapShape>& out, const Transform& t, const std::vector<Vec3>& local,
              Color color, bool solid) {
    MapShape s;
    s.color = color;
    s.solid = solid;
    s.top = -1e9f;
    std::vector<Vec2> ground;
    for (const Vec3& p : local) {
        const Vec3 w = t.transformPoint(p);
        ground.push_back({w.x, w.z});
        s.top = std::max(s.top, w.y);
    }
    s.outline = convexHull(std::move(ground));
    // Anything seen edge-on, such as an upright quad or a vertical triangle, has no area from
    // above and is left out.
    if (s.outline.size() >= 3) out.push_back(std::move(s));
}

// A custom mesh (terrain, ribbons) lies down triangle by triangle.
void addMesh(std::vector<MapShape>& out, const Transform& t, const Mesh& mesh, Color color) {
    const auto& p = mesh.positions();
    const auto& idx = mesh.indices();
    // Each triangle becomes a shape with its own `top`, so sloping terrain is sorted and lit piece
    // by piece. Leftover indices that do not fill a triple are ignored.
    for (size_t i = 0; i + 2 < idx.size(); i += 3) {
        std::vector<Vec3> tri;
        for (size_t k = 0; k < 3; ++k) {
            const auto at = static_cast<size_t>(idx[i + k]);
            if (at < p.size()) tri.push_back(p[at]);
        }
        // A triangle with an index outside the positions is skipped whole. Passing solid as false
        // keeps drawLevelMap from outlining every triangle.
        if (tri.size() == 3) addShape(out, t, tri, color, false);
    }
}

// Triggers and disabled colliders do not count, since nothing is stopped by them.
bool hasSolidCollider(const GameObject& o) {
    for (const auto& c : o.components())
        if (const auto* col = dynamic_cast<const Collider*>(c.get()))
            if (col->isActiveAndEnabled() && !col->isTrigger()) return true;
    return false;
}

}  // namespace

// Collects a shape for each active renderer, lowest first, so that painting them in order lets
// higher things cover lower ones.
std::vector<MapShape> mapShapes(World& world) {
    std::vector<MapShape> shapes;
    world.forEachObjectHolding<MeshRenderer>([&](GameObject& o) {
        const auto* r = o.getComponent<MeshRenderer>();
        if (!r || !r->isActiveAndEnabled()) return;
        const Material* m = r->material();
        const Color color = m ? m->color : Color{0.8f, 0.8f, 0.8f, 1};
        // A renderer's collider may sit on its parent (props built of several parts).
        const bool solid = hasSolidCollider(o) || (o.parent() && hasSolidCollider(*o.parent()));
        const auto* f = o.getComponent<MeshFilter>();
        // Without a filter the object is drawn as a box, and so is a custom shape that has no
        // mesh.
        const PrimitiveType type = f ? f->shape() : PrimitiveType::box;
        if (const Mesh* mesh = f ? f->sharedMesh() : nullptr; mesh && type == PrimitiveType::custom)
            addMesh(shapes, o.transform(), *mesh, color);
        else
            addShape(shapes, o.transform(), primitiveCorners(type), color, solid);
    });
    // The stable sort keeps shapes of equal height in the order they were visited, so coplanar
    // ones do not swap.
    std::stable_sort(shapes.begin(), shapes.end(),
                     [](const MapShape& a, const MapShape& b) { return a.top < b.top; });
    return shapes;
}

namespace {

// Holds an opaque RGBA picture and the mapping from ground metres to its pixels. fill, line and
// outline take world points, but dot takes pixels, so its callers convert with toPixel first.
class Canvas {
  public:
    Canvas(Vec2 min, Vec2 max, float ppm, int maxSide) : min_(min) {
        const float side = std::max(max.x - min.x, max.y - min.y);
        // The scale is lowered when the longer side would exceed maxSide: 100 m by 50 m at 4
        // pixels a metre with a limit of 300 is drawn at 3, giving 300 by 150.
        ppm_ = std::min(ppm, static_cast<float>(maxSide) / std::max(side, 1.f));
        pic_.width = std::max(1, static_cast<int>(std::ceil((max.x - min.x) * ppm_)));
        pic_.height = std::max(1, static_cast<int>(std::ceil((max.y - min.y) * ppm_)));
        pic_.rgba.assign(static_cast<size_t>(pic_.width) * pic_.height * 4, 0);
        // Alpha is set once here; blend changes only the three colour bytes, so the picture stays
        // opaque.
        for (size_t i = 3; i < pic_.rgba.size(); i += 4) pic_.rgba[i] = 255;
    }

    // World x to the right, world z up the picture.
    Vec2 toPixel(Vec2 w) const {
        return {(w.x - min_.x) * ppm_, static_cast<float>(pic_.height) - (w.y - min_.y) * ppm_};
    }

    void blend(int x, int y, Color c) {
        // Clips every write, which lets the drawing methods run past the edges of the picture.
        if (x < 0 || y < 0 || x >= pic_.width || y >= pic_.height) return;
        uint8_t* p = &pic_.rgba[(static_cast<size_t>(y) * pic_.width + x) * 4];
        const float a = std::clamp(c.a, 0.f, 1.f);
        const float rgb[3] = {c.r, c.g, c.b};
        for (int k = 0; k < 3; ++k)
            p[k] = static_cast<uint8_t>(
                std::lround(p[k] * (1 - a) + std::clamp(rgb[k], 0.f, 1.f) * 255 * a));
    }

    // Scan-line fill of a convex outline given in world metres.
    void fill(const std::vector<Vec2>& outline, Color c) {
        std::vector<Vec2> px;
        for (Vec2 w : outline) px.push_back(toPixel(w));
        float top = 1e9f, bottom = -1e9f;
        for (Vec2 p : px) top = std::min(top, p.y), bottom = std::max(bottom, p.y);
        const int y0 = std::max(0, static_cast<int>(std::floor(top)));
        const int y1 = std::min(pic_.height - 1, static_cast<int>(std::ceil(bottom)));
        for (int y = y0; y <= y1; ++y) {
            // Each row is sampled at its middle. As the outline is convex, the leftmost and
            // rightmost crossings bound everything inside it.
            const float sy = static_cast<float>(y) + 0.5f;
            float lo = 1e9f, hi = -1e9f;
            for (size_t i = 0; i < px.size(); ++i) {
                const Vec2 a = px[i], b = px[(i + 1) % px.size()];
                // Skips edges that do not cross the row, including level ones, which would divide
                // by zero below.
                if ((a.y <= sy) == (b.y <= sy)) continue;
                const float x = a.x + (sy - a.y) / (b.y - a.y) * (b.x - a.x);
                lo = std::min(lo, x), hi = std::max(hi, x);
            }
            // Covers lo to hi with the end left out: 2.6 to 5.4 paints columns 3 and 4, and a
            // neighbour starting at 5.4 begins at 5. A row without crossings keeps lo above hi and
            // paints nothing.
            for (int x = static_cast<int>(std::lround(lo)); x < static_cast<int>(std::lround(hi));
                 ++x)
                blend(x, y, c);
        }
    }

    // `at` is in pixels. A radius of 0.5 paints just the centre pixel.
    void dot(Vec2 at, float radius, Color c) {
        const Vec2 p = at;
        const int r = static_cast<int>(std::ceil(radius));
        for (int dy = -r; dy <= r; ++dy)
            for (int dx = -r; dx <= r; ++dx)
                if (static_cast<float>(dx * dx + dy * dy) <= radius * radius)
                    blend(static_cast<int>(p.x) + dx, static_cast<int>(p.y) + dy, c);
    }

    // A line of dots between two world points.
    void line(Vec2 a, Vec2 b, float radius, Color c) {
        const Vec2 pa = toPixel(a), pb = toPixel(b);
        // Dots are about one radius apart, at least half a pixel, so they overlap and a
        // translucent colour builds up where they do. At least one step keeps the division valid
        // when both ends coincide.
        const int steps =
            std::max(1, static_cast<int>(glm::length(pb - pa) / std::max(radius, 0.5f)));
        for (int i = 0; i <= steps; ++i)
            dot(pa + (pb - pa) * (static_cast<float>(i) / static_cast<float>(steps)), radius, c);
    }

    void outline(const std::vector<Vec2>& o, Color c) {
        for (size_t i = 0; i < o.size(); ++i) line(o[i], o[(i + 1) % o.size()], 0.5f, c);
    }

    MapPicture take() { return std::move(pic_); }

  private:
    Vec2 min_;
    float ppm_ = 1;
    MapPicture pic_;
};

Color lit(Color c, float top) {
    // Higher things lighter: a ramp's deck reads apart from the lane under it.
    const float k = 1 + std::clamp(top, 0.f, 3.f) * 0.2f;
    return {c.r * k, c.g * k, c.b * k, c.a};
}

// Bounds the markers and the track, not the shapes, so distant scenery is cut off rather than
// shrinking the route.
void frame(const LevelPlan& plan, Vec2& min, Vec2& max) {
    min = {1e9f, 1e9f};
    max = {-1e9f, -1e9f};
    auto take = [&](const Vec3& p) {
        min = glm::min(min, Vec2{p.x, p.z});
        max = glm::max(max, Vec2{p.x, p.z});
    };
    for (const Vec3& p : plan.markers) take(p);
    for (const Vec3& p : plan.track) take(p);
    // With no points min is still above max; the view then becomes a 24 m square around the origin
    // once the margin is added.
    if (min.x > max.x) min = max = {0, 0};
    min -= Vec2{kMargin, kMargin};
    max += Vec2{kMargin, kMargin};
}

}  // namespace

// Paints back to front: shapes, markers, track, start, goal. Later layers cover earlier ones, so
// the order matters.
MapPicture drawLevelMap(const LevelPlan& plan, float pixelsPerMetre, int maxSide) {
    Vec2 min, max;
    frame(plan, min, max);
    Canvas c(min, max, pixelsPerMetre, maxSide);
    for (const MapShape& s : plan.shapes) {
        c.fill(s.outline, lit(s.color, s.top));
        // Only solid things higher than 0.2 m get a dark edge, which sets walls apart from flat
        // ground.
        if (s.solid && s.top > 0.2f) c.outline(s.outline, {0, 0, 0, 0.45f});
    }
    const Color route{1, 1, 1, 0.9f}, driven{0.9f, 0.1f, 0.6f, 1};
    for (const Vec3& m : plan.markers) c.dot(c.toPixel({m.x, m.z}), 2, route);
    for (size_t i = 1; i < plan.track.size(); ++i)
        c.line({plan.track[i - 1].x, plan.track[i - 1].z}, {plan.track[i].x, plan.track[i].z}, 1.2f,
               driven);
    if (!plan.track.empty())
        c.dot(c.toPixel({plan.track.front().x, plan.track.front().z}), 5, {0.1f, 0.5f, 1, 1});
    if (!plan.markers.empty()) {
        const Vec2 goal = c.toPixel({plan.markers.back().x, plan.markers.back().z});
        // The larger white dot leaves a ring two pixels wide around the goal, green when the level
        // was won and red otherwise.
        c.dot(goal, 6, {1, 1, 1, 1});
        c.dot(goal, 4, plan.won ? Color{0.1f, 0.8f, 0.2f, 1} : Color{0.9f, 0.1f, 0.1f, 1});
    }
    return c.take();
}

namespace {

// Digits 3 wide and 5 high, a bit per cell, top row first.
constexpr std::array<uint16_t, 10> kDigits = {0x7B6F, 0x2C97, 0x73E7, 0x73CF, 0x5BC9,
                                              0x79CF, 0x79EF, 0x7249, 0x7BEF, 0x7BCF};

// Writes the number in white on a black box whose corner is x0, y0. It must not be negative,
// because each character is used as an index into kDigits.
void label(MapPicture& sheet, int x0, int y0, int number, int scale) {
    const std::string text = std::to_string(number);
    auto put = [&](int x, int y, uint8_t v) {
        if (x < 0 || y < 0 || x >= sheet.width || y >= sheet.height) return;
        uint8_t* p = &sheet.rgba[(static_cast<size_t>(y) * sheet.width + x) * 4];
        p[0] = p[1] = p[2] = v;
    };
    // A digit takes four columns, three plus a gap, with one more column in front: two digits at
    // scale 3 make a box 27 by 21.
    const int w = static_cast<int>(text.size()) * 4 * scale + scale, h = 7 * scale;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) put(x0 + x, y0 + y, 0);
    for (size_t i = 0; i < text.size(); ++i) {
        const uint16_t bits = kDigits[static_cast<size_t>(text[i] - '0')];
        for (int row = 0; row < 5; ++row)
            for (int col = 0; col < 3; ++col)
                if (bits & (1 << (14 - row * 3 - col)))
                    for (int dy = 0; dy < scale; ++dy)
                        for (int dx = 0; dx < scale; ++dx)
                            put(x0 + scale + (static_cast<int>(i) * 4 + col) * scale + dx,
                                y0 + scale + row * scale + dy, 255);
    }
}

}  // namespace

// Lays the tiles out row by row in square cells, numbered from firstNumber. No tiles or no columns
// gives an empty picture, which writePng refuses.
MapPicture contactSheet(const std::vector<MapPicture>& tiles, int columns, int firstNumber) {
    MapPicture sheet;
    if (tiles.empty() || columns < 1) return sheet;
    int cell = 0;
    // The cell takes the largest side of any tile, so the unclipped row copies below stay inside
    // their cells.
    for (const MapPicture& t : tiles) cell = std::max({cell, t.width, t.height});
    constexpr int gap = 4;
    // Rounds up, so 25 tiles in 10 columns need 3 rows.
    const int rows = (static_cast<int>(tiles.size()) + columns - 1) / columns;
    const int cols = std::min(columns, static_cast<int>(tiles.size()));
    sheet.width = cols * (cell + gap) + gap;
    sheet.height = rows * (cell + gap) + gap;
    sheet.rgba.assign(static_cast<size_t>(sheet.width) * sheet.height * 4, 40);
    for (size_t i = 3; i < sheet.rgba.size(); i += 4) sheet.rgba[i] = 255;
    for (size_t n = 0; n < tiles.size(); ++n) {
        const MapPicture& t = tiles[n];
        // Cell corner plus half the spare room: tile 13 of 10 columns with 300-pixel cells starts
        // at x 916, and a 200-pixel width moves it 50 further.
        const int x0 = gap + static_cast<int>(n) % columns * (cell + gap) + (cell - t.width) / 2;
        const int y0 = gap + static_cast<int>(n) / columns * (cell + gap) + (cell - t.height) / 2;
        for (int y = 0; y < t.height; ++y)
            std::copy_n(&t.rgba[static_cast<size_t>(y) * t.width * 4], t.width * 4,
                        &sheet.rgba[(static_cast<size_t>(y0 + y) * sheet.width + x0) * 4]);
        // Drawn after the tile and at the cell's corner, so the number stays on top and lines up
        // whatever the tile's size.
        label(sheet, gap + static_cast<int>(n) % columns * (cell + gap),
              gap + static_cast<int>(n) / columns * (cell + gap), firstNumber + static_cast<int>(n),
              3);
    }
    return sheet;
}

// False for an empty picture as well as for a failed write.
bool writePng(const std::string& file, const MapPicture& p) {
    return p.width > 0 && p.height > 0 &&
           stbi_write_png(file.c_str(), p.width, p.height, 4, p.rgba.data(), p.width * 4) != 0;
}

namespace {

// The route's markers, every leg in order, read where the rules find them.
std::vector<Vec3> routeMarkers(World& world) {
    std::vector<Vec3> out;
    if (GameObject* route = firstActiveObject(world, "Route"))
        for (const auto& leg : route->children())
            for (const auto& m : leg->children()) out.push_back(m->transform().position());
    return out;
}

}  // namespace

// Returns 2 when the scene has no autoplay entry, 1 when the picture cannot be written and 0
// otherwise. A lost level does not change the result; it only shows in the text and the goal's
// colour.
int runLevelMap(World& world, const LevelMapOptions& o, std::ostream& out) {
    const AutoplayCatalog::Entry* e = AutoplayCatalog::global().find(o.scene);
    if (!e) {
        out << fmt::format("map: the driver cannot play {}\n", o.scene);
        return 2;
    }
    std::vector<LevelPlan> plans;
    AutoplayOptions a;
    a.scene = e->mode.scene;
    a.levelKey = e->mode.levelKey;
    a.levelCount = e->mode.levelCount;
    a.level = o.all ? -1 : o.level;
    a.recordTrack = true;
    a.quiet = true;
    // The level as it stands once set up, before the drive moves anything.
    bool fresh = true;
    // Called after each frame, but `fresh` lets only the first one of a level through; the loop
    // below sets it again before every run.
    a.afterFrame = [&](World& w, GameObject*) {
        if (!fresh) return;
        fresh = false;
        plans.push_back({mapShapes(w), routeMarkers(w), {}, false});
    };
    std::vector<AutoplayLevelResult> results;
    a.results = &results;
    // Copied after the callback and the results pointer are set, so every run appends to the same
    // two lists.
    AutoplayOptions one = a;
    const int first = o.all ? 0 : o.level, last = o.all ? a.levelCount - 1 : o.level;
    for (int level = first; level <= last; ++level) {
        fresh = true;
        one.level = level;
        runAutoplay(world, one, out);
        // A level that gave a result without reaching its first frame gets an empty plan, which
        // keeps later plans beside their own results.
        if (plans.size() < results.size()) plans.push_back({});
    }
    std::vector<MapPicture> tiles;
    for (size_t i = 0; i < plans.size() && i < results.size(); ++i) {
        plans[i].track = results[i].track;
        plans[i].won = results[i].outcome == "won";
        out << fmt::format("{} level {}: {}, {:.1f} s, {} hits\n", o.scene, results[i].level + 1,
                           results[i].outcome, results[i].gameSeconds, results[i].hits);
        // Sheet tiles are kept small, at most 300 pixels a side, while a single level may take
        // 1400.
        tiles.push_back(o.all ? drawLevelMap(plans[i], 4, 300) : drawLevelMap(plans[i], 12, 1400));
    }
    const MapPicture picture = o.all ? contactSheet(tiles, 10, first + 1)
                                     : (tiles.empty() ? MapPicture{} : std::move(tiles.front()));
    if (!writePng(o.file, picture)) {
        out << fmt::format("map: cannot write {}\n", o.file);
        return 1;
    }
    out << fmt::format("map: wrote {} ({}x{})\n", o.file, picture.width, picture.height);
    return 0;
}

}  // namespace hp
