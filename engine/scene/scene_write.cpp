// Scene writer: a loaded scene back to its file form, in an order that does not drift, so a
// written scene read and written again is the same text.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <nlohmann/json.hpp>
#include <unordered_map>
#include <unordered_set>

#include "engine/core/gameobject.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene.hpp"
#include "engine/reflect/registry.hpp"
#include "engine/scene/scene_file.hpp"

namespace hp {
namespace {

using ojson = nlohmann::ordered_json;

// The shortest text that reads back as the same float, as a double JSON prints tidily.
double tidy(float f) {
    // Going through text matters: 0.1f cast straight to double would print as 0.10000000149011612,
    // while this route gives the double nearest to "0.1". 32 characters are enough for the
    // shortest form of a float.
    char buf[32];
    auto end = std::to_chars(buf, buf + sizeof buf, f).ptr;
    double d = 0;
    std::from_chars(buf, end, d);
    return d;
}

// Prefers the class info the object carries and falls back to a registry lookup by its dynamic
// type. Null means the class is not registered, and callers must then skip the object, since the
// file would have no type name for it.
const ClassInfo* classOf(const Object& o) {
    return o.classInfo() ? o.classInfo() : Registry::global().find(typeid(o));
}

// Serves one run over one scene, which must outlive it and stay unchanged meanwhile. run() first
// fills ids_ and assetsHere_, and the value writers then consult them to decide whether a
// reference can be named in the file.
class Writer {
  public:
    explicit Writer(const Scene& s) : scene_(s) {}

    ojson run() {
        // Must come first: asset fields are written before the objects and may already refer to
        // them, and ref() looks ids up with at(), which throws for an object without one.
        assignIds();
        ojson root = ojson::object();
        root["name"] = scene_.name();
        // By name: the reader's order, so a read scene writes its assets where they were.
        std::vector<const Asset*> sorted;
        std::unordered_set<std::string> names;
        for (auto& a : scene_.assets()) {
            // The name is the asset's key in the file, so only the first asset with a given name,
            // in the scene's order, can be kept.
            if (!classOf(*a))
                warn(a->describe(), "asset of an unregistered class left out");
            else if (!names.insert(a->name()).second)
                warn(a->describe(), "second asset with this name left out");
            else
                sorted.push_back(a.get());
        }
        std::sort(sorted.begin(), sorted.end(),
                  [](const Asset* x, const Asset* y) { return x->name() < y->name(); });
        // Filled before any field is written, so an asset can refer to one that sorts after it.
        // Assets left out above are absent here, and references to them become null.
        assetsHere_.insert(sorted.begin(), sorted.end());
        ojson assets = ojson::object();
        for (const Asset* a : sorted) {
            const ClassInfo* cls = classOf(*a);
            ojson entry = ojson::object();
            entry["type"] = cls->name();
            writeFields(*a, *cls, a->describe(), entry, false);
            assets[a->name()] = std::move(entry);
        }
        root["assets"] = std::move(assets);
        ojson objects = ojson::array();
        for (auto& r : scene_.roots()) objects.push_back(object(*r));
        root["objects"] = std::move(objects);
        return root;
    }

  private:
    void warn(const std::string& where, std::string_view what) {
        log::warn("scene writer: {}: {}: {}", scene_.name(), where, what);
    }

    // Works in two passes so that ids already set on objects win over generated ones. With stored
    // ids "obj1", none, "obj1" in walk order, the first keeps "obj1", the second gets "obj2" and
    // the duplicate gets "obj3".
    void assignIds() {
        std::unordered_set<std::string> used;
        std::vector<const GameObject*> order;
        // Depth first, parent before children. The order decides who keeps a duplicated id and how
        // the generated numbers run, so changing it changes the written text.
        std::function<void(const GameObject&)> walk = [&](const GameObject& o) {
            order.push_back(&o);
            for (auto& c : o.children()) walk(*c);
        };
        for (auto& r : scene_.roots()) walk(*r);
        for (const GameObject* o : order)
            if (!o->sceneId().empty() && used.insert(o->sceneId()).second) ids_[o] = o->sceneId();
        int next = 1;
        for (const GameObject* o : order) {
            if (ids_.count(o)) continue;
            std::string id;
            // Tests against all kept ids, including those of objects later in the walk, which is
            // why the first pass has to be complete. The counter never goes back, so numbers are
            // not tried twice.
            do id = "obj" + std::to_string(next++);
            while (used.count(id));
            used.insert(id);
            ids_[o] = id;
        }
    }

