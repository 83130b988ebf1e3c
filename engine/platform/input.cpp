#include "engine/platform/input.hpp"

#include <algorithm>
#include <cmath>

namespace hp {

float Input::getAxis(std::string_view name) const {
    auto it = axes_.find(name);
    return it == axes_.end() ? 0.f : it->second;
}

const Input::State* Input::get(const std::map<std::string, State, std::less<>>& m,
                               std::string_view n) {
    auto it = m.find(n);
    return it == m.end() ? nullptr : &it->second;
}

bool Input::getButton(std::string_view n) const {
    auto* s = get(buttons_, n);
    return s && s->held;
}
bool Input::getButtonDown(std::string_view n) const {
    auto* s = get(buttons_, n);
    return s && s->down;
}
bool Input::getButtonUp(std::string_view n) const {
    auto* s = get(buttons_, n);
    return s && s->up;
}
bool Input::getKey(std::string_view n) const {
    auto* s = get(keys_, n);
    return s && s->held;
}
bool Input::getKeyDown(std::string_view n) const {
    auto* s = get(keys_, n);
    return s && s->down;
}
bool Input::getKeyUp(std::string_view n) const {
    auto* s = get(keys_, n);
    return s && s->up;
}

std::string Input::takeKeyDown() {
    for (auto& [name, s] : keys_)
        if (s.down) {
            s.down = false;
            return name;
        }
    return {};
}

std::string_view Input::boundKey(std::string_view action, std::string_view fallback) const {
    auto it = bindings_.find(action);
    return it != bindings_.end() && !it->second.empty() ? std::string_view(it->second) : fallback;
}

void Input::setAxis(std::string_view name, float value) {
    if (!std::isfinite(value)) value = 0;
    axes_.insert_or_assign(std::string(name), std::clamp(value, -1.f, 1.f));
}

void Input::set(std::map<std::string, State, std::less<>>& m, std::string_view n, bool d) {
    auto it = m.find(n);
    if (it == m.end()) it = m.emplace(std::string(n), State{}).first;
    State& s = it->second;
    if (d && !s.held) s.down = true;
    if (!d && s.held) s.up = true;
    s.held = d;
    s.releaseAtEnd = false;
}

void Input::setButton(std::string_view name, bool down) {
    set(buttons_, name, down);
}
void Input::setKey(std::string_view name, bool down) {
    set(keys_, name, down);
}

void Input::pressKey(std::string_view name) {
    set(keys_, name, true);
    keys_.find(name)->second.releaseAtEnd = true;
}

void Input::endFrame() {
    for (auto* m : {&buttons_, &keys_}) {
        for (auto& [n, s] : *m) {
            s.down = s.up = false;
            if (s.releaseAtEnd) {
                s.held = false;
                s.up = true;
                s.releaseAtEnd = false;
            }
        }
    }
}

void Input::clear() {
    axes_.clear();
    buttons_.clear();
    keys_.clear();
}

}  // namespace hp
