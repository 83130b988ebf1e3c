#include "game/menu/picture_fetch.hpp"

#include <fstream>
#include <sstream>

#include "engine/core/world.hpp"

namespace hp::game {

// Until the engine's web request lands, file:// locations are read here, one frame later, as
// the web request delivers them.
Routine fetchPicture(World& world, std::string url, PictureResponse& out) {
    (void)world;
    co_await NextFrame{};
    constexpr std::string_view scheme = "file://";
    if (url.rfind(scheme, 0) != 0) {
        out.error = "unsupported location " + url;
        co_return;
    }
    const std::string path = url.substr(scheme.size());
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        out.error = "cannot open " + path;
        co_return;
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    out.status = 200;
    out.body = bytes.str();
}

}  // namespace hp::game
