// Scene documents to objects: assets, the object tree, components, then field values with
// references resolved (two passes, so a field may name anything in the file).
#include "engine/scene/scene_file.hpp"

#include <fmt/format.h>

#include "engine/core/log.hpp"
#include "engine/core/world.hpp"
#include "engine/reflect/registry.hpp"

namespace hp {

// The same for every load of a document: what is built at once, where each object's components
// go, and which classes each object's subtree holds (bits by class index; the bit after the
// registry's classes stands for a component of no known class).
struct SceneBuildLayout {
    std::vector<int> atLoad;        // objects built at load, in file order
    std::vector<uint8_t> deferred;  // under an inactive object: built on first use
    std::vector<size_t> compStart;  // object i's first component slot; one more at the end
    size_t words = 0;               // per object in `holds`
    std::vector<uint64_t> holds;    // objects × words
    std::vector<const ClassInfo*> byIndex;

    explicit SceneBuildLayout(const SceneDocument& doc);
};

SceneBuildLayout::SceneBuildLayout(const SceneDocument& doc) {
    const auto& objects = doc.objects;
    const size_t n = objects.size();
    deferred.assign(n, 0);
    compStart.resize(n + 1);
    size_t comps = 0;
    for (size_t i = 0; i < n; ++i) {
        compStart[i] = comps;
        comps += objects[i].components.size();
        const int p = objects[i].parent;
        if (p >= 0)
            deferred[i] =
                deferred[static_cast<size_t>(p)] || !objects[static_cast<size_t>(p)].active;
        bool now = !deferred[i];
        for (const DocComponent& c : objects[i].components)
            now = now || (c.cls && c.cls->setsSharedState());
        if (now) atLoad.push_back(static_cast<int>(i));
    }
    compStart[n] = comps;

    const size_t classes = static_cast<size_t>(Registry::global().classCount());
    words = classes / 64 + 1;
    byIndex.assign(classes, nullptr);
    holds.assign(n * words, 0);
    // Children come after their parent in the file's order.
    for (size_t i = n; i-- > 0;) {
        uint64_t* own = &holds[i * words];
        for (const DocComponent& c : objects[i].components) {
            size_t bit = classes;
            if (c.cls && c.cls->index() >= 0 && static_cast<size_t>(c.cls->index()) < classes) {
                bit = static_cast<size_t>(c.cls->index());
                byIndex[bit] = c.cls;
            }
            own[bit / 64] |= uint64_t{1} << (bit % 64);
        }
        if (const int p = objects[i].parent; p >= 0)
            for (size_t w = 0; w < words; ++w) holds[static_cast<size_t>(p) * words + w] |= own[w];
    }
}

namespace {

// Builds a document into objects. At load: the assets, every object outside inactive groups,
// whatever a built field names (with its parents) and objects whose fields write process-wide
// values. The inside of an inactive group waits until something looks into it: the plan stays
// behind as the group's ChildSource, holding the document.
class ScenePlan final : public ChildSource, public std::enable_shared_from_this<ScenePlan> {
  public:
    ScenePlan(std::shared_ptr<const SceneDocument> doc, World& world, bool lazy)
        : doc_(std::move(doc)), world_(world), lazy_(lazy) {}

    std::vector<SceneProblem> load(Scene& scene);
    void buildChildren(GameObject& parent) override;
    bool mayHold(const GameObject& parent, const ClassQuery& wanted) const override;

  private:
    void problem(std::string path, std::string field, std::string message) {
        problems_.push_back({doc_->file, std::move(path), std::move(field), std::move(message)});
    }
    void makeAssets(Scene& scene);
    // Object i, its parents first; null when it was built and is gone (or its parent is).
    GameObject* build(int i, Scene* scene = nullptr);
    void makeComponents(int i, GameObject& g);
    // Field values of everything built since the last call, then those objects go live.
    void finish();
    bool deferred(size_t i) const { return lazy_ && layout_->deferred[i]; }
    Ref<Object> refOf(const DocRef& r);
    Value resolve(const DocValue& v);
    void setFields(Object& target, const std::string& path, const std::vector<DocField>& fields);

