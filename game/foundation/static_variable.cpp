#include "game/foundation/static_variable.hpp"

#include "engine/reflect/registry.hpp"
#include "engine/scenario/run_recorder.hpp"

namespace hp::game {

int32_t StaticVariable::count = 0;

}  // namespace hp::game

using hp::game::StaticVariable;

// Registered as a component so a scene (or a test scene) can carry one and scripts can read
// and set the counter through it.
HP_REGISTER(StaticVariable)
    .sharedState()
    .property(
        "count", [](const StaticVariable&) { return StaticVariable::count; },
        [](StaticVariable&, int32_t v) { StaticVariable::count = v; });

namespace {

// A level may start with vehicles still counted from the one before: a replay starts there too.
[[maybe_unused]] const bool countKept = [] {
    hp::RunStartValues::global().add({"StaticVariable.count",
                                      [](hp::World&) { return StaticVariable::count; },
                                      [](hp::World&, int32_t v) { StaticVariable::count = v; }});
    return true;
}();

}  // namespace
