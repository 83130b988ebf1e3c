/*
 * Turns anchored rectangles into pixel positions for the current screen. Layout runs in reference
 * units, from the canvas area down through layoutIn at each level, and the scale factor is applied
 * last, so nested offsets are not scaled twice. The same rule is walked two ways: referenceRect
 * climbs from one object and lays out back down, while collectUiElements descends from the scene
 * roots. No rect is cached, so a call reflects the current screen and hierarchy.
 */
#include "engine/ui/canvas.hpp"

#include <algorithm>
#include <functional>

#include "engine/core/log.hpp"
#include "engine/core/world.hpp"
#include "engine/platform/application.hpp"
#include "engine/reflect/registry.hpp"

namespace hp {

HP_REGISTER(Canvas).field("sortOrder", &Canvas::sortOrder);
HP_REGISTER(RectTransform)
    .field("anchor", &RectTransform::anchor)
    .property("rect", &RectTransform::rect, &RectTransform::setRect)
    .field("portraitAnchor", &RectTransform::portraitAnchor)
    .property("portraitRect", &RectTransform::portraitLayout, &RectTransform::setPortraitLayout);

namespace {

// Anchor point of a preset as a fraction of the parent rect.
Vec2 anchorFraction(Anchor a) {
    switch (a) {
        case Anchor::topLeft:
            return {0, 0};
        case Anchor::top:
            return {0.5f, 0};
        case Anchor::topRight:
            return {1, 0};
        case Anchor::left:
            return {0, 0.5f};
        case Anchor::center:
            return {0.5f, 0.5f};
        case Anchor::right:
            return {1, 0.5f};
        case Anchor::bottomLeft:
            return {0, 1};
        case Anchor::bottom:
            return {0.5f, 1};
        case Anchor::bottomRight:
            return {1, 1};
        // layoutIn handles stretch before asking for a fraction, so this case only completes the
        // switch.
        case Anchor::stretch:
            return {0, 0};
    }
    return {0.5f, 0.5f};
}

Rect screenArea(const Screen& screen) {
    Vec2 size = Canvas::referenceSize(screen);
    return {0, 0, size.x, size.y};
}

Rect toPixels(const Rect& r, float s) {
    return {r.x * s, r.y * s, r.width * s, r.height * s};
}

}  // namespace

bool Canvas::portrait(const Screen& screen) {
    // A square screen counts as landscape.
    return screen.height() > screen.width();
}

float Canvas::scaleFactor(const Screen& screen) {
    const bool tall = portrait(screen);
    const float w = tall ? kReferenceHeight : kReferenceWidth;
    const float h = tall ? kReferenceWidth : kReferenceHeight;
    // The smaller ratio wins so that the whole reference area fits: 2400×1080 gives min(1.875,
    // 1.5) = 1.5. The floor keeps the divisions in referenceSize finite when the screen has zero
    // width or height.
    return std::max(
        std::min(static_cast<float>(screen.width()) / w, static_cast<float>(screen.height()) / h),
        1e-3f);
}

Vec2 Canvas::referenceSize(const Screen& screen) {
    float s = scaleFactor(screen);
    // The axis with room to spare exceeds the reference: 2400×1080 at scale 1.5 measures 1600×720
    // units.
    return {static_cast<float>(screen.width()) / s, static_cast<float>(screen.height()) / s};
}

void RectTransform::setRect(std::vector<float> r) {
    if (r.size() != 4) {
        // The scene reader cannot see this through a property, so name the place here.
        log::error("{}.rect: needs 4 numbers (x, y, width, height), got {}", describe(), r.size());
        return;
    }
    x = r[0];
    y = r[1];
    width = r[2];
    height = r[3];
}

void RectTransform::setPortraitLayout(std::vector<float> r) {
    // An empty list is valid and returns the element to its landscape layout.
    if (!r.empty() && r.size() != 4) {
        log::error("{}.portraitRect: needs 4 numbers (x, y, width, height), got {}", describe(),
                   r.size());
        return;
    }
    portraitRect = std::move(r);
}

Rect RectTransform::layoutIn(const Rect& parent, bool portrait) const {
    // portraitAnchor takes effect only together with four portraitRect numbers.
    const bool alt = portrait && portraitRect.size() == 4;
    const Anchor a = alt ? portraitAnchor : anchor;
    const float px = alt ? portraitRect[0] : x, py = alt ? portraitRect[1] : y;
    const float pw = alt ? portraitRect[2] : width, ph = alt ? portraitRect[3] : height;
    // Width and height act as right and bottom insets here: 20, 10, 30, 10 in a 1280×720 parent at
    // the origin gives 1230×700 at (20, 10).
    if (a == Anchor::stretch) {
        return {parent.x + px, parent.y + py, std::max(0.f, parent.width - px - pw),
                std::max(0.f, parent.height - py - ph)};
    }
    Vec2 f = anchorFraction(a);
    // For top-right with [-90, 10, 80, 80] in a 1280-wide parent at x 0, x becomes 1280 - 90 =
    // 1190, which leaves a 10-unit margin on the right.
    return {parent.x + parent.width * f.x + px, parent.y + parent.height * f.y + py,
            std::max(0.f, pw), std::max(0.f, ph)};
}

Rect RectTransform::referenceRect() const {
    // Lay out from the topmost canvas down (a root canvas covers the screen whatever its own
    // RectTransform says); with no canvas at all, from the scene root.
    std::vector<const GameObject*> chain;  // this object first, its scene root last
    for (const GameObject* o = &gameObject(); o; o = o->parent()) chain.push_back(o);
    size_t first = chain.size();
    // Searching from the scene root finds the outermost of nested canvases. With none, first stays
    // at chain.size() and the loop below includes the scene root.
    for (size_t i = chain.size(); i-- > 0;)
        if (chain[i]->getComponent<Canvas>()) {
            first = i;
            break;
        }
    Rect r = screenArea(world().screen());
    const bool tall = Canvas::portrait(world().screen());
    // Starts one below the canvas, so the canvas object itself gets the full screen area.
    for (size_t i = first; i-- > 0;)
        if (auto* rt = chain[i]->getComponent<RectTransform>()) r = rt->layoutIn(r, tall);
    return r;
}

Rect RectTransform::screenRect() const {
    return toPixels(referenceRect(), Canvas::scaleFactor(world().screen()));
}

std::vector<UiElement> collectUiElements(World& world) {
    std::vector<Canvas*> groups;
    auto usable = [](const GameObject& o) {
        return o.isLive() && o.activeSelf() && !o.pendingDestroy();
    };
    std::function<void(GameObject&)> discover = [&](GameObject& o) {
        if (!usable(o)) return;
        if (auto* c = o.getComponent<Canvas>()) {
            // A disabled root canvas also hides the canvases nested in it, since the descent stops
            // here either way.
            if (c->enabled()) groups.push_back(c);
            return;  // nested canvases draw with their root
        }
        for (auto& ch : o.children()) discover(*ch);
    };
    for (auto& scene : world.scenes())
        for (auto& root : scene->roots()) discover(*root);
    // Stable: equal sort orders keep hierarchy order.
    std::stable_sort(groups.begin(), groups.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortOrder < b->sortOrder; });

    std::vector<UiElement> out;
    const float s = Canvas::scaleFactor(world.screen());
    const Rect area = screenArea(world.screen());
    const bool tall = Canvas::portrait(world.screen());
    for (Canvas* canvas : groups) {
        std::function<void(GameObject&, const Rect&, bool)> walk =
            [&](GameObject& o, const Rect& parent, bool isRoot) {
                if (!usable(o)) return;
                Rect r = parent;
                if (!isRoot) {
                    // An enabled nested canvas is laid out like any other object; its own
                    // sortOrder plays no part.
                    if (auto* c = o.getComponent<Canvas>(); c && !c->enabled()) return;
                    if (auto* rt = o.getComponent<RectTransform>()) r = rt->layoutIn(parent, tall);
                }
                // Added before its children, so they draw on top. Objects without a RectTransform
                // are listed too, with the parent's rect.
                out.push_back({&o, canvas, toPixels(r, s)});
                for (auto& ch : o.children()) walk(*ch, r, false);
            };
        walk(canvas->gameObject(), area, true);
    }
    return out;
}

}  // namespace hp
