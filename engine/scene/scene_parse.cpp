// Scene file reader: the shape of a scene file (objects, components, assets) into a
// SceneDocument, every problem located by file, object path and field. Field values are read
// in scene_values.cpp.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "engine/reflect/registry.hpp"
#include "engine/scene/scene_document.hpp"
#include "engine/scene/scene_values.hpp"

namespace hp {
namespace {

// Scenes nest a handful of levels; a limit keeps every recursive pass over objects (loading,
// checks, teardown) far from the stack's end.
constexpr int kMaxObjectDepth = 200;

using namespace sceneio;

// The keys an object entry may have.
enum ObjectKey {
    // The values index both the name table in objectKey and the member array in readObject, so a
    // new key needs the same position here and in keys[]. kObjectKeys sizes that array and, as
    // kNotObjectKey, also marks a name that is no key.
    kId,
    kName,
    kActive,
    kTag,
    kLayer,
    kPosition,
    kRotation,
    kScale,
    kComponents,
    kChildren,
    kObjectKeys,
    kNotObjectKey = kObjectKeys
};

// The length and at most one letter pick a single candidate, and the last compare settles it.
// "speed" has five letters and no leading 'l', so it becomes kScale, fails against "scale" and
// comes back as kNotObjectKey.
ObjectKey objectKey(std::string_view k) {
    static constexpr std::string_view keys[] = {"id",         "name",     "active",   "tag",
                                                "layer",      "position", "rotation", "scale",
                                                "components", "children"};
    // Told apart by length and first letter, then one compare: this runs for every key.
    int i = kNotObjectKey;
    switch (k.size()) {
        case 2:
            i = kId;
            break;
        case 3:
            i = kTag;
            break;
        case 4:
            i = kName;
            break;
        case 5:
            i = k[0] == 'l' ? kLayer : kScale;
            break;
        case 6:
            i = kActive;
            break;
        case 8:
            // Three keys have eight letters. Whatever starts with neither 'p' nor 'r' is tried as
            // "children".
            i = k[0] == 'p' ? kPosition : k[0] == 'r' ? kRotation : kChildren;
            break;
        case 10:
            i = kComponents;
            break;
        default:
            return kNotObjectKey;
    }
    return keys[i] == k ? static_cast<ObjectKey>(i) : kNotObjectKey;
}

// Object entries in a list and below them, for sizing: what readObject would add, or more.
size_t countObjects(JsonValue list) {
    size_t n = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        const JsonValue entry = list[i];
        // readObject adds nothing for an entry that is not an object, so it is not counted.
        if (!entry.isObject()) continue;
        ++n;
        for (size_t k = 0; k < entry.size(); ++k)
            if (entry.key(k) == "children") {
                // Stops at the first "children", the one readObject keeps; a repeated key would be
                // counted but never read.
                n += countObjects(entry[k]);
                break;
            }
    }
    return n;
}

// Fills one SceneDocument in two passes. The first walks assets and objects, storing names, ids,
// hierarchy, resolved classes and the raw JSON of each stored entry; the second turns that raw
// JSON into field values. Problems are collected in the document and reading goes on past them, so
// one run can report many. The document is held by reference and must outlive the parser.
class Parser {
  public:
    explicit Parser(SceneDocument& d) : doc_(d) {}

    void run(JsonValue root);

  private:
    void problem(std::string path, std::string field, std::string message) {
        doc_.problems.push_back({doc_.file, std::move(path), std::move(field), std::move(message)});
    }
    // The label becomes text here, when a problem is really reported, so readFields can make one
    // per key without building a string.
    void problem(const std::string& path, const Label& field, std::string message) {
        problem(path, field.str(), std::move(message));
    }

