/*
 * Dresses the off-road scene by copying the chosen look's properties into the materials the scene
 * already uses and replacing its sky.
 */
#include "game/menu/material_inv.hpp"

#include "engine/core/checked.hpp"
#include "engine/core/world.hpp"
#include "engine/media/render_settings.hpp"
#include "engine/media/renderer.hpp"
#include "engine/reflect/registry.hpp"
#include "engine/store/store.hpp"
#include "game/foundation/progress_keys.hpp"

namespace hp::game {

void Material_Inv::awake() {
    // The stored choice counts from 1 and the arrays from 0: 2 gives index 1, the forest entries.
    // With nothing stored it reads 0 and the method returns before changing a material.
    const int32_t look = world().store().getInt(keys::modeselect, 0);
    if (look < 1 || look > 3) return;  // the scene's own look stays
    const Ref<Material>* ground[] = {&Snow, &Forest, &Desert};
    const Ref<Material>* rocks[] = {&SnowR, &ForestR, &DesertR};
    const size_t i = static_cast<size_t>(look - 1);
    Material& g = *material;
    g.copyPropertiesFrom(**ground[i]);
    // Assigned after the copy, so the ground ends up with the shader of mat whatever the copy
    // brought along.
    g.shader = mat->shader;
    Rock->copyPropertiesFrom(**rocks[i]);
    // Tracks is read only when there is a track, so a scene without one may leave the list empty.
    if (Material* t = track.tryGet()) t->copyPropertiesFrom(*HP_AT(Tracks, look - 1));
    Ref<Material> sky = HP_AT(skybox, look - 1);
    (void)*sky;  // a missing sky is a scene error here, not a silent default later
    RenderSettings::of(world()).skybox = sky;
}

}  // namespace hp::game

using hp::game::Material_Inv;

HP_REGISTER(Material_Inv)
    .field("material", &Material_Inv::material)
    .field("Rock", &Material_Inv::Rock)
    .field("Snow", &Material_Inv::Snow)
    .field("Forest", &Material_Inv::Forest)
    .field("Desert", &Material_Inv::Desert)
    .field("SnowR", &Material_Inv::SnowR)
    .field("ForestR", &Material_Inv::ForestR)
    .field("DesertR", &Material_Inv::DesertR)
    .field("skybox", &Material_Inv::skybox)
    .field("mat", &Material_Inv::mat)
    .field("track", &Material_Inv::track)
    .field("Tracks", &Material_Inv::Tracks);
