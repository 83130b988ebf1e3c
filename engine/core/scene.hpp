#pragma once
// A loaded scene: its root objects and the assets its file declared.
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/object.hpp"

namespace hp {

class GameObject;
class World;

// Shared data a scene declares once and many objects use (materials, clips, meshes).
class Asset : public Object {
  public:
    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }
    std::string describe() const override { return "$" + name_; }

  private:
    std::string name_;
};

class Scene {
  public:
    Scene(World& world, std::string name, int buildIndex, bool keepAlive = false);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return name_; }
    int buildIndex() const { return buildIndex_; }
    const std::string& path() const { return path_; }
    void setPath(std::string p) { path_ = std::move(p); }
    bool isKeepAlive() const { return keepAlive_; }
    World& world() const { return world_; }

    std::span<const std::unique_ptr<GameObject>> roots() const { return roots_; }
    // Root object by name, or a path "Root/Child".
    GameObject* find(std::string_view path) const;

    Asset& addAsset(std::unique_ptr<Asset> a);
    Asset* asset(std::string_view name) const;
    std::span<const std::unique_ptr<Asset>> assets() const { return assets_; }

  private:
    friend class World;
    friend class GameObject;

    World& world_;
    std::string name_;
    std::string path_;
    int buildIndex_;
    bool keepAlive_;
    std::vector<std::unique_ptr<GameObject>> roots_;
    std::vector<std::unique_ptr<Asset>> assets_;
};

}  // namespace hp
