// scenegen: writes the generated scenes and the build list into a folder.
//   hp_scenegen OUT_DIR [--studio STUDIO_DIR]
#include <CLI/CLI.hpp>

#include <filesystem>
#include <fstream>
#include <iostream>

#include "game/foundation/scene_names.hpp"
#include "scenes.hpp"

namespace fs = std::filesystem;
using namespace scenegen;

namespace {

bool write(const fs::path& file, const Json& j) {
    std::ofstream out(file);
    // Compact: the largest scene is 0.6 MB instead of 1.5 MB indented, and a cold load reads
    // every byte of it.
    out << j.dump() << '\n';
    return bool(out);
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"hp_scenegen: writes the generated scenes and the build list scenes.json"};
    std::string out, studio;
    app.add_option("out_dir", out, "folder to write into (made if missing)")->required();
    app.add_option("--studio", studio, "folder for the mode pictures' studio scene");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e) == 0 ? 0 : 2;
    }
    const fs::path dir = out;
    try {
        fs::create_directories(dir);
        const SceneFile scenes[] = {
            splashScene(),        menuScene(),         selectionScene(),   transportScene(false),
            transportScene(true), parkingScene(false), parkingScene(true), offroadScene()};
        for (const SceneFile& s : scenes)
            if (!write(dir / (s.name + ".scene.json"), s.json())) {
                std::cerr << "scenegen: cannot write " << s.name << "\n";
                return 1;
            }
        // The build list: the splash and consent screen first, the menu at index 1, then the
        // selection scene and the levels.
        Json list = Json::array();
        for (std::string_view name : hp::game::scenes::buildList) list.push_back(name);
        if (!write(dir / "scenes.json", Json{{"scenes", list}})) return 1;
        if (!studio.empty()) {
            fs::create_directories(studio);
            if (!write(fs::path(studio) / "ModeStudio.scene.json", modeStudioScene().json()))
                return 1;
        }
    } catch (const std::exception& e) {
        std::cerr << "scenegen: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
