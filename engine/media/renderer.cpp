/*
 * Registers the fields that scene data can set on materials and mesh renderers, and implements
 * their two small helper methods.
 */
#include "engine/media/renderer.hpp"

#include "engine/reflect/registry.hpp"

namespace hp {

HP_REGISTER(Material)
    .field("color", &Material::color)
    .field("shader", &Material::shader)
    .fileName("texture", &Material::texture)
    .field("emission", &Material::emission);
HP_REGISTER(MeshRenderer)
    .field("materials", &MeshRenderer::materials)
    .field("castShadows", &MeshRenderer::castShadows)
    .field("receiveShadows", &MeshRenderer::receiveShadows)
    .field("groundContact", &MeshRenderer::groundContact)
    .field("contactStrip", &MeshRenderer::contactStrip);

void Material::copyPropertiesFrom(const Material& other) {
    color = other.color;
    texture = other.texture;
    emission = other.emission;
}

// The empty check comes first because front() on an empty vector is undefined. Later entries are
// not tried when the first is null.
Material* MeshRenderer::material() const {
    return materials.empty() ? nullptr : materials.front().tryGet();
}

}  // namespace hp
