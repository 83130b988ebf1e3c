/*
 * Validates and stores triangle meshes, and gives a MeshFilter a mesh of its own to edit. The
 * single-array setters combine their new array with the two stored ones and go through setData,
 * which accepts all three or changes nothing. The version rises with each accepted change, so a
 * reader can compare it to notice new data.
 */
#include "engine/media/mesh.hpp"

#include <fmt/format.h>

#include <cmath>
#include <memory>

#include "engine/core/log.hpp"
#include "engine/core/world.hpp"
#include "engine/reflect/registry.hpp"

namespace hp {
namespace {

// Scene data reaches the setters through the registry, which cannot carry their refusal.
template <class V, std::string (Mesh::*Set)(V)>
auto loggedSetter(const char* field) {
    // A refused value is logged and the mesh keeps what it had.
    return [field](Mesh& m, V v) {
        std::string e = (m.*Set)(std::move(v));
        if (!e.empty()) log::error("{}: Mesh.{}: {}", m.describe(), field, e);
    };
}

}  // namespace

HP_REGISTER(Mesh)
    .field("primitive", &Mesh::primitive)
    .field("closed", &Mesh::closed)
    .property("positions", &Mesh::positions,
              loggedSetter<std::vector<Vec3>, &Mesh::setPositions>("positions"))
    .property("indices", &Mesh::indices,
              loggedSetter<std::vector<int32_t>, &Mesh::setIndices>("indices"))
    .property("colors", &Mesh::colors,
              loggedSetter<std::vector<Color>, &Mesh::setColors>("colors"));
HP_REGISTER(MeshFilter).field("mesh", &MeshFilter::mesh).field("primitive", &MeshFilter::primitive);

// --- Mesh ---

std::string Mesh::check(const std::vector<Vec3>& positions, const std::vector<int32_t>& indices,
                        const std::vector<Color>& colors) {
    if (indices.size() % 3 != 0)
        return fmt::format("{} indices is not a whole number of triangles", indices.size());
    // Four positions allow indices 0 to 3; with no positions, any index is refused.
    for (size_t i = 0; i < indices.size(); ++i)
        if (indices[i] < 0 || static_cast<size_t>(indices[i]) >= positions.size())
            return fmt::format("indices[{}] = {} is out of range ({} positions)", i, indices[i],
                               positions.size());
    // Colors are optional, but once present there must be one per position.
    if (!colors.empty() && colors.size() != positions.size())
        return fmt::format("{} colors for {} positions", colors.size(), positions.size());
    for (size_t i = 0; i < positions.size(); ++i) {
        const Vec3& p = positions[i];
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
            return fmt::format("positions[{}] is not a finite point", i);
    }
    return {};
}

std::string Mesh::setData(std::vector<Vec3> positions, std::vector<int32_t> indices,
                          std::vector<Color> colors) {
    // Checking comes before the moves, so a refusal leaves the arrays and version untouched.
    std::string e = check(positions, indices, colors);
    if (!e.empty()) return e;
    positions_ = std::move(positions);
    indices_ = std::move(indices);
    colors_ = std::move(colors);
    ++version_;
    return {};
}

std::string Mesh::setPositions(std::vector<Vec3> positions) {
    // The stored arrays are checked against the new one, so positions must be in place before
    // indices that use them. Changing the number of positions on a colored mesh is refused here;
    // pass all three arrays to setData instead.
    return setData(std::move(positions), indices_, colors_);
}

std::string Mesh::setIndices(std::vector<int32_t> indices) {
    return setData(positions_, std::move(indices), colors_);
}

std::string Mesh::setColors(std::vector<Color> colors) {
    return setData(positions_, indices_, std::move(colors));
}

// Empties all three arrays together, which keeps them consistent without a check. `primitive` and
// `closed` stay as they are.
void Mesh::clear() {
    positions_.clear();
    indices_.clear();
    colors_.clear();
    ++version_;
}

// --- MeshFilter ---

PrimitiveType MeshFilter::shape() const {
    // An assigned mesh decides the shape; the filter's own field counts only without one.
    if (const Mesh* m = mesh.tryGet()) return m->primitive;
    return primitive;
}

Mesh& MeshFilter::ownMesh() {
    // The earlier private mesh is reused only while it is alive and still assigned. If `mesh` was
    // pointed elsewhere since, a new one is made from that.
    if (Mesh* m = own_.tryGet(); m && mesh == own_) return *m;
    auto created = std::make_unique<Mesh>();
    created->setClassInfo(Registry::global().find<Mesh>());
    created->setName(fmt::format("{}#mesh{}", gameObject().path(), handleIndex()));
    // Copies the arrays, so edits to the new mesh do not show on other filters using the shared
    // one.
    if (const Mesh* shared = mesh.tryGet()) {
        created->primitive = shared->primitive;
        created->setData(shared->positions(), shared->indices(), shared->colors());
    }
    Scene* scene = gameObject().scene();
    // An object outside any scene puts its mesh in the active scene, which takes ownership; the
    // filter keeps only references.
    if (!scene) scene = &world().activeScene();
    auto& m = static_cast<Mesh&>(scene->addAsset(std::move(created)));
    own_ = Ref<Mesh>(&m);
    mesh = own_;
    return m;
}

}  // namespace hp