    std::shared_ptr<const SceneDocument> doc_;
    World& world_;
    bool lazy_;
    std::shared_ptr<const SceneBuildLayout> layout_;
    std::vector<uint8_t> built_;
    std::vector<Ref<GameObject>> objects_;
    std::vector<Ref<Component>> comps_;  // by layout_->compStart; empty where none was made
    std::vector<Ref<Object>> assets_;
    std::vector<int> made_;  // built, fields not set yet
    std::vector<SceneProblem> problems_;
};

std::vector<SceneProblem> ScenePlan::load(Scene& scene) {
    if (!doc_->buildLayout) doc_->buildLayout = std::make_shared<SceneBuildLayout>(*doc_);
    layout_ = doc_->buildLayout;
    const size_t n = doc_->objects.size();
    built_.assign(n, 0);
    objects_.assign(n, {});
    comps_.assign(layout_->compStart[n], {});
    makeAssets(scene);
    if (lazy_) {
        for (int i : layout_->atLoad) build(i, &scene);
    } else {
        for (size_t i = 0; i < n; ++i) build(static_cast<int>(i), &scene);
    }
    for (size_t i = 0; i < doc_->assets.size(); ++i)
        if (Object* a = assets_[i].tryGet())
            setFields(*a, "$" + doc_->assets[i].name, doc_->assets[i].fields);
    finish();
    return std::move(problems_);
}

void ScenePlan::makeAssets(Scene& scene) {
    assets_.assign(doc_->assets.size(), {});
    for (size_t i = 0; i < doc_->assets.size(); ++i) {
        const DocAsset& a = doc_->assets[i];
        std::unique_ptr<Object> made = a.cls ? a.cls->create() : nullptr;
        auto* asset = dynamic_cast<Asset*>(made.get());
        if (!asset) {
            problem("$" + a.name, "type", fmt::format("{} cannot be created as an asset", a.type));
            continue;
        }
        made.release();
        std::unique_ptr<Asset> owned(asset);
        owned->setClassInfo(a.cls);
        owned->setName(a.name);
        assets_[i] = Ref<Object>(&scene.addAsset(std::move(owned)));
    }
}

GameObject* ScenePlan::build(int i, Scene* scene) {
    const size_t at = static_cast<size_t>(i);
    if (built_[at]) return objects_[at].tryGet();
    const DocObject& o = doc_->objects[at];
    GameObject* parent = o.parent >= 0 ? build(o.parent, scene) : nullptr;
    built_[at] = 1;
    if (o.parent >= 0 && !parent) return nullptr;  // destroyed with its group
    GameObject* g;
    if (!parent) {
        g = &world_.createObject(o.name, nullptr, scene, false);
    } else {
        const std::vector<int>& fileChildren =
            doc_->objects[static_cast<size_t>(o.parent)].children;
        if (parent->builtChildren().empty()) parent->reserveChildren(fileChildren.size());
        // In file order among the siblings built so far (usually the last).
        auto siblings = parent->builtChildren();
        size_t pos = siblings.size();
        while (pos > 0 && siblings[pos - 1]->sourceIndex() > i) --pos;
        g = &world_.insertObject(o.name, *parent, pos, false);
    }
    objects_[at] = Ref<GameObject>(g);
    g->setSourceIndex(i);
    g->setSceneId(o.id);
    g->setTag(o.tag);
    g->setLayer(o.layer);
    g->setActive(o.active);  // not live yet: only the flag
    g->transform().setLocalPosition(o.position);
    g->transform().setLocalRotation(o.rotation);
    g->transform().setLocalScale(o.scale);
    if (lazy_ && !o.children.empty() && (!o.active || deferred(at)))
        g->setChildSource(shared_from_this());
    makeComponents(i, *g);
    made_.push_back(i);
    return g;
}

void ScenePlan::makeComponents(int i, GameObject& g) {
    const DocObject& o = doc_->objects[static_cast<size_t>(i)];
    g.reserveComponents(o.components.size());
    for (size_t k = 0; k < o.components.size(); ++k) {
        const DocComponent& dc = o.components[k];
        std::unique_ptr<Object> made = dc.cls ? dc.cls->create() : nullptr;
        if (!made || !dc.cls->isComponent()) {
            problem(o.path, fmt::format("components[{}]", k),
                    fmt::format("{} cannot be created", dc.type));
            continue;
        }
        std::unique_ptr<Component> c(static_cast<Component*>(made.release()));
        c->setClassInfo(dc.cls);
        c->setEnabled(dc.enabled);
        comps_[layout_->compStart[static_cast<size_t>(i)] + k] =
            Ref<Component>(&g.addComponent(std::move(c)));
    }
}

void ScenePlan::finish() {
    // Setting a field may build what it names, which queues more objects.
    for (size_t next = 0; next < made_.size(); ++next) {
        const size_t at = static_cast<size_t>(made_[next]);
        const DocObject& o = doc_->objects[at];
        for (size_t k = 0; k < o.components.size(); ++k)
            if (Component* c = comps_[layout_->compStart[at] + k].tryGet())
                setFields(*c, o.path, o.components[k].fields);
    }
    for (int i : made_)
        if (GameObject* g = objects_[static_cast<size_t>(i)].tryGet())
            g->setLive(g->parent() && g->parent()->isLive());
    made_.clear();
}

void ScenePlan::buildChildren(GameObject& parent) {
    const int i = parent.sourceIndex();
    if (i < 0 || static_cast<size_t>(i) >= doc_->objects.size()) return;
    for (int c : doc_->objects[static_cast<size_t>(i)].children) build(c);
    finish();
    // Built after the load: nobody collects these problems, so they are logged here.
    for (const SceneProblem& p : problems_) log::error("scene problem: {}", p.toString());
    problems_.clear();
}

bool ScenePlan::mayHold(const GameObject& parent, const ClassQuery& wanted) const {
    const int i = parent.sourceIndex();
    if (i < 0 || static_cast<size_t>(i) >= doc_->objects.size()) return false;
    const SceneBuildLayout& l = *layout_;
    // The query's answers for every class of the file as bits, once a walk: a group's check is
    // then a few words ANDed. A class the registry does not know could be anything.
    ClassQuery::SourceNotes& notes = wanted.notes();
    if (notes.source != &l) {
        notes.source = &l;
        notes.bits.assign(l.words, 0);
        for (size_t bit = 0; bit < l.words * 64; ++bit)
            if (bit >= l.byIndex.size() || !l.byIndex[bit] || wanted.wants(*l.byIndex[bit]))
                notes.bits[bit / 64] |= uint64_t{1} << (bit % 64);
    }
    auto any = [&](size_t object) {
        for (size_t w = 0; w < l.words; ++w)
            if (l.holds[object * l.words + w] & notes.bits[w]) return true;
        return false;
    };
    // The whole group first: most hold nothing the walk wants.
    if (!any(static_cast<size_t>(i))) return false;
    for (int c : doc_->objects[static_cast<size_t>(i)].children)
        if (!built_[static_cast<size_t>(c)] && any(static_cast<size_t>(c))) return true;
    return false;
}

Ref<Object> ScenePlan::refOf(const DocRef& r) {
    switch (r.kind) {
        case DocRef::Kind::none:
            return {};
        case DocRef::Kind::object:
            return Ref<Object>(build(r.object));
        case DocRef::Kind::component:
            build(r.object);
            return comps_[layout_->compStart[static_cast<size_t>(r.object)] +
                          static_cast<size_t>(r.component)];
        case DocRef::Kind::asset:
            return assets_[static_cast<size_t>(r.asset)];
    }
    return {};
}

Value ScenePlan::resolve(const DocValue& v) {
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

void ScenePlan::setFields(Object& target, const std::string& path,
                          const std::vector<DocField>& fields) {
    for (const DocField& f : fields) {
        std::string error;
        try {
            // Plain values go as they are: no copy of texts and lists.
            error = f.value.kind == DocValue::Kind::plain ? f.info->set(target, f.value.plain)
                                                          : f.info->set(target, resolve(f.value));
        } catch (const std::exception& e) {
            error = e.what();
        }
        if (!error.empty()) problem(path, target.typeName() + "." + f.name(), error);
    }
}

std::vector<SceneProblem> refused(const SceneDocument& doc) {
    if (!doc.problems.empty()) return doc.problems;
    if (!doc.pending.empty())
        return {{doc.file, "", "", "scene not fully checked (finishChecks was not run)"}};
    return {};
}

}  // namespace

std::vector<SceneProblem> instantiateScene(const SceneDocument& doc, World& world, Scene& scene) {
    if (!doc.ok()) return refused(doc);
    // Everything is built in this call, so the plan may borrow the document.
    std::shared_ptr<const SceneDocument> borrowed(&doc, [](const SceneDocument*) {});
    return std::make_shared<ScenePlan>(borrowed, world, false)->load(scene);
}

std::vector<SceneProblem> instantiateScene(std::shared_ptr<const SceneDocument> doc, World& world,
                                           Scene& scene) {
    if (!doc || !doc->ok()) return doc ? refused(*doc) : std::vector<SceneProblem>{};
    return std::make_shared<ScenePlan>(std::move(doc), world, true)->load(scene);
}

SceneLoadResult readSceneText(World& world, Scene& scene, std::string_view text, std::string file) {
    auto doc = std::make_shared<SceneDocument>(readSceneDocument(text, std::move(file)));
    if (!doc->ok()) return {false, std::move(doc->problems)};
    return {true, instantiateScene(std::shared_ptr<const SceneDocument>(doc), world, scene)};
}

SceneLoadResult readSceneFile(World& world, Scene& scene, const std::string& path) {
    auto doc = std::make_shared<SceneDocument>(readSceneDocumentFile(path));
    if (!doc->ok()) return {false, std::move(doc->problems)};
    return {true, instantiateScene(std::shared_ptr<const SceneDocument>(doc), world, scene)};
}

}  // namespace hp
