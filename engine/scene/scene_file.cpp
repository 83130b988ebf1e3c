// Scene documents to objects: assets, the object tree, components, then field values with
// references resolved (two passes, so a field may name anything in the file).
#include "engine/scene/scene_file.hpp"

#include <fmt/format.h>

#include "engine/core/world.hpp"
#include "engine/reflect/registry.hpp"

namespace hp {
namespace {

class Builder {
  public:
    Builder(const SceneDocument& doc, World& world, Scene& scene)
        : doc_(doc), world_(world), scene_(scene) {}

    std::vector<SceneProblem> run() {
        makeAssets();
        makeObjects();
        for (size_t i = 0; i < doc_.assets.size(); ++i)
            if (Asset* a = assets_[i])
                setFields(*a, "$" + doc_.assets[i].name, doc_.assets[i].fields);
        for (size_t i = 0; i < doc_.objects.size(); ++i) {
            const DocObject& o = doc_.objects[i];
            for (size_t k = 0; k < o.components.size(); ++k)
                if (Component* c = comps_[compStart_[i] + k])
                    setFields(*c, o.path, o.components[k].fields);
        }
        return std::move(problems_);
    }

  private:
    void problem(std::string path, std::string field, std::string message) {
        problems_.push_back({doc_.file, std::move(path), std::move(field), std::move(message)});
    }

    void makeAssets() {
        assets_.assign(doc_.assets.size(), nullptr);
        for (size_t i = 0; i < doc_.assets.size(); ++i) {
            const DocAsset& a = doc_.assets[i];
            std::unique_ptr<Object> made = a.cls ? a.cls->create() : nullptr;
            auto* asset = dynamic_cast<Asset*>(made.get());
            if (!asset) {
                problem("$" + a.name, "type",
                        fmt::format("{} cannot be created as an asset", a.type));
                continue;
            }
            made.release();
            std::unique_ptr<Asset> owned(asset);
            owned->setClassInfo(a.cls);
            owned->setName(a.name);
            assets_[i] = &scene_.addAsset(std::move(owned));
        }
    }

    void makeObjects() {
        objects_.assign(doc_.objects.size(), nullptr);
        compStart_.resize(doc_.objects.size());
        for (size_t i = 0; i < doc_.objects.size(); ++i) {
            const DocObject& o = doc_.objects[i];
            GameObject* parent = o.parent >= 0 ? objects_[static_cast<size_t>(o.parent)] : nullptr;
            GameObject& g = world_.createObject(o.name, parent, &scene_, false);
            objects_[i] = &g;
            g.setSceneId(o.id);
            g.setTag(o.tag);
            g.setLayer(o.layer);
            g.setActive(o.active);  // not live yet: only the flag
            g.transform().setLocalPosition(o.position);
            g.transform().setLocalRotation(o.rotation);
            g.transform().setLocalScale(o.scale);
            compStart_[i] = comps_.size();
            for (size_t k = 0; k < o.components.size(); ++k) {
                const DocComponent& dc = o.components[k];
                std::unique_ptr<Object> made = dc.cls ? dc.cls->create() : nullptr;
                if (!made || !dc.cls->isComponent()) {
                    problem(o.path, fmt::format("components[{}]", k),
                            fmt::format("{} cannot be created", dc.type));
                    comps_.push_back(nullptr);
                    continue;
                }
                std::unique_ptr<Component> c(static_cast<Component*>(made.release()));
                c->setClassInfo(dc.cls);
                c->setEnabled(dc.enabled);
                comps_.push_back(&g.addComponent(std::move(c)));
            }
        }
    }

    Ref<Object> refOf(const DocRef& r) const {
        switch (r.kind) {
            case DocRef::Kind::none:
                return {};
            case DocRef::Kind::object:
                return Ref<Object>(objects_[static_cast<size_t>(r.object)]);
            case DocRef::Kind::component:
                return Ref<Object>(comps_[compStart_[static_cast<size_t>(r.object)] +
                                          static_cast<size_t>(r.component)]);
            case DocRef::Kind::asset:
                return Ref<Object>(assets_[static_cast<size_t>(r.asset)]);
        }
        return {};
    }

    Value resolve(const DocValue& v) const {
        switch (v.kind) {
            case DocValue::Kind::plain:
                return v.plain;
            case DocValue::Kind::ref:
                return Value(ObjectRef{refOf(v.ref)});
            case DocValue::Kind::list: {
                Value::List items;
                items.reserve(v.items.size());
                for (auto& e : v.items) items.push_back(resolve(e));
                return Value(std::move(items));
            }
            case DocValue::Kind::call: {
                CallSpec c;
                c.target = refOf(v.ref);
                c.op = v.op;
                if (v.arg) c.arg = std::make_shared<Value>(resolve(*v.arg));
                return Value(std::move(c));
            }
        }
        return {};
    }

    void setFields(Object& target, const std::string& path, const std::vector<DocField>& fields) {
        for (const DocField& f : fields) {
            std::string error;
            try {
                // Plain values go as they are: no copy of texts and lists.
                error = f.value.kind == DocValue::Kind::plain
                            ? f.info->set(target, f.value.plain)
                            : f.info->set(target, resolve(f.value));
            } catch (const std::exception& e) {
                error = e.what();
            }
            if (!error.empty()) problem(path, target.typeName() + "." + f.name(), error);
        }
    }

    const SceneDocument& doc_;
    World& world_;
    Scene& scene_;
    std::vector<Asset*> assets_;
    std::vector<GameObject*> objects_;
    std::vector<size_t> compStart_;  // objects_[i]'s first entry in comps_
    std::vector<Component*> comps_;  // null where a component could not be made
    std::vector<SceneProblem> problems_;
};

}  // namespace

std::vector<SceneProblem> instantiateScene(const SceneDocument& doc, World& world, Scene& scene) {
    if (!doc.problems.empty()) return doc.problems;
    if (!doc.pending.empty())
        return {{doc.file, "", "", "scene not fully checked (finishChecks was not run)"}};
    return Builder(doc, world, scene).run();
}

SceneLoadResult readSceneText(World& world, Scene& scene, std::string_view text, std::string file) {
    SceneDocument doc = readSceneDocument(text, std::move(file));
    if (!doc.ok()) return {false, std::move(doc.problems)};
    return {true, instantiateScene(doc, world, scene)};
}

SceneLoadResult readSceneFile(World& world, Scene& scene, const std::string& path) {
    SceneDocument doc = readSceneDocumentFile(path);
    if (!doc.ok()) return {false, std::move(doc.problems)};
    return {true, instantiateScene(doc, world, scene)};
}

}  // namespace hp
