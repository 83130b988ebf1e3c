// Scene reader: any bytes as a scene file. Parsing, validation, building, one frame of the
// built scene and writing it back must never crash, leak or hang; the scene reader's own JSON
// reader must agree with the JSON library's parser on every input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/core/log.hpp"
#include "engine/core/world.hpp"
#include "engine/scene/json_tree.hpp"
#include "engine/scene/scene_file.hpp"

namespace {

bool same(hp::JsonValue a, hp::JsonValue b) {
    using Type = hp::JsonValue::Type;
    if (a.type() != b.type() || a.size() != b.size()) return false;
    switch (a.type()) {
        case Type::boolean:
            return a.boolean() == b.boolean();
        case Type::integer:
        case Type::unsignedInteger: {
            int64_t x = 0, y = 0;
            const bool fx = a.integer(x), fy = b.integer(y);
            return fx == fy && x == y && a.number() == b.number();
        }
        case Type::real: {
            const double x = a.number(), y = b.number();
            return std::memcmp(&x, &y, sizeof x) == 0;
        }
        case Type::string:
            return a.text() == b.text();
        case Type::array:
        case Type::object:
            for (size_t i = 0; i < a.size(); ++i)
                if (a.key(i) != b.key(i) || !same(a[i], b[i])) return false;
            return true;
        default:
            return true;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        hp::log::setLevel(hp::LogLevel::off);
        return true;
    }();
    (void)quiet;
    std::string_view text(reinterpret_cast<const char*>(data), size);

    // What the own reader takes, the library takes the same; what it does not, parse leaves
    // to the library.
    std::string error, libraryError;
    auto own = hp::JsonTree::parseWithOwnReader(text);
    auto tree = hp::JsonTree::parse(text, error);
    auto library = hp::JsonTree::parseWithLibrary(text, libraryError);
    if (own && (!library || !same(own->root(), library->root()))) std::abort();
    if (!tree != !library || error != libraryError ||
        (tree && !same(tree->root(), library->root())))
        std::abort();
    std::string ownedError;
    auto owned = hp::JsonTree::parseOwned(std::string(text), ownedError);
    if (!owned != !library || ownedError != libraryError ||
        (owned && !same(owned->root(), library->root())))
        std::abort();

    hp::World world;
    hp::Scene& scene = world.replaceActiveScene("Fuzz", -1);
    auto result = hp::readSceneText(world, scene, text, "fuzz.scene.json");
    if (result.ok) {
        world.activateScene(scene);
        world.frame(1.f / 60.f);
        (void)hp::writeScene(scene);
    }
    return 0;
}
