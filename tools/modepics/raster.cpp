/*
 * Turns a tree of scene objects into a still picture on the CPU. gather() flattens the tree into
 * one list of triangles, fit() places an eye from the framed ones, and render() projects and
 * shades them into a Canvas, which downsample() finally reduces to bytes. The canvas carries both
 * colour and depth between triangles, so the order of drawing matters: opaque ones must have left
 * their depth before translucent ones are tested against it. Colours are premultiplied by alpha
 * inside the canvas and straight outside it.
 */
#include "tools/modepics/raster.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/gameobject.hpp"
#include "engine/media/mesh.hpp"
#include "engine/media/renderer.hpp"
#include "engine/render/primitives.hpp"

namespace modepics {

namespace {

// Scales first, then rotates, then moves: each rotation column is stretched by its axis' scale and
// the last column holds the position. With no rotation, scale (2, 1, 1) and position (5, 0, 0),
// the point (1, 0, 0) lands on (7, 0, 0).
hp::Mat4 trs(const hp::Transform& t) {
    const glm::mat3 r = glm::mat3_cast(t.localRotation());
    hp::Mat4 m(1);
    m[0] = glm::vec4(r[0] * t.localScale().x, 0);
    m[1] = glm::vec4(r[1] * t.localScale().y, 0);
    m[2] = glm::vec4(r[2] * t.localScale().z, 0);
    m[3] = glm::vec4(t.localPosition(), 1);
    return m;
}

void addMesh(Model& out, const hp::MeshData& mesh, const hp::Mat4& m, const hp::Material* mat,
             bool framed) {
    // The inverse transpose keeps normals at right angles to the surface under uneven scale. Their
    // length may change; shade() normalises them.
    const glm::mat3 normals = glm::transpose(glm::inverse(glm::mat3(m)));
    // Without a material the mesh comes out light grey, opaque and without glow.
    const glm::vec4 tint = mat ? glm::vec4(mat->color.r, mat->color.g, mat->color.b, mat->color.a)
                               : glm::vec4(0.8f, 0.8f, 0.8f, 1);
    const hp::Vec3 glow =
        mat ? hp::Vec3(mat->emission.r, mat->emission.g, mat->emission.b) : hp::Vec3(0);
    // Left-over indices that make no full triangle are ignored: 7 indices give two triangles.
    for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
        Triangle t{};
        glm::vec4 vertexColor(0);
        for (int k = 0; k < 3; ++k) {
            // at() throws on an index beyond the vertices instead of reading past them.
            const hp::RenderVertex& v = mesh.vertices.at(mesh.indices[i + k]);
            t.c[k].position =
                hp::Vec3(m * glm::vec4(v.position[0], v.position[1], v.position[2], 1));
            t.c[k].normal = normals * hp::Vec3(v.normal[0], v.normal[1], v.normal[2]);
            // The three vertex colours are averaged into one flat colour per triangle, whereas
            // normals stay per corner and vary across it.
            vertexColor += glm::vec4(v.color[0], v.color[1], v.color[2], v.color[3]) / 3.f;
        }
        t.color = tint * vertexColor;
        t.emission = glow;
        t.framed = framed;
        out.triangles.push_back(t);
    }
}

// A see-through material with a picture is a soft effect (a contact patch) that needs its
// picture to look right; the studio leaves it out.
bool drawn(const hp::Material* mat) {
    // The 0.999 limit matches render(), so a textured material passes just when its own alpha
    // counts as opaque there. Untextured see-through materials pass as well.
    return !mat || mat->texture.empty() || mat->color.a >= 0.999f;
}

void walk(Model& out, hp::GameObject& o, const hp::Mat4& parent, bool framed) {
    // An inactive object hides its whole subtree, as its children are never visited.
    if (!o.activeSelf()) return;
    const hp::Mat4 m = parent * trs(o.transform());
    // Once cleared, the flag stays cleared for everything below a "Ground" object. Those triangles
    // are still drawn, but fit() ignores them.
    framed = framed && o.name() != "Ground";
    auto* renderer = o.getComponent<hp::MeshRenderer>();
    auto* filter = o.getComponent<hp::MeshFilter>();
    if (renderer && renderer->enabled() && filter && drawn(renderer->material())) {
        // The filter's own mesh data comes first, the built-in shape second. A custom shape
        // without positions adds nothing, though its children are still walked.
        const hp::Mesh* data = filter->sharedMesh();
        if (data && !data->positions().empty())
            addMesh(out, hp::buildCustomMesh(*data), m, renderer->material(), framed);
        else if (filter->shape() != hp::PrimitiveType::custom)
            addMesh(out, hp::buildPrimitive(filter->shape()), m, renderer->material(), framed);
    }
    for (auto& child : o.children()) walk(out, *child, m, framed);
}

// Twice the signed area of the triangle a, b, p; the sign tells on which side of the line p lies.
// For (0, 0), (4, 0), (0, 3) it is 4 * 3 - 0 = 12.
float edge(glm::vec2 a, glm::vec2 b, glm::vec2 p) {
    return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
}

// `toEye` and `sun` must have unit length; `sun` points the way the light travels, hence the minus
// below.
glm::vec4 shade(const Triangle& t, hp::Vec3 normal, hp::Vec3 toEye, hp::Vec3 sun) {
    hp::Vec3 n = glm::length(normal) > 1e-6f ? glm::normalize(normal) : hp::Vec3(0, 1, 0);
    if (glm::dot(n, toEye) < 0) n = -n;  // seen from behind: lit as its front
    // Ambient light runs from 0.34 for a face looking down to 0.56 for one looking up. Full sun
    // adds 0.72, so the sum can reach 1.28 and the clamp is needed.
    const float sky = 0.34f + 0.22f * (n.y * 0.5f + 0.5f);
    const float direct = std::max(0.f, glm::dot(n, -sun)) * 0.72f;
    hp::Vec3 rgb = hp::Vec3(t.color) * (sky + direct) + t.emission;
    rgb = glm::clamp(rgb, hp::Vec3(0), hp::Vec3(1));
    return {rgb, t.color.w};
}

// `opaque` decides just whether depth is written; the colour's alpha does the blending either way.
void drawTriangle(const Triangle& t, const Eye& eye, hp::Vec3 sun, Canvas& canvas, bool opaque) {
    glm::vec2 px[3];
    float depth[3], invW[3];
    for (int k = 0; k < 3; ++k) {
        const glm::vec4 clip = eye.viewProj * glm::vec4(t.c[k].position, 1);
        if (clip.w < 0.05f) return;  // behind the eye: the studio never needs clipping
        invW[k] = 1 / clip.w;
        // Maps -1..1 to pixels, with y turned over because row 0 is the top. On a canvas 768 wide,
        // 0 becomes 384.
        px[k] = {(clip.x * invW[k] * 0.5f + 0.5f) * static_cast<float>(canvas.width()),
                 (0.5f - clip.y * invW[k] * 0.5f) * static_cast<float>(canvas.height())};
        depth[k] = clip.z * invW[k];
    }
    float area = edge(px[0], px[1], px[2]);
    // A triangle seen edge-on covers nothing, and its area would be the divisor of the weights
    // below.
    if (std::abs(area) < 1e-8f) return;
    // The bounds are cut to the canvas because Canvas::blend() indexes without a range check.
    const int x0 = std::max(0, static_cast<int>(std::floor(std::min({px[0].x, px[1].x, px[2].x}))));
    const int x1 = std::min(canvas.width() - 1,
                            static_cast<int>(std::ceil(std::max({px[0].x, px[1].x, px[2].x}))));
    const int y0 = std::max(0, static_cast<int>(std::floor(std::min({px[0].y, px[1].y, px[2].y}))));
    const int y1 = std::min(canvas.height() - 1,
                            static_cast<int>(std::ceil(std::max({px[0].y, px[1].y, px[2].y}))));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const glm::vec2 p(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
            // Dividing by the signed area makes the weights positive inside for either winding, so
            // both sides of a triangle are drawn.
            const float w0 = edge(px[1], px[2], p) / area, w1 = edge(px[2], px[0], p) / area;
            const float w2 = 1 - w0 - w1;
            if (w0 < 0 || w1 < 0 || w2 < 0) continue;
            // Perspective-correct normal and position.
            const float q0 = w0 * invW[0], q1 = w1 * invW[1], q2 = w2 * invW[2];
            // Dividing by q undoes the 1/w weighting. Halfway on screen between corners at w = 1
            // and w = 3, the shares are 0.5 and 0.167, so the nearer corner counts 75%.
            const float q = q0 + q1 + q2;
            const hp::Vec3 n = (t.c[0].normal * q0 + t.c[1].normal * q1 + t.c[2].normal * q2) / q;
            const hp::Vec3 at =
                (t.c[0].position * q0 + t.c[1].position * q1 + t.c[2].position * q2) / q;
            // Depth is already divided by w, so it is linear on screen and takes the plain
            // weights.
            const float z = w0 * depth[0] + w1 * depth[1] + w2 * depth[2];
            canvas.blend(x, y, z, shade(t, n, glm::normalize(eye.position - at), sun), opaque);
        }
}

}  // namespace

