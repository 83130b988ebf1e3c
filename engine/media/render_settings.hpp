#pragma once
// Per-scene look settings the game may change at run time. The sky: without a sky material the
// active camera's clear colour is the sky; with one, the material's colour takes its place.
// A scene load drops the sky material, so every scene starts with its cameras' own sky.
#include "engine/core/object.hpp"
#include "engine/core/world.hpp"
#include "engine/media/renderer.hpp"

namespace hp {

class RenderSettings : public System {
  public:
    explicit RenderSettings(World&) {}
    static RenderSettings& of(World& world) { return world.system<RenderSettings>(); }

    Ref<Material> skybox;

    // The colour of the sky straight up: the sky material's, else `cameraColor`.
    Color skyColor(const Color& cameraColor) const {
        const Material* m = skybox.tryGet();
        return m ? m->color : cameraColor;
    }

    void sceneUnloaded(Scene&) override { skybox.reset(); }
};

}  // namespace hp
