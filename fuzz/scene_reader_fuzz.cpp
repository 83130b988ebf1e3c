// Scene reader: any bytes as a scene file. Parsing, validation, building, one frame of the
// built scene and writing it back must never crash, leak or hang.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/core/log.hpp"
#include "engine/core/world.hpp"
#include "engine/scene/scene_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        hp::log::setLevel(hp::LogLevel::off);
        return true;
    }();
    (void)quiet;
    hp::World world;
    hp::Scene& scene = world.replaceActiveScene("Fuzz", -1);
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto result = hp::readSceneText(world, scene, text, "fuzz.scene.json");
    if (result.ok) {
        world.activateScene(scene);
        world.frame(1.f / 60.f);
        (void)hp::writeScene(scene);
    }
    return 0;
}
