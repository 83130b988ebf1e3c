#pragma once
// Picture files (PNG, JPEG) as GL textures, for sprites and material textures. Paths are
// relative to the assets folder; the first search folder that has the file wins. A missing or
// unreadable file is logged once and reads as no texture (0), so the object draws untextured.
//
// Names under "ground/" and "fx/" are made here, not read: tiling surface textures that the 3D
// pass maps by world position ("ground/asphalt", "ground/grass", "ground/dirt", "ground/snow",
// "ground/packedsnow", "ground/sand", and "ground/worn" for paint, kerbs and walls), a soft
// round "fx/smoke" for particles, a tiling cloud cover "fx/clouds" for the sky, and the ground
// darkening under things that stand on it: "fx/contact" (soft on all sides) and
// "fx/contactstrip" (soft across its width only, for walls). They are close to white so the
// material's colour still decides the hue.
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/render/gl.hpp"

namespace hp {

class TextureCache {
  public:
    TextureCache() = default;
    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    void setSearchDirs(std::vector<std::filesystem::path> dirs) { dirs_ = std::move(dirs); }
    const std::vector<std::filesystem::path>& searchDirs() const { return dirs_; }

    // The texture for a file, loading it on first use; 0 when it cannot be had.
    GLuint get(const std::string& file);
    // The texture of a picture already in memory (PNG or JPEG bytes), cached under `key`.
    GLuint getEncoded(const std::string& key, const std::string& bytes);
    // Pixel size of a loaded texture (0 × 0 when unknown).
    std::pair<int, int> size(const std::string& file) const;
    // Whether a texture is a tiling ground texture, mapped by world position.
    bool worldMapped(GLuint id) const;

  private:
    struct Entry {
        GLuint id = 0;
        int width = 0, height = 0;
    };
    std::filesystem::path find(const std::string& file) const;
    void upload(Entry& e, unsigned char* pixels, int w, int h);
    GLuint generate(const std::string& name, Entry& e);

    std::vector<std::filesystem::path> dirs_;
    std::unordered_map<std::string, Entry> entries_;
    std::vector<GLuint> worldMapped_;
};

}  // namespace hp
