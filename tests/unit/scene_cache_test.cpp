// Reloading a scene reuses its checked document only while the file is unchanged.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "engine/core/world.hpp"
#include "engine/scene/scene_document.hpp"
#include "engine/scene/scene_manager.hpp"

namespace hp {
namespace {

void writeScene(const std::filesystem::path& file, const char* rootName) {
    std::ofstream(file) << R"({"name": "Cached", "objects": [{"name": ")" << rootName << R"("}]})";
}

TEST(SceneDocumentCache, ReloadSeesAChangedFile) {
    auto dir = std::filesystem::path(testing::TempDir()) / "scene_cache";
    std::filesystem::create_directories(dir);
    auto file = dir / "Cached.scene.json";
    writeScene(file, "First");
    World world;
    SceneManager& scenes = SceneManager::of(world);
    scenes.addSearchDir(dir);
    ASSERT_TRUE(scenes.loadSceneNow("Cached"));
    ASSERT_TRUE(scenes.loadSceneNow("Cached"));  // from the cached document
    EXPECT_NE(world.find("/First"), nullptr);
    EXPECT_EQ(world.activeScene().roots().size(), 1u);

    writeScene(file, "Second");
    // Make sure the modification time moves even on coarse file systems.
    std::filesystem::last_write_time(
        file, std::filesystem::last_write_time(file) + std::chrono::seconds(2));
    ASSERT_TRUE(scenes.loadSceneNow("Cached"));
    EXPECT_EQ(world.find("/First"), nullptr);
    EXPECT_NE(world.find("/Second"), nullptr);
}

// A folder opens as a stream on Linux; reading it must fail, not throw.
TEST(SceneDocumentCache, AFolderIsNotAReadableFile) {
    std::string text = "kept";
    EXPECT_FALSE(readTextFile(testing::TempDir(), text));
    EXPECT_EQ(text, "kept");
    const SceneDocument doc = readSceneDocumentFile(testing::TempDir());
    ASSERT_EQ(doc.problems.size(), 1u);
    EXPECT_NE(doc.problems[0].message.find("cannot read the file"), std::string::npos);
}

}  // namespace
}  // namespace hp
