/*
 * Turns names into GL textures and keeps each one until the cache is destroyed. get() looks in the
 * entry map first; a new name gets its entry before any work that can fail, then is either
 * computed texel by texel or read from disk, decoded by stb_image and uploaded. getEncoded() does
 * the same for bytes in memory and uses the same map, so its keys and the file names must not
 * collide. Generated grounds are also listed for worldMapped(). Loading and destruction both need
 * the GL context to be current.
 */
#include "engine/render/textures.hpp"
#include "engine/core/file_read.hpp"

#include <stb_image.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/core/log.hpp"

namespace hp {
namespace {

constexpr int kSize = 128;

// Tileable value noise: a lattice of `cells` per side, wrapped, smoothly interpolated.
float noise(float x, float y, int cells, uint32_t seed) {
    // Both indexes wrap, and the added cells bring negative ones back into range: with 4 cells,
    // index 4 reads the value of 0 and -1 that of 3, so opposite edges of the texture meet without
    // a seam.
    auto lattice = [&](int i, int j) {
        uint32_t h = static_cast<uint32_t>((i % cells + cells) % cells) * 73856093u ^
                     static_cast<uint32_t>((j % cells + cells) % cells) * 19349663u ^ seed;
        // Unsigned arithmetic, so overflow wraps in a defined way and the same seed gives the same
        // texture on each run.
        h = (h ^ (h >> 13)) * 1274126177u;
        return static_cast<float>((h >> 8) & 0xffff) / 65535.f;
    };
    const float fx = x * static_cast<float>(cells), fy = y * static_cast<float>(cells);
    const int i = static_cast<int>(std::floor(fx)), j = static_cast<int>(std::floor(fy));
    float u = fx - static_cast<float>(i), v = fy - static_cast<float>(j);
    // Weights with zero slope at both ends, so no crease shows along the lattice lines: 0.25
    // becomes 0.156, while 0.5 stays.
    u = u * u * (3 - 2 * u);
    v = v * v * (3 - 2 * v);
    const float a = lattice(i, j), b = lattice(i + 1, j), c = lattice(i, j + 1),
                d = lattice(i + 1, j + 1);
    return (a * (1 - u) + b * u) * (1 - v) + (c * (1 - u) + d * u) * v;
}

// The weights add up to 1, which keeps the sum within 0 to 1, and each octave has a whole number
// of cells, which keeps it tiling.
float fbm(float x, float y, uint32_t seed) {
    return 0.5f * noise(x, y, 4, seed) + 0.3f * noise(x, y, 16, seed + 1) +
           0.2f * noise(x, y, 64, seed + 2);
}

// 1 over the middle quarter, easing to 0 at both ends of [0, 1]: occlusion falls off quickly
// away from where an object stands.
float contactFalloff(float t) {
    // Full from t = 0.375 to 0.625. At 0.1875, d is 0.5, s is 0.5 and the result 0.25.
    const float d = std::clamp((1 - std::abs(2 * t - 1)) / 0.75f, 0.f, 1.f);
    const float s = d * d * (3 - 2 * d);
    return s * s;
}

struct GroundLook {
    const char* name;
    float low, high;  // brightness range
    float grain;      // share of fine speckle
    uint32_t seed;
};
constexpr GroundLook kGrounds[] = {
    {"ground/asphalt", 0.78f, 1.f, 0.6f, 11},    {"ground/grass", 0.72f, 1.f, 0.35f, 23},
    {"ground/dirt", 0.7f, 1.f, 0.3f, 37},        {"ground/snow", 0.9f, 1.f, 0.2f, 41},
    {"ground/packedsnow", 0.74f, 1.f, 0.5f, 47}, {"ground/sand", 0.82f, 1.f, 0.25f, 53},
    {"ground/worn", 0.66f, 0.95f, 0.55f, 59}};

}  // namespace

// Failed names stay in the map with id 0 and own nothing to delete.
TextureCache::~TextureCache() {
    for (auto& [file, e] : entries_)
        if (e.id) glDeleteTextures(1, &e.id);
}

// Only inside the asset folders: a scene cannot name /etc/passwd or climb out with "..".
std::filesystem::path TextureCache::find(const std::string& file) const {
    std::filesystem::path p(file);
    // With an error code, exists() answers false for a folder it cannot examine instead of
    // throwing, and the search goes on to the next one.
    std::error_code ec;
    if (!assetNameProblem(file).empty()) return {};
    for (const auto& dir : dirs_)
        if (std::filesystem::exists(dir / p, ec)) return dir / p;
    return {};
}

// Id 0 means no texture and never matches. The linear search is short: get() generates a name
// once, so the list holds at most one id per ground.
bool TextureCache::worldMapped(GLuint id) const {
    return id && std::find(worldMapped_.begin(), worldMapped_.end(), id) != worldMapped_.end();
}

// Starts from opaque white. The fx textures change alpha only, leaving the hue to whoever draws
// them; the grounds change colour only and stay opaque. An unknown name leaves the entry at id 0.
GLuint TextureCache::generate(const std::string& name, Entry& e) {
    std::vector<uint8_t> px(static_cast<size_t>(kSize * kSize * 4), 255);
    const GroundLook* look = nullptr;
    for (const auto& g : kGrounds)
        if (name == g.name) look = &g;
    const bool smoke = name == "fx/smoke", clouds = name == "fx/clouds";
    const bool contact = name == "fx/contact", strip = name == "fx/contactstrip";
    if (!look && !smoke && !clouds && !contact && !strip) {
        log::error("render: no generated texture named '{}'", name);
        return 0;
    }
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            uint8_t* p = &px[static_cast<size_t>((y * kSize + x) * 4)];
            // Sampled at texel centres, so the pattern is symmetric: the first column lies at
            // 0.0039 and the last at 0.9961.
            const float u = (static_cast<float>(x) + 0.5f) / kSize;
            const float v = (static_cast<float>(y) + 0.5f) / kSize;
            if (clouds) {
                // Puffy cover: broad noise cut off softly, so blue shows between the clouds.
                const float n = 0.6f * noise(u, v, 4, 71) + 0.4f * noise(u, v, 12, 73);
                // Noise up to 0.5 is clear sky, 0.6 gives alpha 89, and from about 0.79 the cover
                // is full.
                p[3] = static_cast<uint8_t>(255 * std::clamp((n - 0.5f) * 3.5f, 0.f, 1.f));
                continue;
            }
            if (contact || strip) {
                // Ground darkening where something stands: darkest under its foot in the
                // middle, fading to nothing at the edges; a strip fades across only.
                p[3] = static_cast<uint8_t>(255 * contactFalloff(u) *
                                            (strip ? 1.f : contactFalloff(v)));
                continue;
            }
            if (smoke) {
                // The distance is 1 at the middle of an edge and more in the corners, so alpha has
                // reached 0 at the border. The noise factor stays between 0.8 and 1 and cannot
                // push alpha past 255.
                const float r = std::hypot(u - 0.5f, v - 0.5f) * 2;
                const float a = std::clamp(1 - r, 0.f, 1.f);
                p[3] = static_cast<uint8_t>(255 * a * a * (0.8f + 0.2f * noise(u, v, 8, 5)));
                continue;
            }
            // 64 cells over 128 texels, so a speckle is about two texels wide. For asphalt, fbm
            // 0.5 and grain 1 mix to 0.8, which gives brightness 0.956 and a byte of 243.
            const float grain = noise(u, v, kSize / 2, look->seed + 7);
            const float n = fbm(u, v, look->seed) * (1 - look->grain) + grain * look->grain;
            const float k = look->low + (look->high - look->low) * n;
            const auto c = static_cast<uint8_t>(std::clamp(k, 0.f, 1.f) * 255);
            p[0] = p[1] = p[2] = c;
        }
    // The texture stays bound to the active unit and the unpack alignment stays at 1 afterwards,
    // so callers must not count on their earlier binding.
    glGenTextures(1, &e.id);
    glBindTexture(GL_TEXTURE_2D, e.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kSize, kSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    glGenerateMipmap(GL_TEXTURE_2D);
    // Nearest mip level: software GL pays for every blend on the biggest surfaces on screen.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    const GLint wrap = smoke || contact || strip ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    e.width = e.height = kSize;
    // The clouds repeat as well but are not listed: only grounds are laid by world position.
    if (look) worldMapped_.push_back(e.id);
    gl::checkErrors("generated texture");
    return e.id;
}

GLuint TextureCache::get(const std::string& file) {
    if (file.empty()) return 0;
    // An entry with id 0 is an answer too, so a name that failed is not tried again, even after
    // the search folders change.
    if (auto it = entries_.find(file); it != entries_.end()) return it->second.id;
    Entry& e = entries_[file];  // a failure is remembered too: logged once, not every frame
    // These prefixes never reach the disk, so a picture file stored under such a name is not read.
    if (file.starts_with("ground/") || file.starts_with("fx/")) return generate(file, e);
    std::filesystem::path path = find(file);
    if (path.empty()) {
        std::string where;
        for (const auto& d : dirs_) where += (where.empty() ? "" : ", ") + d.string();
        log::error("render: picture '{}' not found (looked in {})", file,
                   where.empty() ? "no folders" : where);
        return 0;
    }
    // A regular file of a picture's size only: a FIFO or a device there never blocks the frame.
    FileRead read = readRegularFile(path, fileLimit::picture);
    if (!read.ok()) {
        log::error("render: cannot read picture {}: {}", path.string(), read.error);
        return 0;
    }
    int w = 0, h = 0, channels = 0;
    // The final 4 asks for RGBA whatever the file holds, which is the layout upload() hands to GL;
    // channels only receives the file's own count.
    unsigned char* pixels =
        stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(read.bytes.data()),
                              static_cast<int>(read.bytes.size()), &w, &h, &channels, 4);
    if (!pixels) {
        log::error("render: cannot read picture {}: {}", path.string(), stbi_failure_reason());
        return 0;
    }
    upload(e, pixels, w, h);
    return e.id;
}

// The bytes matter only the first time a key is seen: a changed picture needs a new key. A failed
// decode is remembered like a missing file.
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

// Takes ownership of the pixels, which must come from stb_image. glTexImage2D has copied them by
// the time they are freed.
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

// Never loads anything: a name not yet requested and one that failed both give 0 × 0, so call
// get() or getEncoded() first.
std::pair<int, int> TextureCache::size(const std::string& file) const {
    auto it = entries_.find(file);
    if (it == entries_.end()) return {0, 0};
    return {it->second.width, it->second.height};
}

}  // namespace hp
