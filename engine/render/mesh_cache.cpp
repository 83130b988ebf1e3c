/*
 * Keeps geometry on the GPU and hands out pointers to it for drawing. Primitives are uploaded in
 * the constructor, while custom meshes and terrain are uploaded on first request and again when
 * their generation or version differs from the stored one. Each request stamps the entry with the
 * caller's frame number, which collect() compares with its own, so both must come from the same
 * counter. A GL context has to be current from construction to destruction.
 */
#include "engine/render/mesh_cache.hpp"

#include <cstddef>
#include <cstring>

#include "engine/media/mesh.hpp"
#include "engine/physics/mesh_collider.hpp"

namespace hp {
namespace {

constexpr int64_t kKeepUnused = 120;  // frames an unused upload is kept (a blinking object)

// Runs over all samples on each heightfield() call, so its cost grows with the grid even when
// nothing changed.
uint64_t hashHeights(const HeightfieldCollider& t) {
    // FNV-1a over the samples and the grid shape: the collider has no version counter.
    uint64_t h = 1469598103934665603ull;
    auto mix = [&](const void* p, size_t n) {
        auto* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    };
    mix(t.heights().data(), t.heights().size() * sizeof(float));
    int32_t rx = t.resolutionX(), rz = t.resolutionZ();
    Vec3 s = t.size();
    mix(&rx, sizeof rx);
    mix(&rz, sizeof rz);
    mix(&s, sizeof s);
    return h;
}

}  // namespace

MeshCache::MeshCache(GLuint instanceBuffer) : instanceBuffer_(instanceBuffer) {
    for (size_t i = 0; i < primitives_.size(); ++i) {
        auto type = static_cast<PrimitiveType>(i);
        upload(primitives_[i], buildPrimitive(type));
        // Shapes without a coarse version keep vao 0 in coarse_, which primitive() takes as the
        // sign to return the full one.
        bool round = type == PrimitiveType::sphere || type == PrimitiveType::capsule ||
                     type == PrimitiveType::cylinder;
        if (round) upload(coarse_[i], buildPrimitive(type, true));
    }
}

MeshCache::~MeshCache() {
    for (auto& p : primitives_) release(p);
    for (auto& p : coarse_) release(p);
    for (auto& [k, e] : custom_) release(e.gpu);
    for (auto& [k, e] : terrain_) release(e.gpu);
}

const GpuMesh* MeshCache::primitive(PrimitiveType type, bool coarse) const {
    auto i = static_cast<size_t>(type);
    if (i >= primitives_.size()) return nullptr;
    return coarse && coarse_[i].vao ? &coarse_[i] : &primitives_[i];
}

// The handle index alone does not identify a mesh, so an entry made for another generation under
// the same index is refilled. The returned pointer stays valid until collect() erases the entry,
// since unordered_map does not move its elements when it grows.
const GpuMesh* MeshCache::custom(const Mesh& mesh, int64_t frame) {
    Entry& e = custom_[mesh.handleIndex()];
    bool stale =
        e.gpu.vao == 0 || e.generation != mesh.handleGeneration() || e.version != mesh.version();
    if (stale) {
        upload(e.gpu, buildCustomMesh(mesh));
        e.generation = mesh.handleGeneration();
        e.version = mesh.version();
    }
    // Stamped even when the mesh is empty, so an empty mesh in use is not rebuilt each frame.
    e.lastUsed = frame;
    return e.gpu.indexCount > 0 ? &e.gpu : nullptr;
}

const GpuMesh* MeshCache::heightfield(const HeightfieldCollider& terrain, int64_t frame) {
    Entry& e = terrain_[terrain.handleIndex()];
    uint64_t version = hashHeights(terrain);
    if (e.gpu.vao == 0 || e.generation != terrain.handleGeneration() || e.version != version) {
        upload(e.gpu, buildHeightfield(terrain.heights(), terrain.resolutionX(),
                                       terrain.resolutionZ(), terrain.size()));
        e.generation = terrain.handleGeneration();
        e.version = version;
    }
    e.lastUsed = frame;
    return e.gpu.indexCount > 0 ? &e.gpu : nullptr;
}

void MeshCache::collect(int64_t frame) {
    for (auto* map : {&custom_, &terrain_})
        for (auto it = map->begin(); it != map->end();) {
            // An entry last used in frame 100 survives collect(220) and is freed by collect(221).
            if (frame - it->second.lastUsed > kKeepUnused) {
                release(it->second.gpu);
                it = map->erase(it);
            } else {
                ++it;
            }
        }
}

void MeshCache::upload(GpuMesh& gpu, const MeshData& data) {
    if (!gpu.vao) {
        glGenVertexArrays(1, &gpu.vao);
        glGenBuffers(1, &gpu.vbo);
        glGenBuffers(1, &gpu.ibo);
        glBindVertexArray(gpu.vao);
        // glVertexAttribPointer records the buffer bound at that moment, so the vertex buffer must
        // be bound before the attributes are described.
        glBindBuffer(GL_ARRAY_BUFFER, gpu.vbo);
        const auto stride = static_cast<GLsizei>(sizeof(RenderVertex));
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(offsetof(RenderVertex, position)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(offsetof(RenderVertex, uv)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(offsetof(RenderVertex, color)));
        glEnableVertexAttribArray(9);
        glVertexAttribPointer(9, 3, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(offsetof(RenderVertex, normal)));
        glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
        for (GLuint a = 3; a <= 8; ++a) {
            glEnableVertexAttribArray(a);
            glVertexAttribDivisor(a, 1);
        }
        // The vertex array remembers its element buffer, so a later upload gets it back by binding
        // the vertex array alone.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.ibo);
    } else {
        glBindVertexArray(gpu.vao);
    }
    // The GL_ARRAY_BUFFER binding is not part of the vertex array, and the branch above leaves the
    // instance buffer there, so both paths bind the vertex buffer again.
    glBindBuffer(GL_ARRAY_BUFFER, gpu.vbo);
    glBufferData(GL_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(data.vertices.size() * sizeof(RenderVertex)),
                 data.vertices.data(), GL_DYNAMIC_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(data.indices.size() * sizeof(uint32_t)),
                 data.indices.data(), GL_DYNAMIC_DRAW);
    glBindVertexArray(0);
    gpu.indexCount = static_cast<GLsizei>(data.indices.size());
    gpu.center = (data.boundsMin + data.boundsMax) * 0.5f;
    // Half the diagonal of the bounding box: a 1 × 1 × 1 box gives about 0.866. For a sphere of
    // diameter 1 it is the same 0.866, larger than needed but still enclosing.
    gpu.radius = glm::length(data.boundsMax - data.boundsMin) * 0.5f;
    gpu.translucent = data.translucent;
    gpu.doubleSided = data.doubleSided;
    gl::checkErrors("mesh upload");
}

// Clearing the struct makes a second release do nothing and lets upload() create fresh GL objects
// for it.
void MeshCache::release(GpuMesh& gpu) {
    if (gpu.vao) glDeleteVertexArrays(1, &gpu.vao);
    if (gpu.vbo) glDeleteBuffers(1, &gpu.vbo);
    if (gpu.ibo) glDeleteBuffers(1, &gpu.ibo);
    gpu = {};
}

}  // namespace hp