    void checkKeys(JsonValue object, const std::string& path);
    void readAssets(JsonValue j);
    void readObjects(JsonValue list, int parent, const std::string& parentPath);
    void readObject(JsonValue j, int parent, const std::string& parentPath, size_t sibling);
    // An object's own members, the first of each key (children are read once it is added).
    void readObjectMembers(const JsonValue (&member)[kObjectKeys], DocObject& o);
    void readChildren(JsonValue children, int index, const std::string& path);
    void readComponents(JsonValue list, DocObject& o);

    // Pass 2, once every id and component type is known.
    void readFields(JsonValue entry, const ClassInfo& cls, const std::string& path,
                    std::vector<DocField>& out, bool isComponent);
    const std::vector<const FieldInfo*>& fieldsOf(const ClassInfo& cls);
    // Registry::find, remembered: a scene names the same few types thousands of times.
    const ClassInfo* findClass(std::string_view name);

    SceneDocument& doc_;
    // Raised and lowered by readChildren around its call to readObjects, and compared there with
    // kMaxObjectDepth.
    int depth_ = 1;  // of the objects being read, roots at 1
    // Initialised from doc_, so it must stay declared after it: members are built in declaration
    // order.
    ValueReader values_{doc_};
    std::unordered_map<const ClassInfo*, std::vector<const FieldInfo*>> fields_;
    NameIndex classIndex_;                   // type name (a view into doc_.json) → classes_
    std::vector<const ClassInfo*> classes_;  // null for a name the registry does not know
    // Runs parallel to the output list: order_[i] is the registry position of the field in out[i].
    std::vector<long> order_;                // readFields' scratch
};

// A root that is not an object ends the run at once. Other problems, such as a missing name or a
// bad asset, are noted and the remaining parts are still read.
void Parser::run(JsonValue root) {
    if (!root.isObject()) {
        problem("", "",
                "a scene file is a JSON object {\"name\", \"assets\", \"objects\"}, found " +
                    found(root));
        return;
    }
    checkKeys(root, "");
    for (size_t i = 0; i < root.size(); ++i) {
        std::string_view key = root.key(i);
        if (key != "name" && key != "assets" && key != "objects")
            problem("", std::string(key),
                    fmt::format("unknown key '{}' (a scene has name, assets, objects)", key));
    }
    JsonValue name = root.find("name");
    if (!name)
        problem("", "name", "missing scene name");
    else if (!name.isString())
        problem("", "name", "expected text, found " + found(name));
    else
        doc_.name = std::string(name.text());

    // Assets may be left out without a problem, unlike the name and the object list.
    if (JsonValue a = root.find("assets")) readAssets(a);

    JsonValue objects = root.find("objects");
    if (!objects)
        problem("", "objects", "missing object list");
    else if (!objects.isArray())
        problem("", "objects", "expected an array, found " + found(objects));
    else {
        // Sized once: objects move as they are added otherwise, and most have an id.
        const size_t count = countObjects(objects);
        doc_.objects.reserve(count);
        doc_.ids.reserve(count);
        doc_.roots.reserve(objects.size());
        // A parent of -1 marks the entries as roots, and the empty parent path makes their paths
        // start with a single '/'.
        readObjects(objects, -1, "");
    }

    // Starts after readObjects has returned, so values_ works on a document whose assets, objects
    // and ids are all in place. Entries with a null cls are skipped: their type was already
    // reported in the first pass.
    for (auto& a : doc_.assets)
        if (a.cls) readFields(a.raw, *a.cls, "$" + a.name, a.fields, false);
    for (auto& o : doc_.objects)
        for (auto& c : o.components)
            if (c.cls) readFields(c.raw, *c.cls, o.path, c.fields, true);
}

// The JSON library would keep the last of two equal keys without a word; a scene says so.
void Parser::checkKeys(JsonValue object, const std::string& path) {
    const size_t n = object.size();
    if (n < 2) return;
    // Up to 16 keys are compared pairwise, at most 120 compares and no allocation. Larger objects
    // go through the hash set below, as pairwise work grows with the square of the key count.
    if (n <= 16) {
        for (size_t i = 1; i < n; ++i)
            for (size_t k = 0; k < i; ++k)
                if (object.key(i) == object.key(k)) {
                    problem(path, std::string(object.key(i)),
                            fmt::format("duplicate key '{}'", object.key(i)));
                    // One report per repeated occurrence: a key given three times yields two
                    // problems, the same as the set below gives. Without the break the third would
                    // be reported twice.
                    break;
                }
        return;
    }
    std::unordered_set<std::string_view> seen;
    for (size_t i = 0; i < n; ++i)
        if (!seen.insert(object.key(i)).second)
            problem(path, std::string(object.key(i)),
                    fmt::format("duplicate key '{}'", object.key(i)));
}

// First pass over the assets: finds each entry's name and class and keeps its JSON in raw, from
// which run reads the fields later.
void Parser::readAssets(JsonValue j) {
    if (!j.isObject()) {
        problem("", "assets", "expected an object of named assets, found " + found(j));
        return;
    }
    checkKeys(j, "");
    doc_.assets.reserve(j.size());
    doc_.assetIds.reserve(j.size());
    for (size_t i = 0; i < j.size(); ++i) {
        const std::string_view key = j.key(i);
        const std::string name(key);
        JsonValue entry = j[i];
        const std::string path = "$" + name;
        if (!entry.isObject()) {
            problem(path, "", "an asset is an object {\"type\": ...}, found " + found(entry));
            continue;
        }
        checkKeys(entry, path);
        JsonValue type = entry.find("type");
        if (!type.isString()) {
            problem(path, "type",
                    type ? "expected text, found " + found(type) : "missing asset type");
            continue;
        }
        DocAsset a;
        a.name = name;
        a.type = std::string(type.text());
        a.raw = entry;
        a.cls = findClass(type.text());
        // An asset of unknown or wrong type is still stored under its name, with a null cls that
        // keeps readFields away from it.
        if (!a.cls) {
            problem(path, "type", fmt::format("unknown asset type '{}'", a.type));
        } else if (!a.cls->isAsset()) {
            problem(path, "type", fmt::format("'{}' is a component, not an asset", a.type));
            a.cls = nullptr;
        }
        // The index is taken before the push, so it is the position the asset is about to get. A
        // repeated name is refused and the first asset stays; checkKeys has already reported the
        // repeat. The key passed is the view into the JSON, which the document keeps, and not
        // a.name, whose text moves with the asset.
        if (doc_.assetIds.emplace(key, static_cast<int>(doc_.assets.size())))
            doc_.assets.push_back(std::move(a));
    }
}

void Parser::readObjects(JsonValue list, int parent, const std::string& parentPath) {
    for (size_t i = 0; i < list.size(); ++i) readObject(list[i], parent, parentPath, i);
}

// Reads one entry, appends it to doc_.objects and then descends into its children. A parent is
// therefore stored before its descendants and has the lower index.
void Parser::readObject(JsonValue j, int parent, const std::string& parentPath, size_t sibling) {
    // Stands in for the path when there is no usable name: the third entry under "/Root" is
    // "/Root/[2]".
    auto unnamed = [&] { return fmt::format("{}/[{}]", parentPath, sibling); };
    if (!j.isObject()) {
        problem(unnamed(), "", "an object entry is a JSON object, found " + found(j));
        return;
    }
    // One pass over the members: the first of each known key, as find() would give it.
    JsonValue member[kObjectKeys];
    // Unknown keys are merely noted in this pass, because their report needs the object's path and
    // the name may come later in the entry. The second loop below runs when this is set.
    bool unknownKeys = false;
    for (size_t i = 0; i < j.size(); ++i) {
        const ObjectKey k = objectKey(j.key(i));
        if (k == kNotObjectKey)
            unknownKeys = true;
        else if (!member[k])
            member[k] = j[i];
    }
    DocObject o;
    o.raw = j;
    o.parent = parent;
    JsonValue name = member[kName];
    if (!name.isString()) {
        problem(unnamed(), "name", name ? "expected text, found " + found(name) : "missing name");
        o.path = unnamed();
    } else {
        o.name = std::string(name.text());
        o.path.reserve(parentPath.size() + 1 + o.name.size());
        o.path += parentPath;
        o.path += '/';
        o.path += o.name;
    }
    checkKeys(j, o.path);
    for (size_t i = 0; unknownKeys && i < j.size(); ++i)
        if (objectKey(j.key(i)) == kNotObjectKey)
            problem(o.path, std::string(j.key(i)), fmt::format("unknown key '{}'", j.key(i)));
    // Must come before the push below: it registers the id under the current size of doc_.objects,
    // which is the index this object gets.
    readObjectMembers(member, o);

    const int index = static_cast<int>(doc_.objects.size());
    // A copy, since o is moved from on the next line and a reference into doc_.objects could
    // dangle if the vector grew while children are read.
    const std::string path = o.path;
    doc_.objects.push_back(std::move(o));
    if (parent < 0)
        doc_.roots.push_back(index);
    else
        doc_.objects[static_cast<size_t>(parent)].children.push_back(index);
    // Last, because the children append their indexes to this object's entry in doc_.objects.
    if (JsonValue ch = member[kChildren]) readChildren(ch, index, path);
}

void Parser::readObjectMembers(const JsonValue (&member)[kObjectKeys], DocObject& o) {
    if (JsonValue id = member[kId]) {
        if (!id.isString() || id.text().empty()) {
            problem(o.path, "id", "expected a non-empty text, found " + found(id));
        } else {
            o.id = std::string(id.text());
            // On a duplicate the first object keeps the id in the index, and the message names
            // that object's path. The later one still carries the text in o.id.
            if (!doc_.ids.emplace(id.text(), static_cast<int>(doc_.objects.size())))
                problem(o.path, "id",
                        fmt::format("duplicate id '{}' (also on {})", o.id,
                                    doc_.objects[static_cast<size_t>(doc_.ids.find(o.id))].path));
        }
    }
    // A value of the wrong type is reported and leaves the DocObject default in place; tag and
    // layer below do the same.
    if (JsonValue a = member[kActive]) {
        if (a.isBool())
            o.active = a.boolean();
        else
            problem(o.path, "active", "expected bool, found " + found(a));
    }
    if (JsonValue t = member[kTag]) {
        if (t.isString())
            o.tag = std::string(t.text());
        else
            problem(o.path, "tag", "expected text, found " + found(t));
    }
    if (JsonValue l = member[kLayer]) {
        int64_t v = -1;
        // Both ends are allowed: 0 and 31 pass, while 32, -1 and a value that is no integer are
        // reported.
        if (l.integer(v) && v >= 0 && v <= 31)
            o.layer = static_cast<int>(v);
        else
            problem(o.path, "layer", "expected a layer number 0..31, found " + found(l));
    }
    if (JsonValue p = member[kPosition]; p && !readVec3(p, o.position))
        problem(o.path, "position", "expected vec3 [x, y, z], found " + found(p));
    if (JsonValue sc = member[kScale]; sc && !readVec3(sc, o.scale))
        problem(o.path, "scale", "expected vec3 [x, y, z], found " + found(sc));
    if (JsonValue r = member[kRotation]) {
        std::string why;
        // A quaternion of length 0.9 is off by more than 1e-5 and gets normalised; one of length
        // 1.000005 stays as written.
        if (!readQuat(r, o.rotation, why)) problem(o.path, "rotation", why);
        // A unit quaternion is kept bit for bit, so writing the scene again gives the same text.
        else if (std::abs(glm::length(o.rotation) - 1.f) > 1e-5f)
            o.rotation = glm::normalize(o.rotation);
    }
    if (JsonValue c = member[kComponents]) {
        if (c.isArray())
            readComponents(c, o);
        else
            problem(o.path, "components", "expected an array, found " + found(c));
    }
}

void Parser::readChildren(JsonValue ch, int index, const std::string& path) {
    if (!ch.isArray()) {
        // depth_ is the level of the object owning this list. At level 200 an empty list is
        // accepted and a filled one is refused, so no object is read at level 201.
        problem(path, "children", "expected an array, found " + found(ch));
    } else if (ch.size() > 0 && depth_ >= kMaxObjectDepth) {
        problem(path, "children",
                fmt::format("objects nested deeper than {} levels", kMaxObjectDepth));
    } else {
        doc_.objects[static_cast<size_t>(index)].children.reserve(ch.size());
        ++depth_;
        readObjects(ch, index, path);
        --depth_;
    }
}

// Finds the class of each component and its enabled flag. The other keys wait in raw until the
// second pass in run.
void Parser::readComponents(JsonValue list, DocObject& o) {
    o.components.reserve(list.size());
    for (size_t k = 0; k < list.size(); ++k) {
        JsonValue entry = list[k];
        auto where = [k] { return fmt::format("components[{}]", k); };
        if (!entry.isObject()) {
            problem(o.path, where(),
                    "a component is an object {\"type\": ...}, found " + found(entry));
            continue;
        }
        checkKeys(entry, o.path);
        DocComponent c;
        c.raw = entry;
        JsonValue type = entry.find("type");
        if (!type.isString()) {
            problem(
                o.path, where(),
                type ? "expected a type name, found " + found(type) : "component without a type");
        } else {
            c.type = std::string(type.text());
            c.cls = findClass(type.text());
            if (!c.cls) {
                problem(o.path, where(), fmt::format("unknown component type '{}'", c.type));
            } else if (!c.cls->isComponent()) {
                problem(o.path, where(),
                        fmt::format("'{}' is an asset type, not a component", c.type));
                // With a null cls, run reads no fields for this entry; the type text stays in
                // c.type.
                c.cls = nullptr;
            }
        }
        // Checked even when the type is bad. A problem is located by the type text, as in
        // "Door.enabled", or by position, as in "components[2].enabled", when there is no type
        // text.
        if (JsonValue e = entry.find("enabled")) {
            if (e.isBool())
                c.enabled = e.boolean();
            else
                problem(o.path, (c.type.empty() ? where() : c.type) + ".enabled",
                        "expected bool, found " + found(e));
        }
        // An entry with a bad type still counts, so component indexes stay as in the file.
        o.components.push_back(std::move(c));
    }
}

const ClassInfo* Parser::findClass(std::string_view name) {
    const int i = classIndex_.find(name);
    if (i >= 0) return classes_[static_cast<size_t>(i)];
    // The index is the size before the append, so it matches the slot filled on the next line. A
    // name the registry does not know is remembered as null and not looked up again.
    classIndex_.emplace(name, static_cast<int>(classes_.size()));
    return classes_.emplace_back(Registry::global().find(name));
}

// The returned reference stays valid while further classes are added, since an unordered_map does
// not move its elements when it grows.
const std::vector<const FieldInfo*>& Parser::fieldsOf(const ClassInfo& cls) {
    auto it = fields_.find(&cls);
    if (it == fields_.end()) it = fields_.emplace(&cls, cls.fields()).first;
    return it->second;
}

// A file name the scene gives must stay inside the asset folders.
std::string fileNameProblem(const DocField& f) {
    // An empty result means no problem, which is also the answer for fields not marked as asset
    // file names and for values that are not plain text.
    if (!f.info->isAssetFileName || f.value.kind != DocValue::Kind::plain) return {};
    const std::string* name = f.value.plain.as<std::string>();
    const std::string why = name ? assetNameProblem(*name) : std::string();
    return why.empty() ? why : fmt::format("{} '{}' {}", f.info->name, *name, why);
}

void Parser::readFields(JsonValue entry, const ClassInfo& cls, const std::string& path,
                        std::vector<DocField>& out, bool isComponent) {
    const auto& fields = fieldsOf(cls);
    out.reserve(entry.size());
    // The scratch list is shared between calls. It matches out by position, so out must be empty
    // on entry, as it is for the fresh assets and components run passes in.
    order_.clear();
    for (size_t i = 0; i < entry.size(); ++i) {
        const std::string_view key = entry.key(i);
        // These keys were used in the first pass. For an asset, "enabled" has no special meaning
        // and is looked up like another field.
        if (key == "type" || (isComponent && key == "enabled")) continue;
        const Label label{cls.name(), key};
        auto f = std::find_if(fields.begin(), fields.end(),
                              [&](const FieldInfo* fi) { return fi->name == key; });
        if (f == fields.end()) {
            problem(path, label, fmt::format("unknown field '{}' on {}", key, cls.name()));
            continue;
        }
        DocField df;
        df.info = *f;
        df.raw = entry[i];
        // A value that cannot be read is left out of the list, and the remaining keys are still
        // tried.
        if (values_.read(df.raw, df.info->type, path, label, df.value)) {
            if (std::string why = fileNameProblem(df); !why.empty()) {
                problem(path, label, std::move(why));
                continue;
            }
            out.push_back(std::move(df));
            // Pushed together with the field, which keeps the two lists in step for the sort
            // below.
            order_.push_back(f - fields.begin());
        }
    }
    // Set in registry order: the class decides which field goes first, not the file. A
    // handful of fields, mostly in order already: an insertion sort, stable and buffer-free
    // (a sort that takes more when a file repeats keys by the thousand).
    if (out.size() <= 32) {
        // The strict compare leaves equal positions alone, so a repeated field keeps its file
        // order: positions 2, 0, 2 become 0, 2, 2 with the two 2s in their original order. At 32
        // fields this takes at most 496 swaps.
        for (size_t i = 1; i < out.size(); ++i)
            for (size_t k = i; k > 0 && order_[k - 1] > order_[k]; --k) {
                std::swap(out[k - 1], out[k]);
                std::swap(order_[k - 1], order_[k]);
            }
    } else if (!std::is_sorted(order_.begin(), order_.end())) {
        // stable_sort moves the fields but not order_, so the position is worked out again from
        // the field itself. order_ no longer matches out afterwards; the next call clears it.
        auto orderOf = [&](const FieldInfo* f) {
            return std::find(fields.begin(), fields.end(), f) - fields.begin();
        };
        std::stable_sort(out.begin(), out.end(), [&](const DocField& a, const DocField& b) {
            return orderOf(a.info) < orderOf(b.info);
        });
    }
}

}  // namespace

namespace {

// Shared end of both parseScene overloads. The error text is used when the tree is null, and then
// becomes the document's single problem.
SceneDocument parseTree(std::shared_ptr<const JsonTree> json, const std::string& error,
                        std::string file) {
    SceneDocument doc;
    doc.file = std::move(file);
    // The document shares ownership of the tree, since the raw values and name views stored during
    // parsing point into it.
    doc.json = std::move(json);
    if (!doc.json) {
        doc.problems.push_back({doc.file, "", "", error});
        return doc;
    }
    Parser(doc).run(doc.json->root());
    return doc;
}

}  // namespace

// Does not signal failure by itself: a document always comes back, and callers learn of trouble
// from its problems list.
SceneDocument parseScene(std::string_view text, std::string file) {
    std::string error;
    auto json = JsonTree::parse(text, error);
    return parseTree(std::move(json), error, std::move(file));
}

// Chosen for a string the caller gives up; a named std::string goes to the overload above. The
// text is handed on to the tree, so the caller must not count on its contents afterwards.
SceneDocument parseScene(std::string&& text, std::string file) {
    std::string error;
    auto json = JsonTree::parseOwned(std::move(text), error);
    return parseTree(std::move(json), error, std::move(file));
}

}  // namespace hp