    ojson vec(const Vec3& v) { return ojson::array({tidy(v.x), tidy(v.y), tidy(v.z)}); }

    // Calls itself for the children, nesting them inside their parent. The json type keeps keys in
    // insertion order, so the order of these assignments is the order in the file.
    ojson object(const GameObject& o) {
        ojson j = ojson::object();
        j["id"] = ids_.at(&o);
        j["name"] = o.name();
        j["active"] = o.activeSelf();
        j["tag"] = o.tag();
        j["layer"] = o.layer();
        const Transform& t = o.transform();
        j["position"] = vec(t.localPosition());
        const Quat& q = t.localRotation();
        j["rotation"] = ojson::array({tidy(q.x), tidy(q.y), tidy(q.z), tidy(q.w)});
        j["scale"] = vec(t.localScale());
        ojson comps = ojson::array();
        for (auto& c : o.components()) {
            const ClassInfo* cls = classOf(*c);
            if (!cls) {
                warn(c->describe(), "component of an unregistered class left out");
                continue;
            }
            ojson entry = ojson::object();
            entry["type"] = cls->name();
            entry["enabled"] = c->enabled();
            writeFields(*c, *cls, c->describe(), entry, true);
            comps.push_back(std::move(entry));
        }
        // Empty component and child lists are omitted, not written as [].
        if (!comps.empty()) j["components"] = std::move(comps);
        if (o.childCount() > 0) {
            ojson children = ojson::array();
            for (auto& ch : o.children()) children.push_back(object(*ch));
            j["children"] = std::move(children);
        }
        return j;
    }

    void writeFields(const Object& target, const ClassInfo& cls, const std::string& where,
                     ojson& entry, bool isComponent) {
        // Follows the class's registered field order, which therefore fixes the order of the keys.
        // Only components reserve "enabled"; an asset field with that name is written as usual.
        for (const FieldInfo* f : cls.fields()) {
            // These keys belong to the entry itself.
            if (f->name == "type" || (isComponent && f->name == "enabled")) continue;
            try {
                // The right side of an assignment is evaluated first, so when a getter or value()
                // throws, no empty key is left in the entry. The catch drops this one field and
                // the rest are still written.
                entry[f->name] = value(f->get(target), where + "." + f->name);
            } catch (const std::exception& e) {
                warn(where + "." + f->name, std::string("field left out: ") + e.what());
            }
        }
    }

    // "@id", "@id:Type", "$asset", or null when the file cannot name it.
    ojson ref(const Ref<Object>& r, const std::string& where) {
        Object* o = r.tryGet();
        if (!o) return nullptr;
        if (auto* g = dynamic_cast<GameObject*>(o)) {
            // Only objects of this scene have an entry in ids_, so the scene test has to come
            // before at().
            if (g->scene() == &scene_) return "@" + ids_.at(g);
            warn(where, "reference to " + g->path() + " in another scene written as null");
            return nullptr;
        }
        if (auto* c = dynamic_cast<Component*>(o)) {
            const GameObject& g = c->gameObject();
            const ClassInfo* cls = classOf(*c);
            if (g.scene() != &scene_ || !cls) {
                warn(where, "reference to " + c->describe() + " written as null");
                return nullptr;
            }
            // The reader takes the first component of that type or a subtype.
            for (auto& other : g.components()) {
                // Stops at the referenced component itself, so only earlier ones can trigger the
                // warning. With two Light components on "lamp", a reference to the second is still
                // written as "@lamp:Light", which resolves to the first.
                if (other.get() == c) break;
                if (const ClassInfo* oc = classOf(*other); oc && oc->isA(*cls)) {
                    warn(where, "reference to " + c->describe() + " reads back as an earlier one");
                    break;
                }
            }
            return "@" + ids_.at(&g) + ":" + cls->name();
        }
        if (auto* a = dynamic_cast<Asset*>(o)) {
            if (assetsHere_.count(a)) return "$" + a->name();
            warn(where, "reference to asset " + a->name() + " of another scene written as null");
            return nullptr;
        }
        warn(where, "reference to " + o->describe() + " written as null");
        return nullptr;
    }