// Starts from the identity, so a parent of `root` would not be applied: positions are in world
// space when `root` is a top-level object.
Model gather(hp::GameObject& root) {
    Model out;
    walk(out, root, hp::Mat4(1), true);
    return out;
}

Eye fit(const View& view, const Model& model) {
    const hp::Vec3 right = view.rotation * hp::Vec3(1, 0, 0),
                   up = view.rotation * hp::Vec3(0, 1, 0),
                   ahead = view.rotation * hp::Vec3(0, 0, 1);
    const float tanV = std::tan(glm::radians(view.fieldOfView) * 0.5f), tanH = tanV * view.aspect;
    // Starts inside out, so lo.x > hi.x afterwards means that nothing was framed and the centre
    // falls back to the origin.
    hp::Vec3 lo(1e30f), hi(-1e30f);
    for (const Triangle& t : model.triangles)
        if (t.framed)
            for (const Corner& c : t.c) {
                lo = glm::min(lo, c.position);
                hi = glm::max(hi, c.position);
            }
    hp::Vec3 centre = lo.x <= hi.x ? (lo + hi) * 0.5f : hp::Vec3(0);
    // The nearest eye on the line through `centre` that sees every framed corner; then the
    // line moves sideways to centre what it sees, and the eye is placed again.
    float distance = 1;
    for (int pass = 0; pass < 3; ++pass) {
        distance = 0.5f;
        for (const Triangle& t : model.triangles)
            if (t.framed)
                for (const Corner& c : t.c) {
                    const hp::Vec3 d = c.position - centre;
                    const float x = glm::dot(d, right), y = glm::dot(d, up), z = glm::dot(d, ahead);
                    // A corner is in view when |x| <= (distance + z) * tanH, solved here for
                    // distance. With x = 2, z = 1 and tanH = 0.5 the eye must stand 2 / 0.5 - 1 =
                    // 3 back.
                    distance = std::max({distance, std::abs(x) / tanH - z, std::abs(y) / tanV - z});
                }
        float sx0 = 1e30f, sx1 = -1e30f, sy0 = 1e30f, sy1 = -1e30f;
        for (const Triangle& t : model.triangles)
            if (t.framed)
                for (const Corner& c : t.c) {
                    const hp::Vec3 d = c.position - centre;
                    const float z = glm::dot(d, ahead) + distance;
                    // Offsets divided by depth are slopes as the eye sees them, so near corners
                    // weigh more than equally offset far ones.
                    sx0 = std::min(sx0, glm::dot(d, right) / z);
                    sx1 = std::max(sx1, glm::dot(d, right) / z);
                    sy0 = std::min(sy0, glm::dot(d, up) / z);
                    sy1 = std::max(sy1, glm::dot(d, up) / z);
                }
        // Without framed triangles there is nothing to centre, and the distance stays at 0.5.
        if (sx0 > sx1) break;
        // The middle slope times the distance is the shift at the centre's depth: slopes -0.1 and
        // 0.3 at distance 10 move it 0.1 * 10 = 1 to the right.
        centre += right * ((sx0 + sx1) * 0.5f * distance) + up * ((sy0 + sy1) * 0.5f * distance);
    }
    Eye eye;
    eye.position = centre - ahead * (distance * 1.15f);
    const hp::Mat4 viewMatrix =
        glm::inverse(glm::translate(hp::Mat4(1), eye.position) * glm::mat4_cast(view.rotation));
    // Left-handed to match a view along +z. drawTriangle() does not clip at the near or far plane;
    // they just set the depth scale.
    eye.viewProj = glm::perspectiveLH_NO(glm::radians(view.fieldOfView), view.aspect, 0.1f,
                                         distance * 4 + 100) *
                   viewMatrix;
    return eye;
}

