/*
 * Walks the reference fields a component's class registers, compares them with what the scene
 * document holds, and appends a problem to the caller's list for each one absent or none. The walk
 * carries on after a problem, so one pass gathers them all.
 */
#include "game/foundation/contract_check.hpp"

#include <fmt/format.h>

#include "engine/reflect/registry.hpp"

namespace hp::game {

// A null `o` gives the problem an empty path, leaving only the document's file to locate it.
void ContractCheck::report(const DocObject* o, std::string field, std::string message) {
    out_.push_back({doc_.file, o ? o->path : "", std::move(field), std::move(message)});
}

const DocObject* ContractCheck::target(const DocValue& v) const {
    if (v.kind != DocValue::Kind::ref) return nullptr;
    // Other reference kinds leave here, before ref.object is used as an index.
    if (v.ref.kind != DocRef::Kind::object && v.ref.kind != DocRef::Kind::component) return nullptr;
    return &doc_.objects[static_cast<size_t>(v.ref.object)];
}

void ContractCheck::references(const DocObject& o, const DocComponent& c, FieldFilter skip) {
    // Without a class there are no registered fields to compare, so the component passes
    // unreported.
    if (!c.cls) return;
    for (const FieldInfo* f : c.cls->fields()) {
        if (skip && skip(f->name)) continue;
        const bool list = f->type.kind == ValueKind::list && f->type.element &&
                          f->type.element->kind == ValueKind::ref;
        if (f->type.kind != ValueKind::ref && !list) continue;
        const std::string label = fmt::format("{}.{}", c.type, f->name);
        const DocField* field = c.field(f->name);
        if (!field) {
            report(&o, label, "not set: the game reads it");
            continue;
        }
        if (!list) {
            if (field->value.kind != DocValue::Kind::ref ||
                field->value.ref.kind == DocRef::Kind::none)
                report(&o, label, "is none: the game reads it");
            continue;
        }
        // An empty list passes; a none in the second entry is reported with "[1]" after the label.
        for (size_t i = 0; i < field->value.items.size(); ++i)
            if (field->value.items[i].ref.kind == DocRef::Kind::none)
                report(&o, fmt::format("{}[{}]", label, i), "is none: the game reads it");
    }
}

}  // namespace hp::game
