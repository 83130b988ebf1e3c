// modepics: draws the mode buttons' pictures from the studio scene the scene generator writes,
// with the game's own meshes, on the CPU: the same files from the same sources on any machine,
// and no GL needed at build time. Each root object with an "Eye" child becomes <root id>.png,
// its background transparent so the button's colour shows through.
//   hp_modepics STUDIO.scene.json OUT_DIR
#include <stb_image_write.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/core/gameobject.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/world.hpp"
#include "engine/media/camera.hpp"
#include "engine/media/light.hpp"
#include "engine/scene/scene_file.hpp"
#include "tools/modepics/raster.hpp"

namespace {

constexpr int kWidth = 256, kHeight = 192;  // 4:3, twice the button's picture size
constexpr int kSamples = 3;                 // per side, for the edges

// The first directional light's direction, or a light from above and in front.
hp::Vec3 sunDirection(hp::Scene& scene) {
    for (const auto& root : scene.roots())
        if (auto* light = root->getComponent<hp::Light>())
            if (light->lightType == hp::LightType::directional)
                return root->transform().rotation() * hp::Vec3(0, 0, 1);
    return glm::normalize(hp::Vec3(0.3f, -1, 0.4f));
}

bool draw(hp::GameObject& root, hp::Vec3 sun, const std::filesystem::path& file) {
    hp::GameObject* eye = nullptr;
    for (auto& child : root.children())
        if (child->name() == "Eye") eye = child.get();
    const auto* camera = eye ? eye->getComponent<hp::Camera>() : nullptr;
    if (!camera) return true;  // not a picture
    modepics::Model model = modepics::gather(root);
    modepics::View view{eye->transform().rotation(), camera->fieldOfView,
                        static_cast<float>(kWidth) / kHeight};
    modepics::Canvas canvas(kWidth * kSamples, kHeight * kSamples);
    modepics::render(model, modepics::fit(view, model), sun, canvas);
    const std::vector<uint8_t> rgba = canvas.downsample(kSamples);
    if (stbi_write_png(file.c_str(), kWidth, kHeight, 4, rgba.data(), kWidth * 4) == 0) {
        std::fprintf(stderr, "modepics: cannot write %s\n", file.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s STUDIO.scene.json OUT_DIR\n", argv[0]);
        return 2;
    }
    hp::World world;
    hp::Scene& scene = world.replaceActiveScene("ModeStudio", -1);
    hp::SceneLoadResult loaded = hp::readSceneFile(world, scene, argv[1]);
    if (!loaded.ok) {
        for (const auto& p : loaded.problems) std::fprintf(stderr, "%s\n", p.toString().c_str());
        return 1;
    }
    world.activateScene(scene);
    const std::filesystem::path out = argv[2];
    std::filesystem::create_directories(out);
    const hp::Vec3 sun = sunDirection(scene);
    for (const auto& root : scene.roots())
        if (!draw(*root, sun, out / (root->name() + ".png"))) return 1;
    return 0;
}
