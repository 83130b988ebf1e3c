#include "engine/scene/scene_check.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "engine/scene/scene_manager.hpp"

namespace hp {

namespace fs = std::filesystem;

namespace {

std::vector<SceneContract>& contracts() {
    static std::vector<SceneContract> list;
    return list;
}

constexpr std::string_view kSuffix = ".scene.json";

bool isSceneFile(const fs::path& p) {
    const std::string n = p.filename().string();
    return n.size() > kSuffix.size() && n.ends_with(kSuffix);
}

}  // namespace

void addSceneContract(SceneContract contract) {
    contracts().push_back(std::move(contract));
}

std::vector<SceneProblem> checkSceneFile(const fs::path& file) {
    SceneDocument doc = readSceneDocumentFile(file.string());
    std::vector<SceneProblem> out = std::move(doc.problems);
    doc.problems.clear();
    std::string stem = file.filename().string();
    if (stem.ends_with(kSuffix)) stem.resize(stem.size() - kSuffix.size());
    if (doc.json && !doc.name.empty() && doc.name != stem)
        out.push_back({doc.file, "", "name",
                       fmt::format("scene '{}' is in a file named for '{}'", doc.name, stem)});
    if (!out.empty()) return out;
    for (auto& contract : contracts()) {
        try {
            contract(doc, out);
        } catch (const std::exception& e) {
            out.push_back({doc.file, "", "", std::string("scene contract failed: ") + e.what()});
        }
    }
    return out;
}

std::vector<SceneProblem> checkSceneDir(const fs::path& dir) {
    std::vector<SceneProblem> out;
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        out.push_back({dir.string(), "", "", "not a folder"});
        return out;
    }
    const fs::path list = dir / "scenes.json";
    if (fs::exists(list, ec)) {
        std::vector<std::string> names;
        if (readBuildList(list, names, out)) {
            for (size_t i = 0; i < names.size(); ++i)
                if (!fs::exists(dir / (names[i] + std::string(kSuffix)), ec))
                    out.push_back(
                        {list.string(), "", fmt::format("scenes[{}]", i),
                         fmt::format("no file {}{} for '{}'", names[i], kSuffix, names[i])});
        }
    }
    std::vector<fs::path> files;
    for (auto& e : fs::directory_iterator(dir, ec))
        if (e.is_regular_file(ec) && isSceneFile(e.path())) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    for (auto& f : files) {
        auto problems = checkSceneFile(f);
        out.insert(out.end(), std::make_move_iterator(problems.begin()),
                   std::make_move_iterator(problems.end()));
    }
    return out;
}

}  // namespace hp
