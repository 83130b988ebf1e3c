#include "engine/render/textures.hpp"

#include <stb_image.h>

#include "engine/core/log.hpp"

namespace hp {

TextureCache::~TextureCache() {
    for (auto& [file, e] : entries_)
        if (e.id) glDeleteTextures(1, &e.id);
}

std::filesystem::path TextureCache::find(const std::string& file) const {
    std::filesystem::path p(file);
    std::error_code ec;
    if (p.is_absolute()) return std::filesystem::exists(p, ec) ? p : std::filesystem::path();
    for (const auto& dir : dirs_)
        if (std::filesystem::exists(dir / p, ec)) return dir / p;
    return {};
}

GLuint TextureCache::get(const std::string& file) {
    if (file.empty()) return 0;
    if (auto it = entries_.find(file); it != entries_.end()) return it->second.id;
    Entry& e = entries_[file];  // a failure is remembered too: logged once, not every frame
    std::filesystem::path path = find(file);
    if (path.empty()) {
        std::string where;
        for (const auto& d : dirs_) where += (where.empty() ? "" : ", ") + d.string();
        log::error("render: picture '{}' not found (looked in {})", file,
                   where.empty() ? "no folders" : where);
        return 0;
    }
    int w = 0, h = 0, channels = 0;
    unsigned char* pixels = stbi_load(path.c_str(), &w, &h, &channels, 4);
    if (!pixels) {
        log::error("render: cannot read picture {}: {}", path.string(), stbi_failure_reason());
        return 0;
    }
    upload(e, pixels, w, h);
    return e.id;
}

GLuint TextureCache::getEncoded(const std::string& key, const std::string& bytes) {
    if (auto it = entries_.find(key); it != entries_.end()) return it->second.id;
    Entry& e = entries_[key];
    int w = 0, h = 0, channels = 0;
    unsigned char* pixels =
        stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                              static_cast<int>(bytes.size()), &w, &h, &channels, 4);
    if (!pixels) {
        log::error("render: cannot read picture {}: {}", key, stbi_failure_reason());
        return 0;
    }
    upload(e, pixels, w, h);
    return e.id;
}

void TextureCache::upload(Entry& e, unsigned char* pixels, int w, int h) {
    glGenTextures(1, &e.id);
    glBindTexture(GL_TEXTURE_2D, e.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    // Clamped: a UI picture must not bleed its far edge into its near one.
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    stbi_image_free(pixels);
    e.width = w;
    e.height = h;
    gl::checkErrors("texture upload");
}

std::pair<int, int> TextureCache::size(const std::string& file) const {
    auto it = entries_.find(file);
    if (it == entries_.end()) return {0, 0};
    return {it->second.width, it->second.height};
}

}  // namespace hp
