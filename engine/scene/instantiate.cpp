/*
 * Clones a subtree of game objects in three passes: flatten the original tree into a list, create
 * the objects and components, then copy component fields through the registry. Fields wait until
 * last because one may refer to an object or component created later in the walk, and by then the
 * map from originals to copies is filled. The root stays inactive throughout and takes the
 * original's active flag as the final step. Each call uses a fresh Copier, so pairs from one copy
 * never leak into another.
 */
#include "engine/scene/instantiate.hpp"

#include <unordered_map>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/core/world.hpp"
#include "engine/reflect/registry.hpp"

namespace hp {
namespace {

// Index 2 with generation 3 gives 0x0000000200000003. The cast comes first because shifting a
// 32-bit value by 32 is undefined.
uint64_t keyOf(uint32_t index, uint32_t generation) {
    return (static_cast<uint64_t>(index) << 32) | generation;
}

class Copier {
  public:
    GameObject& run(const GameObject& original, GameObject* parent, const Vec3* position,
                    const Quat* rotation);

  private:
    struct Node {
        const GameObject* original;
        int parent;  // index into nodes, -1 for the root
    };

    void remember(const Object& from, Object& to) {
        map_[keyOf(from.handleIndex(), from.handleGeneration())] = &to;
    }
    void remap(Ref<Object>& r) const {
        if (!r.alive()) {
            r.reset();  // a dead reference copies as none
            return;
        }
        auto it = map_.find(keyOf(r.rawIndex(), r.rawGeneration()));
        // A miss leaves the reference unchanged, which is how links to things outside the copied
        // tree survive.
        if (it != map_.end()) r = Ref<Object>(it->second);
    }
    // Recurses through lists and call arguments, so a reference nested at any depth is found;
    // other kinds of value pass through untouched.
    void remap(Value& v) const {
        if (auto* r = std::get_if<ObjectRef>(&v.data)) {
            remap(r->ref);
        } else if (auto* list = std::get_if<Value::List>(&v.data)) {
            for (auto& e : *list) remap(e);
        } else if (auto* call = std::get_if<CallSpec>(&v.data)) {
            remap(call->target);
            if (call->arg) {
                auto arg = std::make_shared<Value>(*call->arg);  // the original keeps its own
                remap(*arg);
                call->arg = std::move(arg);
            }
        }
    }

    // Original's handle key to its copy; the pointers do not own anything.
    std::unordered_map<uint64_t, Object*> map_;
};

GameObject& Copier::run(const GameObject& original, GameObject* parent, const Vec3* position,
                        const Quat* rotation) {
    World& world = original.world();
    // Taken before anything is made: the copy may be going inside the tree it copies.
    std::vector<Node> nodes{{&original, -1}};
    // Breadth first, so a parent always precedes its children: A with children B and C, and D
    // under B, gives A, B, C, D with parents -1, 0, 0, 1. Indexing is needed because push_back may
    // reallocate the vector being walked.
    for (size_t i = 0; i < nodes.size(); ++i)
        for (auto& ch : nodes[i].original->children())
            nodes.push_back({ch.get(), static_cast<int>(i)});

    Scene* scene = parent ? parent->scene() : &world.activeScene();
    const bool live = parent ? parent->isLive() : true;
    std::vector<GameObject*> copies(nodes.size(), nullptr);
    std::vector<std::pair<const Component*, Component*>> comps;
    for (size_t i = 0; i < nodes.size(); ++i) {
        const GameObject& o = *nodes[i].original;
        // The parent's index is lower than i, so its copy already exists.
        GameObject* p = nodes[i].parent < 0 ? parent : copies[static_cast<size_t>(nodes[i].parent)];
        GameObject& c = world.createObject(o.name(), p, scene, live);
        copies[i] = &c;
        // The root stays inactive until every field is set, so no creation step sees a half copy.
        c.setActive(i == 0 ? false : o.activeSelf());
        c.setTag(o.tag());
        c.setLayer(o.layer());
        c.transform().setLocalPosition(o.transform().localPosition());
        c.transform().setLocalRotation(o.transform().localRotation());
        c.transform().setLocalScale(o.transform().localScale());
        remember(o, c);
        for (auto& comp : o.components()) {
            const ClassInfo* cls = comp->classInfo();
            std::unique_ptr<Component> made =
                cls ? Registry::global().createComponent(cls->name()) : nullptr;
            if (!made) {
                log::warn("instantiate: {}: {} {}; not copied", o.path(), comp->typeName(),
                          cls ? "cannot be created" : "is not a registered class");
                // Skipped components enter neither map_ nor comps, so the field pass never sees
                // them.
                continue;
            }
            made->setEnabled(comp->enabled());
            Component& nc = c.addComponent(std::move(made));
            remember(*comp, nc);
            comps.emplace_back(comp.get(), &nc);
        }
    }
    for (auto [from, to] : comps) {
        for (const FieldInfo* f : to->classInfo()->fields()) {
            std::string error;
            // A thrown exception and a returned error text end the same way: a warning for this
            // field, then on to the next.
            try {
                Value v = f->get(*from);
                remap(v);
                error = f->set(*to, v);
            } catch (const std::exception& e) {
                error = e.what();
            }
            if (!error.empty())
                log::warn("instantiate: {}.{}: not copied: {}", to->describe(), f->name, error);
        }
    }
    GameObject& root = *copies[0];
    // Applied after the local pose was copied, so a null pointer keeps the original's local value.
    if (position) root.transform().setPosition(*position);
    if (rotation) root.transform().setRotation(*rotation);
    root.setActive(original.activeSelf());
    return root;
}

}  // namespace

GameObject& instantiate(const GameObject& original, GameObject* parent) {
    return Copier().run(original, parent, nullptr, nullptr);
}

GameObject& instantiate(const GameObject& original, const Vec3& position, const Quat& rotation,
                        GameObject* parent) {
    return Copier().run(original, parent, &position, &rotation);
}

}  // namespace hp
