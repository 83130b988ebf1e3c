// Scene documents: accessors, the main-thread checks, and file reading.
#include <fmt/format.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unordered_map>
#include <utility>

#include "engine/reflect/registry.hpp"
#include "engine/scene/scene_document.hpp"

#include "engine/core/file_read.hpp"

namespace hp {

// Joins the non-empty parts with ": ", so a problem with only a file and a message reads
// "a.scene.json: not a folder" with no empty gaps.
std::string SceneProblem::toString() const {
    std::string s = file;
    for (const std::string* part : {&objectPath, &field, &message}) {
        if (part->empty()) continue;
        if (!s.empty()) s += ": ";
        s += *part;
    }
    return s;
}

const std::string& DocField::name() const {
    // Static so that the returned reference stays valid for a field without info.
    static const std::string none;
    return info ? info->name : none;
}

const DocField* DocComponent::field(std::string_view n) const {
    for (auto& f : fields)
        if (f.name() == n) return &f;
    return nullptr;
}

const DocComponent* DocObject::component(std::string_view type) const {
    // With a registered class the match goes through isA, so a subclass counts and a component
    // with no resolved class does not. With an unregistered name only an identical type string
    // matches.
    const ClassInfo* want = Registry::global().find(type);
    for (auto& c : components)
        if (want ? (c.cls && c.cls->isA(*want)) : c.type == type) return &c;
    return nullptr;
}

void NameIndex::reserve(size_t n) {
    // Capacity is a power of two, at least 16 and at least twice n: reserve(20) needs 40 slots and
    // gets 64. The power of two lets slotOf mask instead of divide, and the spare half keeps probe
    // runs short.
    size_t capacity = 16;
    while (capacity < 2 * n) capacity *= 2;
    if (capacity <= slots_.size()) return;
    // The new table must be in place before reinserting, since slotOf takes its mask from the
    // current slots_ size and positions differ from the old table.
    std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(capacity));
    for (const Slot& s : old)
        if (s.index >= 0) slots_[slotOf(s.name)] = s;
}

// Linear probing: returns the slot holding the name, or the free slot where it would go. Needs a
// non-empty table with at least one free slot, or the probe would not end; emplace keeps it at
// most half full.
size_t NameIndex::slotOf(std::string_view name) const {
    const size_t mask = slots_.size() - 1;
    size_t i = std::hash<std::string_view>{}(name)&mask;
    while (slots_[i].index >= 0 && slots_[i].name != name) i = (i + 1) & mask;
    return i;
}

// The first entry for a name wins; a duplicate returns false and leaves the stored index alone. A
// negative index marks a free slot, so callers must pass zero or more.
bool NameIndex::emplace(std::string_view name, int index) {
    // Grows before probing, which also covers the empty table: the first insert reserves 8 and
    // gets 16 slots. The ninth asks for 18 and gets 64.
    if (2 * (size_ + 1) > slots_.size()) reserve(size_ + 1 < 8 ? 8 : 2 * (size_ + 1));
    Slot& s = slots_[slotOf(name)];
    if (s.index >= 0) return false;
    s = {name, index};
    ++size_;
    return true;
}

int NameIndex::find(std::string_view name) const {
    // For an absent name slotOf lands on a free slot, whose negative index serves as the "not
    // found" answer.
    return slots_.empty() ? -1 : slots_[slotOf(name)].index;
}

const DocObject* SceneDocument::object(std::string_view id) const {
    const int i = ids.find(id);
    return i < 0 ? nullptr : &objects[static_cast<size_t>(i)];
}

const DocObject* SceneDocument::child(const DocObject& parent, size_t index) const {
    if (index >= parent.children.size()) return nullptr;
    // A negative child index turns into a huge unsigned value, so the single comparison below
    // rejects it along with one past the end.
    const auto i = static_cast<size_t>(parent.children[index]);
    return i < objects.size() ? &objects[i] : nullptr;
}

// A linear scan returning the first object with that path, unlike object(), which goes through the
// hashed index.
const DocObject* SceneDocument::objectAt(std::string_view path) const {
    for (auto& o : objects)
        if (o.path == path) return &o;
    return nullptr;
}

// Completes a parsed document with the checks that need real instances, appending to doc.problems.
void finishChecks(SceneDocument& doc) {
    // One throwaway instance per class: whether it can be made, and what it converts to.
    std::unordered_map<const ClassInfo*, std::unique_ptr<Object>> protos;
    auto proto = [&](const ClassInfo* c) -> Object* {
        auto it = protos.find(c);
        // A null result is cached too, so a class that cannot be created is tried once however
        // many components use it.
        if (it == protos.end()) it = protos.emplace(c, c->create()).first;
        return it->second.get();
    };
    for (auto& a : doc.assets) {
        if (!a.cls) continue;
        Object* p = proto(a.cls);
        if (!p)
            doc.problems.push_back({doc.file, "$" + a.name, "type",
                                    fmt::format("{} cannot be created (abstract?)", a.type)});
        else if (!dynamic_cast<Asset*>(p))
            doc.problems.push_back({doc.file, "$" + a.name, "type",
                                    fmt::format("{} does not derive from Asset", a.type)});
    }
    for (auto& o : doc.objects)
        for (size_t k = 0; k < o.components.size(); ++k)
            if (o.components[k].cls && !proto(o.components[k].cls))
                doc.problems.push_back(
                    {doc.file, o.path, fmt::format("components[{}]", k),
                     fmt::format("{} cannot be created (abstract?)", o.components[k].type)});
    // Each pending entry carries a ready-made problem, which is kept only if the target class
    // cannot be made or the field type does not accept an instance of it.
    for (auto& check : doc.pending) {
        Object* p = proto(check.target);
        if (!p || !check.type->accepts || !check.type->accepts(*p))
            doc.problems.push_back(std::move(check.problem));
    }
    // The problems may have been moved out of these entries, so they must not be used again.
    doc.pending.clear();
}

SceneDocument readSceneDocument(std::string_view text, std::string file) {
    SceneDocument doc = parseScene(text, std::move(file));
    finishChecks(doc);
    return doc;
}

// On failure out is left untouched and the reason goes to why, which may be null.
bool readTextFile(const std::string& path, std::string& out, std::string* why) {
    FileRead read = readRegularFile(path, fileLimit::scene);
    if (!read.ok()) {
        if (why) *why = read.error;
        return false;
    }
    out = std::move(read.bytes);
    return true;
}

SceneDocument readSceneDocumentFile(const std::string& path) {
    std::string text, why;
    if (!readTextFile(path, text, &why)) {
        // An unreadable file still yields a document, empty but for its path and one problem, so
        // callers look in one place for errors.
        SceneDocument doc;
        doc.file = path;
        doc.problems.push_back({path, "", "", "cannot read the file: " + why});
        return doc;
    }
    SceneDocument doc = parseScene(std::move(text), path);
    finishChecks(doc);
    return doc;
}

}  // namespace hp
