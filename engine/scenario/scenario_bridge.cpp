/*
 * Gives scenario commands a narrow way into scene loading, UI clicks, Text components and Animator
 * parameters, so the command code needs none of those layers' headers. The functions that can fail
 * return false and leave a message in `error` for the runner to attach to the script line.
 */
#include "engine/scenario/scenario_bridge.hpp"

#include <fmt/format.h>

#include <charconv>

#include "engine/core/world.hpp"
#include "engine/media/animator.hpp"
#include "engine/reflect/registry.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/ui/ui_events.hpp"

namespace hp::scenario {

bool loadScene(World& world, const std::string& name, std::string& error) {
    SceneManager& scenes = SceneManager::of(world);
    bool ok;
    if (!name.empty() && name[0] == '#') {
        int index = -1;
        // The whole rest must be digits: "#3" gives 3, "#3x" stops before the x and is refused,
        // and a bare "#" fails to parse.
        auto [p, ec] = std::from_chars(name.data() + 1, name.data() + name.size(), index);
        if (ec != std::errc() || p != name.data() + name.size()) {
            error = fmt::format("'{}' is not a build index", name);
            return false;
        }
        ok = scenes.loadSceneNow(index);
    } else {
        ok = scenes.loadSceneNow(name);
    }
    if (!ok) error = fmt::format("scene {} was not loaded (see the log)", name);
    return ok;
}

std::string activeSceneName(World& world) {
    return world.activeScene().name();
}

bool click(World& world, GameObject& target, std::string& error) {
    return UiEvents::of(world).clickObject(target, error);
}

bool textOf(GameObject& o, std::string& out, std::string& error) {
    Component* text = o.getComponent("Text");
    // The text is read by field name through reflection, so a Text without that field reports the
    // same as no Text.
    const FieldInfo* f = text && text->classInfo() ? text->classInfo()->field("text") : nullptr;
    if (!f) {
        error = fmt::format("{} has no Text", o.path());
        return false;
    }
    Value v = f->get(*text);
    const std::string* s = v.as<std::string>();
    // A value that is not a string reads as empty text, not as an error.
    out = s ? *s : std::string();
    return true;
}

bool animParam(GameObject& o, const std::string& name, Value& out, std::string& error) {
    auto* animator = o.getComponent<Animator>();
    if (!animator) {
        error = fmt::format("{} has no Animator", o.path());
        return false;
    }
    out = animator->parameter(name);
    if (out.isNone()) {
        error = fmt::format("{} Animator has no parameter {}", o.path(), name);
        return false;
    }
    return true;
}

}  // namespace hp::scenario
