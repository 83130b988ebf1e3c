/*
 * Small scene components that react to a trigger or act once at start-up, without calling each
 * other. The trigger handlers play a sound or show a figure and then hide things again, while the
 * start handlers recolour a shared material from the stored parking level or spawn a template. The
 * plank holder only publishes itself, so that the car hand-over can reach its planks through the
 * static reference.
 */
#include "game/props/scenery_props.hpp"

#include <array>

#include "engine/core/checked.hpp"
#include "engine/core/world.hpp"
#include "engine/media/audio.hpp"
#include "engine/physics/collider.hpp"
#include "engine/reflect/registry.hpp"
#include "engine/scene/instantiate.hpp"
#include "engine/store/store.hpp"
#include "game/foundation/current_instance.hpp"
#include "game/foundation/progress_keys.hpp"

namespace hp::game {

namespace {
// Colour per block of five car-parking levels (levels 45-49 repeat green).
using ColourField = Ref<Material> changematerial::*;
// Pointers to members, so the table can be constant and is resolved on a component when used. The
// order is the level order.
constexpr std::array<ColourField, 10> coloursByBlock{
    &changematerial::grey_material,   &changematerial::green_material,
    &changematerial::black_material,  &changematerial::orange_material,
    &changematerial::pink_material,   &changematerial::yellow_material,
    &changematerial::purple_material, &changematerial::red_material,
    &changematerial::blue_material,   &changematerial::green_material};
constexpr int32_t levelsPerColour = 5;
}  // namespace

void checkpoint::onTriggerEnter(Collider&) {
    CheckPointSound->Play();
    // Any collider sets it off; deactivating the object keeps it from chiming again.
    gameObject().setActive(false);
}

void rampjump::onTriggerEnter(Collider& other) {
    if (!other.compareTag("Player")) return;
    checkgirl = world().random().range(0, static_cast<int>(Girl.size()));
    HP_AT(Girl, checkgirl)->setActive(true);
    // Looked up by the name registered below, so the string and the op entry must change together.
    invoke("imgfalse", figureSeconds);
}

void rampjump::imgfalse() {
    // Hides every figure, not just checkgirl: a second entry within two seconds may have shown
    // another one.
    for (size_t i = 0; i < Girl.size(); ++i)
        HP_AT(Girl, static_cast<long long>(i))->setActive(false);
}

// Integer division picks the block: level 12 gives 12 / 5 = 2, black. Negative levels and those
// from 50 up give null.
Ref<Material> changematerial::*changematerial::colourFor(int32_t level) const {
    if (level < 0 || level >= levelsPerColour * static_cast<int32_t>(coloursByBlock.size()))
        return nullptr;
    return coloursByBlock[static_cast<size_t>(level / levelsPerColour)];
}

void changematerial::start() {
    const int32_t level = world().store().getInt(keys::SelectedLevelIndexParking, 0);
    // With no colour for the level the material stays as it is. Otherwise the shared material
    // itself is changed, not swapped for another.
    if (ColourField colour = colourFor(level))
        orignalmaterial->copyPropertiesFrom(*(this->*colour));
}

void instenciat::start() {
    const Transform& here = transform();
    instantiate(*env, here.position(), here.rotation());
}

Ref<levelobjects> levelobjects::instance;

void levelobjects::awake() {
    becomeCurrent(instance, *this);
}

}  // namespace hp::game

using namespace hp::game;

HP_REGISTER(checkpoint).field("CheckPointSound", &checkpoint::CheckPointSound);
HP_REGISTER(rampjump)
    .field("Girl", &rampjump::Girl)
    .field("checkgirl", &rampjump::checkgirl)
    .op("imgfalse", &rampjump::imgfalse);
HP_REGISTER(changematerial)
    .field("orignalmaterial", &changematerial::orignalmaterial)
    .field("grey_material", &changematerial::grey_material)
    .field("green_material", &changematerial::green_material)
    .field("black_material", &changematerial::black_material)
    .field("orange_material", &changematerial::orange_material)
    .field("pink_material", &changematerial::pink_material)
    .field("yellow_material", &changematerial::yellow_material)
    .field("purple_material", &changematerial::purple_material)
    .field("red_material", &changematerial::red_material)
    .field("blue_material", &changematerial::blue_material);
HP_REGISTER(instenciat).field("env", &instenciat::env);
HP_REGISTER(levelobjects)
    .field("plank1", &levelobjects::plank1)
    .field("plank2", &levelobjects::plank2)
    .instance(&levelobjects::instance);
