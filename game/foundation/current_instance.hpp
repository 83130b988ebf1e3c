#pragma once
// Current instances: components of a level scene find each other only through these.
//
// A class with one keeps `static Ref<T> instance;`, sets it to itself at the moment its role
// says (most at their creation step, a few at their start step) and never clears it: after its
// scene is left the reference is dead until the next scene's component replaces it, and any use
// of a dead one is a logged scene error, not a crash. Register it so scenario scripts and the
// inspector find it: HP_REGISTER(T).instance(&T::instance).
#include <fmt/format.h>

#include <string_view>

#include "engine/core/errors.hpp"
#include "engine/core/object.hpp"

namespace hp::game {

template <class T>
void becomeCurrent(Ref<T>& slot, T& self) {
    slot = Ref<T>(&self);
}

// A component or object the scene must provide, reached through a lookup that can come back
// empty (getComponent, a follow camera's target). Missing is a scene error, as for a Ref.
template <class T>
T& required(T* found, std::string_view what) {
    if (!found) throw SceneError(fmt::format("missing {}", what));
    return *found;
}

}  // namespace hp::game
