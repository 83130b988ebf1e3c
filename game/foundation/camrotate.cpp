#include "game/foundation/camrotate.hpp"

#include "engine/core/world.hpp"
#include "engine/physics/collider.hpp"
#include "engine/reflect/registry.hpp"

namespace hp::game {

void camrotate::update() {
    // Nobody looks: the orbit only moves a camera, unless something below it collides.
    if (!world().drawsPicture() && !gameObject().getComponentInChildren<Collider>(true)) return;
    Transform& self = transform();
    self.lookAt(Target->transform().position());
    self.translate(Vec3(speed * world().time().deltaTime, 0, 0));
}

}  // namespace hp::game

using hp::game::camrotate;

HP_REGISTER(camrotate).field("Target", &camrotate::Target).field("speed", &camrotate::speed);
