#pragma once
// GPU copies of the geometry the scene draws: the primitives (made once), game-written meshes
// (re-uploaded when their version changes) and heightfield terrain (rebuilt when its heights
// change). Entries whose source is gone or unused for a while are freed.
#include <array>
#include <cstdint>
#include <unordered_map>

#include "engine/render/gl.hpp"
#include "engine/render/primitives.hpp"

namespace hp {

class HeightfieldCollider;
class Mesh;

struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei indexCount = 0;
    Vec3 center{0, 0, 0};  // bounding sphere in the mesh's own space
    float radius = 0;
    bool translucent = false;
    bool doubleSided = false;
};

class MeshCache {
  public:
    // Instance data lives in one buffer shared by every mesh; each mesh's vertex array has it
    // bound at attributes 3..8 (see SceneRenderer).
    explicit MeshCache(GLuint instanceBuffer);
    ~MeshCache();
    MeshCache(const MeshCache&) = delete;
    MeshCache& operator=(const MeshCache&) = delete;

    // `coarse`: the low-detail version (round shapes far away, shadow casters).
    const GpuMesh* primitive(PrimitiveType type, bool coarse = false) const;
    // Null when the mesh has no triangles.
    const GpuMesh* custom(const Mesh& mesh, int64_t frame);
    const GpuMesh* heightfield(const HeightfieldCollider& terrain, int64_t frame);
    // Frees entries not used for a while (their objects went away with a scene).
    void collect(int64_t frame);

    size_t customCount() const { return custom_.size() + terrain_.size(); }

  private:
    struct Entry {
        uint32_t generation = 0;
        uint64_t version = 0;
        int64_t lastUsed = 0;
        GpuMesh gpu;
    };
    void upload(GpuMesh& gpu, const MeshData& data);
    void release(GpuMesh& gpu);

    GLuint instanceBuffer_;
    std::array<GpuMesh, 7> primitives_{}, coarse_{};
    std::unordered_map<uint32_t, Entry> custom_;
    std::unordered_map<uint32_t, Entry> terrain_;
};

}  // namespace hp
