/*
 * Gathers problems in built scenes as a list of records, instead of stopping at the first one. The
 * folder check tests the build list, then hands the scene files in sorted order to the single-file
 * check, which reads a document and runs the registered rules on it. Rules sit in two process-wide
 * lists that are filled by the registration calls and read without a lock, so registration has to
 * be finished before checking starts.
 */
#include "engine/scene/scene_check.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "engine/reflect/registry.hpp"
#include "engine/scene/scene_manager.hpp"

namespace hp {

namespace fs = std::filesystem;

namespace {

// A function-local static is built on first call, so a registration made during another file's
// static initialisation still finds a live list.
std::vector<SceneContract>& contracts() {
    static std::vector<SceneContract> list;
    return list;
}

std::vector<CarriedComponent>& carriedRules() {
    static std::vector<CarriedComponent> list;
    return list;
}

// Walks from the component's class up through its bases comparing names, so a rule on a base class
// also covers its subclasses. A component with no resolved class yields null and the rule passes
// it by.
const ClassInfo* ownerClass(const DocComponent& c, const std::string& owner) {
    for (const ClassInfo* k = c.cls; k; k = k->base())
        if (k->name() == owner) return k;
    return nullptr;
}

void checkCarried(const SceneDocument& doc, std::vector<SceneProblem>& out) {
    for (const CarriedComponent& rule : carriedRules())
        for (const DocObject& o : doc.objects)
            for (const DocComponent& c : o.components) {
                if (!ownerClass(c, rule.owner)) continue;
                const DocField* f = c.field(rule.field);
                if (!f) continue;
                // Judges one value. Anything but a reference to an object or component in this
                // document is passed over, and so is an index outside the object list. The problem
                // is filed under the target's path, since that is the object lacking the
                // component, while the message names the holder.
                auto check = [&](const DocValue& v, const std::string& label) {
                    if (v.kind != DocValue::Kind::ref) return;
                    const DocRef& ref = v.ref;
                    if (ref.kind != DocRef::Kind::object && ref.kind != DocRef::Kind::component)
                        return;
                    if (ref.object < 0 || static_cast<size_t>(ref.object) >= doc.objects.size())
                        return;
                    const DocObject& target = doc.objects[static_cast<size_t>(ref.object)];
                    if (target.component(rule.component)) return;
                    // Only changes the wording: an unregistered class adds a note to the message,
                    // and the problem is reported either way.
                    const bool known = Registry::global().find(rule.component) != nullptr;
                    out.push_back({doc.file, target.path, "",
                                   fmt::format("needs a {} component: {}.{} holds it and the "
                                               "game looks the component up there{}",
                                               rule.component, c.type, label,
                                               known ? "" : " (no such class is registered yet)")});
                };
                // List entries are labelled by position, so the third entry of a field "doors"
                // reads "doors[2]". A list nested inside the list is not descended into, because
                // check accepts only references.
                if (f->value.kind == DocValue::Kind::list)
                    for (size_t i = 0; i < f->value.items.size(); ++i)
                        check(f->value.items[i], fmt::format("{}[{}]", rule.field, i));
                else
                    check(f->value, rule.field);
            }
}

constexpr std::string_view kSuffix = ".scene.json";

bool isSceneFile(const fs::path& p) {
    const std::string n = p.filename().string();
    // The strict size comparison leaves out a file named just ".scene.json", which would have an
    // empty scene name.
    return n.size() > kSuffix.size() && n.ends_with(kSuffix);
}

}  // namespace

void addSceneContract(SceneContract contract) {
    contracts().push_back(std::move(contract));
}

void requireCarriedComponent(CarriedComponent rule) {
    carriedRules().push_back(std::move(rule));
}

std::vector<SceneProblem> checkSceneFile(const fs::path& file) {
    SceneDocument doc = readSceneDocumentFile(file.string());
    std::vector<SceneProblem> out = std::move(doc.problems);
    // The problems now live in out; clearing gives the moved-from vector a definite empty state
    // before contracts see the document.
    doc.problems.clear();
    std::string stem = file.filename().string();
    // "yard.scene.json" becomes "yard", the name the document is expected to carry.
    if (stem.ends_with(kSuffix)) stem.resize(stem.size() - kSuffix.size());
    if (doc.json && !doc.name.empty() && doc.name != stem)
        out.push_back({doc.file, "", "name",
                       fmt::format("scene '{}' is in a file named for '{}'", doc.name, stem)});
    // A read problem or a name mismatch ends the check here, so rules and contracts can rely on a
    // document that read without problems.
    if (!out.empty()) return out;
    checkCarried(doc, out);
    for (auto& contract : contracts()) {
        // A throwing contract becomes a problem of its own: what it had already added stays, and
        // the contracts after it still run.
        try {
            contract(doc, out);
        } catch (const std::exception& e) {
            out.push_back({doc.file, "", "", std::string("scene contract failed: ") + e.what()});
        }
    }
    return out;
}

std::vector<SceneProblem> checkSceneDir(const fs::path& dir) {
    std::vector<SceneProblem> out;
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        out.push_back({dir.string(), "", "", "not a folder"});
        return out;
    }
    const fs::path list = dir / "scenes.json";
    if (fs::exists(list, ec)) {
        std::vector<std::string> names;
        // Names are looked up only when the build list was read successfully.
        if (readBuildList(list, names, out)) {
            for (size_t i = 0; i < names.size(); ++i)
                if (!fs::exists(dir / (names[i] + std::string(kSuffix)), ec))
                    out.push_back(
                        {list.string(), "", fmt::format("scenes[{}]", i),
                         fmt::format("no file {}{} for '{}'", names[i], kSuffix, names[i])});
        }
    }
    std::vector<fs::path> files;
    for (auto& e : fs::directory_iterator(dir, ec))
        // Anything named like a scene but a folder is checked: a symlink to a device or a
        // FIFO is reported as not a regular file, as loading it would refuse it.
        if (!e.is_directory(ec) && isSceneFile(e.path())) files.push_back(e.path());
    // Directory iteration order is unspecified; sorting keeps the report in the same order from
    // run to run.
    std::sort(files.begin(), files.end());
    for (auto& f : files) {
        auto problems = checkSceneFile(f);
        out.insert(out.end(), std::make_move_iterator(problems.begin()),
                   std::make_move_iterator(problems.end()));
    }
    return out;
}

}  // namespace hp