Canvas::Canvas(int width, int height)
    : width_(width),
      height_(height),
      color_(static_cast<size_t>(width) * height, glm::vec4(0)),
      depth_(static_cast<size_t>(width) * height, 1e30f) {}

// The caller keeps x and y on the canvas. At equal depth the pixel drawn first stays.
void Canvas::blend(int x, int y, float depth, glm::vec4 color, bool writeDepth) {
    const size_t i = static_cast<size_t>(y) * width_ + x;
    if (depth >= depth_[i]) return;
    const glm::vec4 premultiplied(hp::Vec3(color) * color.w, color.w);
    color_[i] = premultiplied + color_[i] * (1 - color.w);
    if (writeDepth) depth_[i] = depth;
}

std::vector<uint8_t> Canvas::downsample(int n) const {
    // Rows and columns beyond a multiple of n are dropped.
    const int w = width_ / n, h = height_ / n;
    std::vector<uint8_t> out(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            glm::vec4 sum(0);
            for (int j = 0; j < n; ++j)
                for (int i = 0; i < n; ++i)
                    sum += color_[static_cast<size_t>(y * n + j) * width_ + (x * n + i)];
            sum /= static_cast<float>(n * n);
            // Dividing by alpha keeps empty samples from darkening edges: 3 opaque red samples of
            // 9 sum to red 1/3 and alpha 1/3, giving full red with alpha 85.
            const hp::Vec3 rgb = sum.w > 1e-4f ? hp::Vec3(sum) / sum.w : hp::Vec3(0);
            uint8_t* p = &out[(static_cast<size_t>(y) * w + x) * 4];
            for (int k = 0; k < 3; ++k)
                p[k] = static_cast<uint8_t>(std::lround(std::clamp(rgb[k], 0.f, 1.f) * 255));
            p[3] = static_cast<uint8_t>(std::lround(std::clamp(sum.w, 0.f, 1.f) * 255));
        }
    return out;
}

void render(const Model& model, const Eye& eye, hp::Vec3 sun, Canvas& canvas) {
    // Points into model.triangles, which must not change until the last loop ends.
    std::vector<const Triangle*> translucent;
    for (const Triangle& t : model.triangles) {
        if (t.color.w < 0.999f)
            translucent.push_back(&t);
        else
            drawTriangle(t, eye, sun, canvas, true);
    }
    const auto far = [&](const Triangle* t) {
        return glm::length((t->c[0].position + t->c[1].position + t->c[2].position) / 3.f -
                           eye.position);
    };
    // Ordered by the distance of each triangle's centre; the stable sort keeps ties in model
    // order, so the picture is repeatable.
    std::stable_sort(translucent.begin(), translucent.end(),
                     [&](const Triangle* a, const Triangle* b) { return far(a) > far(b); });
    for (const Triangle* t : translucent) drawTriangle(*t, eye, sun, canvas, false);
}

}  // namespace modepics
