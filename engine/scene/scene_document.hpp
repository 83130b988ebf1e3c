#pragma once
// A scene file read and validated, as plain data: no World, no engine objects. Parsing runs on
// a worker thread for background loads and in check-scenes; instantiateScene (scene_file.hpp)
// turns a document without problems into objects on the main thread.
//
// Format (*.scene.json):
//   { "name": "G160_Parking",
//     "assets": { "grey": {"type": "Material", "color": [0.5, 0.5, 0.5, 1]} },
//     "objects": [ { "id": "ui", "name": "Canvas", "active": true, "tag": "Untagged",
//                    "layer": 0, "position": [0,0,0], "rotation": [0,90,0], "scale": [1,1,1],
//                    "components": [ {"type": "Canvas", "enabled": true, "field": value} ],
//                    "children": [ ... ] } ] }
// Values are read by the registered field's type. References: "@id" an object, "@id:Type"
// the first component of that type (or a subtype declared with inherits<>()) on it,
// "$name" a scene asset, null none. A call: {"target": "@id" | "id" | "@id:Type",
// "op": "Name", "arg": value}.
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/reflect/value.hpp"
#include "engine/scene/json_tree.hpp"

namespace hp {

class ClassInfo;
struct FieldInfo;

// One thing wrong with a scene file, located as precisely as the file allows.
struct SceneProblem {
    std::string file;
    std::string objectPath;  // "/Canvas/Pause", "$grey" for an asset, empty for the whole file
    std::string field;       // "Button.onClick[0]", "name", empty when not about one field
    std::string message;
    // "file: /Canvas/Pause: Button.onClick[0]: message", empty parts left out.
    std::string toString() const;
};

// Where a reference in the file points, as indexes into the document.
struct DocRef {
    enum class Kind { none, object, component, asset };
    Kind kind = Kind::none;
    int object = -1;     // SceneDocument::objects
    int component = -1;  // that object's components
    int asset = -1;      // SceneDocument::assets
};

// A field value from the file. Values that name nothing in the scene stay a plain Value (also
// whole lists of them); references and calls are resolved when the scene is instantiated.
struct DocValue {
    enum class Kind { plain, ref, list, call };
    Kind kind = Kind::plain;
    Value plain;
    DocRef ref;                     // ref, and the target of a call
    std::vector<DocValue> items;    // list
    std::string op;                 // call
    std::shared_ptr<DocValue> arg;  // call; null when the operation takes no argument
};

struct DocField {
    const FieldInfo* info = nullptr;
    JsonValue raw;  // the value as written
    DocValue value;
    const std::string& name() const;
};

struct DocComponent {
    std::string type;
    const ClassInfo* cls = nullptr;
    bool enabled = true;
    std::vector<DocField> fields;  // in registry order
    JsonValue raw;                 // the whole entry
    const DocField* field(std::string_view name) const;
    // A field as written, or missing when the file leaves it out.
    JsonValue rawField(std::string_view name) const { return raw.find(name); }
};

struct DocAsset {
    std::string name;
    std::string type;
    const ClassInfo* cls = nullptr;
    std::vector<DocField> fields;
    JsonValue raw;
};

struct DocObject {
    std::string id;  // may be empty
    std::string name;
    std::string path;  // "/Root/Child"
    std::string tag = "Untagged";
    int layer = 0;
    bool active = true;
    Vec3 position{0, 0, 0};
    Quat rotation = identityQuat();
    Vec3 scale{1, 1, 1};
    int parent = -1;            // index into SceneDocument::objects
    std::vector<int> children;  // indexes, in child order
    std::vector<DocComponent> components;
    JsonValue raw;
    // First component of that registered type (or a subtype), or null.
    const DocComponent* component(std::string_view type) const;
};

// A reference to a base class the registry does not know: only a live instance can answer
// whether the target class qualifies, so finishChecks answers it on the main thread.
struct PendingRefCheck {
    const ClassInfo* target = nullptr;  // class of the referenced component or asset
    const TypeDesc* type = nullptr;     // what the field accepts
    SceneProblem problem;               // reported when it does not
};

struct SceneBuildLayout;

// Names to indexes in one flat table, the names views the owner keeps alive. A scene has
// thousands of ids: a node per entry costs as much to make and to free as the rest of it.
class NameIndex {
  public:
    void reserve(size_t n);
    // Adds name → index when the name is new (true); otherwise leaves the index it has.
    bool emplace(std::string_view name, int index);
    int find(std::string_view name) const;  // -1 when absent
    size_t size() const { return size_; }

  private:
    struct Slot {
        std::string_view name;
        int index = -1;  // -1: empty
    };
    size_t slotOf(std::string_view name) const;  // its slot, or the empty one it would take
    std::vector<Slot> slots_;                    // a power of two long, at most half full
    size_t size_ = 0;
};

struct SceneDocument {
    std::string file;
    std::string name;
    std::shared_ptr<const JsonTree> json;  // what every raw value points into
    std::vector<DocAsset> assets;
    std::vector<DocObject> objects;  // depth first: parents before children
    std::vector<int> roots;
    NameIndex ids;       // object id → index (views into json)
    NameIndex assetIds;  // asset name → index
    std::vector<SceneProblem> problems;
    std::vector<PendingRefCheck> pending;
    // What building needs to know of the document alone (scene_file.cpp), worked out on the
    // first load and kept for the next ones. Main thread only.
    mutable std::shared_ptr<const SceneBuildLayout> buildLayout;

    // No problems, and nothing left for finishChecks.
    bool ok() const { return problems.empty() && pending.empty(); }
    const DocObject* object(std::string_view id) const;
    // Child `index` of an object, or null when it has no such child.
    const DocObject* child(const DocObject& parent, size_t index) const;
    // "/Root/Child" (the first object with that path).
    const DocObject* objectAt(std::string_view path) const;
};

// Reads and validates a scene file's text. Pure: touches only the class registry (read-only),
// so it may run on a worker thread. Every problem is reported, not just the first.
SceneDocument parseScene(std::string_view text, std::string file);
// The same, the document keeping the text itself instead of a copy.
SceneDocument parseScene(std::string&& text, std::string file);
// The checks parseScene had to leave pending; main thread only (it makes throwaway instances).
void finishChecks(SceneDocument& doc);
// parseScene and finishChecks.
SceneDocument readSceneDocument(std::string_view text, std::string file);
// The same from a file; a file that cannot be read is a problem of the document.
SceneDocument readSceneDocumentFile(const std::string& path);
// Reads a whole file; false when it cannot.
bool readTextFile(const std::string& path, std::string& out, std::string* why = nullptr);

}  // namespace hp
