#include "game/props/goal_guidance.hpp"

#include <fmt/format.h>
#include <algorithm>
#include <cmath>

#include "engine/core/world.hpp"
#include "engine/media/camera.hpp"
#include "engine/reflect/registry.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/text.hpp"

namespace hp::game {

ScreenPoint projectToScreen(const Transform& camera, float fieldOfView, Vec2 size, Vec3 point,
                            float margin) {
    ScreenPoint out;
    // Cameras look along their +z; x right, y up.
    const Vec3 local = glm::inverse(camera.rotation()) * (point - camera.position());
    // Half the view's height at depth 1, so 1 for a 90 degree view. The clamp keeps the tangent
    // positive and finite.
    const float t = std::tan(glm::radians(std::clamp(fieldOfView, 1.f, 179.f)) * 0.5f);
    const float aspect = size.x / std::max(size.y, 1.f);
    out.inFront = local.z > 0.05f;
    Vec2 dir(local.x, -local.y);
    if (out.inFront) {
        const Vec2 ndc(local.x / (local.z * t * aspect), local.y / (local.z * t));
        // Maps -1..1 to pixels and flips y: on 1000 by 500, ndc (0.5, 0.5) lands at (750, 125).
        out.pixel = {(ndc.x * 0.5f + 0.5f) * size.x, (0.5f - ndc.y * 0.5f) * size.y};
        out.onScreen = out.pixel.x >= margin && out.pixel.x <= size.x - margin &&
                       out.pixel.y >= margin && out.pixel.y <= size.y - margin;
        dir = out.pixel - size * 0.5f;
    } else {
        // Behind: below the screen, "turn round", leaning to the side it lies on.
        dir.y = std::max(dir.y, 0.f) + std::abs(local.z) * 0.5f + 1e-3f;
    }
    const float len = glm::length(dir);
    // A point at the exact centre has no direction; straight down stands in, which avoids dividing
    // by zero.
    out.toward = len > 1e-6f ? dir / len : Vec2(0, 1);
    return out;
}

GameObject* GoalArrow::activeBeacon() const {
    for (const auto& b : beacons)
        if (GameObject* g = b.tryGet(); g && g->activeInHierarchy()) return g;
    return nullptr;
}

void GoalArrow::lateUpdate() {
    // Only the picture shows the arrow; finding the active camera walks the whole scene.
    if (!world().drawsPicture()) return;
    Text* text = label.tryGet();
    auto* rt = getComponent<RectTransform>();
    GameObject* beacon = activeBeacon();
    Camera* cam = Camera::active(world());
    pointing_ = false;
    if (beacon && cam && rt) {
        const Vec2 ref = Canvas::referenceSize(world().screen());
        const Vec3 goal = beacon->transform().position();
        const float fov = cam->verticalFieldOfView(ref.x / std::max(ref.y, 1.f));
        const ScreenPoint p =
            projectToScreen(cam->transform(), fov, ref, goal + Vec3(0, 1.5f, 0), edgeMargin);
        pointing_ = !p.onScreen;
        if (pointing_) {
            // Slide out from the centre along the direction until the arrow meets the margin.
            const Vec2 half =
                ref * 0.5f - Vec2(edgeMargin + rt->width * 0.5f, edgeMargin + rt->height * 0.5f);
            const float sx = std::abs(p.toward.x) > 1e-4f ? half.x / std::abs(p.toward.x) : 1e9f;
            const float sy = std::abs(p.toward.y) > 1e-4f ? half.y / std::abs(p.toward.y) : 1e9f;
            Vec2 at = p.toward * std::max(0.f, std::min(sx, sy));
            const bool sideEdge = sx <= sy;
            float lo = -half.x, hi = half.x;
            if (sideEdge) {
                // On a side edge: between the top row of buttons and the pedals.
                lo = sideTop - ref.y * 0.5f + rt->height * 0.5f;
                hi = ref.y * 0.5f - sideBottom - rt->height * 0.5f;
                if (lo <= hi) at.y = std::clamp(at.y, lo, hi);
            }
            at = clearOfHud(*rt, at, sideEdge, lo, hi);
            // The top or bottom edge is full there (a portrait screen's pedals): the nearest
            // clear place on the side edge it points towards.
            if (!sideEdge && !clear_) {
                const float sideLo = sideTop - ref.y * 0.5f + rt->height * 0.5f;
                const float sideHi = ref.y * 0.5f - sideBottom - rt->height * 0.5f;
                const Vec2 corner(at.x >= 0 ? half.x : -half.x, at.y >= 0 ? sideHi : sideLo);
                if (sideLo <= sideHi) at = clearOfHud(*rt, corner, true, sideLo, sideHi);
            }
            if (text) {
                const char* glyph = std::abs(p.toward.x) > std::abs(p.toward.y)
                                        ? (p.toward.x > 0 ? "\u25B6" : "\u25C0")
                                        : (p.toward.y > 0 ? "\u25BC" : "\u25B2");
                const float metres = glm::length(goal - cam->transform().position());
                text->text = fmt::format("{}\n{:.0f} m", glyph, metres);
            }
        }
    }
    for (auto& child : gameObject().children())
        if (child->activeSelf() != pointing_) child->setActive(pointing_);
}

namespace {

bool meet(const Rect& a, const Rect& b) {
    return a.x < b.right() && b.x < a.right() && a.y < b.bottom() && b.y < a.bottom();
}

// The screen rects showing under `o` (its own and its active children's).
void showingRects(const GameObject& o, std::vector<Rect>& out) {
    if (!o.activeInHierarchy()) return;
    if (const auto* rt = o.getComponent<RectTransform>()) out.push_back(rt->screenRect());
    for (const auto& child : o.children()) showingRects(*child, out);
}

}  // namespace

Vec2 GoalArrow::clearOfHud(RectTransform& rt, Vec2 at, bool sideEdge, float lo, float hi) {
    std::vector<Rect> hud;
    for (const Ref<GameObject>& r : avoid)
        if (const GameObject* o = r.tryGet()) showingRects(*o, hud);
    auto clearAt = [&](Vec2 c) {
        rt.x = c.x - rt.width * 0.5f;
        rt.y = c.y - rt.height * 0.5f;
        const Rect mine = rt.screenRect();
        return std::none_of(hud.begin(), hud.end(), [&](const Rect& h) { return meet(mine, h); });
    };
    // Out from where it points, a step at a time each way along the edge.
    constexpr float step = 10;
    const float along = sideEdge ? at.y : at.x;
    for (float d = 0; d <= hi - lo + step; d += step)
        for (float s : {along - d, along + d}) {
            if (s < lo - 0.5f || s > hi + 0.5f) continue;
            const Vec2 c = sideEdge ? Vec2(at.x, s) : Vec2(s, at.y);
            if (clearAt(c)) {
                clear_ = true;
                return c;
            }
        }
    clear_ = false;
    clearAt(at);  // nowhere clear on this edge: where it points
    return at;
}

}  // namespace hp::game

using namespace hp::game;

HP_REGISTER(GoalArrow)
    .field("beacons", &GoalArrow::beacons)
    .field("label", &GoalArrow::label)
    .field("edgeMargin", &GoalArrow::edgeMargin)
    .field("sideTop", &GoalArrow::sideTop)
    .field("sideBottom", &GoalArrow::sideBottom)
    .field("avoid", &GoalArrow::avoid);
