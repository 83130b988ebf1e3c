/*
 * Keeps the process-wide list of modes the driver bot can play, and finds active objects by name
 * for their rules. Modes enter through add, which refuses a second one for the same scene, so a
 * lookup by scene has at most one answer.
 */
#include "engine/scenario/autoplay_rules.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "engine/core/world.hpp"

namespace hp {

namespace {

GameObject* firstActiveUnder(GameObject& o, std::string_view name) {
    // Tested before children() is touched, so an inactive object hides its whole subtree.
    if (!o.activeInHierarchy()) return nullptr;
    if (o.name() == name) return &o;
    for (const auto& child : o.children())
        if (GameObject* g = firstActiveUnder(*child, name)) return g;
    return nullptr;
}

}  // namespace

GameObject* firstActiveObject(World& world, std::string_view name) {
    for (const auto& scene : world.scenes())
        for (const auto& root : scene->roots())
            if (GameObject* g = firstActiveUnder(*root, name)) return g;
    return nullptr;
}

AutoplayCatalog& AutoplayCatalog::global() {
    static AutoplayCatalog c;
    return c;
}

bool AutoplayCatalog::add(AutoplayMode mode, Factory make) {
    if (find(mode.scene) || !make) {
        problems_.push_back(
            make ? fmt::format("autoplay rules for {} are registered twice", mode.scene)
                 : fmt::format("autoplay rules for {} make nothing", mode.scene));
        return false;
    }
    // Each entry has its own allocation, so pointers given out by find and entries stay valid when
    // the vector grows.
    entries_.push_back(std::make_unique<Entry>(Entry{std::move(mode), std::move(make)}));
    return true;
}

const AutoplayCatalog::Entry* AutoplayCatalog::find(std::string_view scene) const {
    for (const auto& e : entries_)
        if (e->mode.scene == scene) return e.get();
    return nullptr;
}

std::vector<const AutoplayCatalog::Entry*> AutoplayCatalog::entries() const {
    std::vector<const Entry*> out;
    for (const auto& e : entries_) out.push_back(e.get());
    // Stable, so modes with equal order stay in registration order.
    std::stable_sort(out.begin(), out.end(),
                     [](const Entry* a, const Entry* b) { return a->mode.order < b->mode.order; });
    return out;
}

}  // namespace hp
