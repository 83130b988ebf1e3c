#include "game/foundation/camrotate.hpp"

#include "engine/core/world.hpp"
#include "engine/physics/collider.hpp"
#include "engine/reflect/registry.hpp"

namespace hp::game {

namespace {

// Handles and counts of `o`, its components and everything below it, depth first.
void shapeOf(const GameObject& o, std::vector<uint64_t>& out) {
    auto handle = [](const Object& x) {
        return uint64_t{x.handleIndex()} << 32 | x.handleGeneration();
    };
    out.push_back(handle(o));
    out.push_back(o.components().size());
    for (const auto& c : o.components()) out.push_back(handle(*c));
    const auto children = o.children();
    out.push_back(children.size());
    for (const auto& ch : children) shapeOf(*ch, out);
}

}  // namespace

bool camrotate::collides() {
    seen_.clear();
    shapeOf(gameObject(), seen_);
    if (seen_ != shape_) {
        shape_.swap(seen_);
        collides_ = gameObject().getComponentInChildren<Collider>(true) != nullptr;
    }
    return collides_;
}

void camrotate::update() {
    // Nobody looks: the orbit only moves a camera, unless something below it collides.
    if (!world().drawsPicture() && !collides()) return;
    Transform& self = transform();
    self.lookAt(Target->transform().position());
    self.translate(Vec3(speed * world().time().deltaTime, 0, 0));
}

}  // namespace hp::game

using hp::game::camrotate;

HP_REGISTER(camrotate).field("Target", &camrotate::Target).field("speed", &camrotate::speed);