    // Turns each alternative of the variant into JSON, calling itself for list elements and call
    // arguments. `where` grows along the way, as in "name[2]" or "name.arg", so a warning points
    // at the exact spot.
    ojson value(const Value& v, const std::string& where) {
        struct V {
            Writer& w;
            const std::string& where;
            ojson operator()(std::monostate) const { return nullptr; }
            ojson operator()(bool b) const { return b; }
            ojson operator()(int32_t i) const { return i; }
            ojson operator()(float f) const {
                // JSON has no notation for infinity or NaN, and the reader demands a number for a
                // real field, so 0 stands in to keep the field readable.
                if (std::isfinite(f)) return tidy(f);
                w.warn(where, "a non-finite number written as 0");
                return 0.0;
            }
            ojson operator()(const std::string& s) const { return s; }
            ojson operator()(const Vec3& p) const { return w.vec(p); }
            ojson operator()(const Quat& q) const {
                return ojson::array({tidy(q.x), tidy(q.y), tidy(q.z), tidy(q.w)});
            }
            ojson operator()(const Color& c) const {
                return ojson::array({tidy(c.r), tidy(c.g), tidy(c.b), tidy(c.a)});
            }
            ojson operator()(const EnumValue& e) const {
                // Writes the name when the value has one: with three names, 2 becomes the third
                // name, while 3 or a negative value is written as the bare number.
                if (e.info && e.value >= 0 && static_cast<size_t>(e.value) < e.info->names.size())
                    return e.info->names[static_cast<size_t>(e.value)];
                return e.value;
            }
            ojson operator()(const ObjectRef& r) const { return w.ref(r.ref, where); }
            ojson operator()(const Value::List& l) const {
                ojson a = ojson::array();
                for (size_t i = 0; i < l.size(); ++i)
                    a.push_back(w.value(l[i], where + "[" + std::to_string(i) + "]"));
                return a;
            }
            ojson operator()(const CallSpec& c) const {
                ojson j = ojson::object();
                // ref() can give null even for a live target, for example one in another scene.
                // The test for the argument below therefore looks at what was written, not at
                // c.target.
                j["target"] = w.ref(c.target, where);
                j["op"] = c.op;
                // Without a target nothing says what the argument is; the reader wants none.
                if (c.arg && !c.arg->isNone() && !j["target"].is_null())
                    j["arg"] = w.value(*c.arg, where + ".arg");
                return j;
            }
        };
        return std::visit(V{*this, where}, v.data);
    }

    const Scene& scene_;
    // Holds every object reachable from the scene's roots once assignIds has run; the ids are
    // unique.
    std::unordered_map<const GameObject*, std::string> ids_;
    // Holds just the assets that get an entry in the file, which is not necessarily all assets of
    // the scene.
    std::unordered_set<const Asset*> assetsHere_;
};

bool isScalar(const ojson& j) {
    return !j.is_object() && !j.is_array();
}

// Pretty JSON, 2-space indent, with arrays of plain values on one line ("position": [0.0, 1.0,
// 0.0]).
void emit(const ojson& j, std::string& out, int indent) {
    // `indent` is the column of the line that opened this value: members go two deeper, and the
    // closing bracket returns to `indent`. The opening bracket gets no padding because the caller
    // has already written it or the key before it.
    const std::string pad(static_cast<size_t>(indent) + 2, ' ');
    if (j.is_object()) {
        if (j.empty()) {
            out += "{}";
            return;
        }
        out += "{\n";
        size_t i = 0;
        for (auto it = j.begin(); it != j.end(); ++it, ++i) {
            out += pad;
            // The key goes through a json string so that quotes and control characters in it, such
            // as in an asset's name, are escaped.
            out += ojson(it.key()).dump();
            out += ": ";
            emit(it.value(), out, indent + 2);
            out += i + 1 < j.size() ? ",\n" : "\n";
        }
        out.append(static_cast<size_t>(indent), ' ');
        out += "}";
    } else if (j.is_array()) {
        if (j.empty()) {
            out += "[]";
            return;
        }
        // One nested array or object is enough to break the whole array over lines. A list of
        // three vectors thus takes one line per vector, each vector staying on its own line.
        if (std::all_of(j.begin(), j.end(), isScalar)) {
            out += "[";
            for (size_t i = 0; i < j.size(); ++i) {
                if (i) out += ", ";
                out += j[i].dump();
            }
            out += "]";
            return;
        }
        out += "[\n";
        for (size_t i = 0; i < j.size(); ++i) {
            out += pad;
            emit(j[i], out, indent + 2);
            out += i + 1 < j.size() ? ",\n" : "\n";
        }
        out.append(static_cast<size_t>(indent), ' ');
        out += "]";
    } else {
        out += j.dump();
    }
}

}  // namespace

std::string writeScene(const Scene& scene) {
    // The whole tree is built before any text is made. It owns copies of its values, so the
    // temporary Writer may be gone by the time emit runs.
    ojson root = Writer(scene).run();
    std::string out;
    emit(root, out, 0);
    out += "\n";
    return out;
}

}  // namespace hp
