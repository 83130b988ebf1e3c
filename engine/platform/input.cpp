/*
 * Keeps the current value of named axes and the state of named buttons and keys, in maps that the
 * setters feed and the getters read. A change of held raises a down or up edge, and endFrame takes
 * the edges away, so it has to run after the frame's readers. It skips the maps while edges_ says
 * nothing is pending, and version_ tells names that cache their entry when to search again. A name
 * without an entry reads as 0 or false.
 */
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

// A miss is cached too, as a null slot, until version_ moves. The owner is compared as well,
// because two Input objects can stand at the same version.
template <class T, class Tag>
T* Input::slotOf(const Name<Tag>& n, const std::map<std::string, T, std::less<>>& m) const {
    if (n.owner_ != this || n.version_ != version_) {
        auto it = m.find(n.name_);
        // Map entries stay put until removed, and removing one moves version_ on.
        n.slot_ = it == m.end() ? nullptr : const_cast<T*>(&it->second);
        n.owner_ = this;
        n.version_ = version_;
    }
    return static_cast<T*>(n.slot_);
}

float Input::getAxis(const Axis& axis) const {
    const float* v = slotOf(axis, axes_);
    return v ? *v : 0.f;
}
bool Input::getButton(const Button& button) const {
    const State* s = slotOf(button, buttons_);
    return s && s->held;
}
bool Input::getKey(const Key& key) const {
    const State* s = slotOf(key, keys_);
    return s && s->held;
}
bool Input::getKeyDown(const Key& key) const {
    const State* s = slotOf(key, keys_);
    return s && s->down;
}

std::string Input::takeKeyDown() {
    // The map is sorted, so with "a" and "g" both down "a" is returned and "g" waits for the next
    // call. held is left as it was.
    for (auto& [name, s] : keys_)
        if (s.down) {
            s.down = false;
            return name;
        }
    return {};
}

std::string_view Input::boundKey(std::string_view action, std::string_view fallback) const {
    auto it = bindings_.find(action);
    // An empty binding counts as none. The view points into bindings_ or the caller's fallback, so
    // it must not outlive either.
    return it != bindings_.end() && !it->second.empty() ? std::string_view(it->second) : fallback;
}

namespace {
// Without the finite test, clamp would let NaN through and turn an infinity into full deflection.
float axisValue(float value) {
    if (!std::isfinite(value)) value = 0;
    return std::clamp(value, -1.f, 1.f);
}
}  // namespace

void Input::setAxis(std::string_view name, float value) {
    value = axisValue(value);
    // Set every frame by drivers: no new key string unless the axis is new.
    if (auto it = axes_.find(name); it != axes_.end()) {
        it->second = value;
    } else {
        axes_.emplace(std::string(name), value);
        // Names that cached a miss must search again now that the entry exists.
        ++version_;
    }
}

void Input::setAxis(const Axis& axis, float value) {
    if (float* v = slotOf(axis, axes_))
        *v = axisValue(value);
    else
        setAxis(axis.name(), value);
}

void Input::setButton(const Button& button, bool down) {
    // apply stands before the || so that it runs even when edges_ is already true.
    if (State* s = slotOf(button, buttons_))
        edges_ = apply(*s, down) || edges_;
    else
        setButton(button.name(), down);
}

bool Input::set(std::map<std::string, State, std::less<>>& m, std::string_view n, bool d) {
    auto it = m.find(n);
    if (it == m.end()) {
        it = m.emplace(std::string(n), State{}).first;
        ++version_;
    }
    return apply(it->second, d);
}

// Only a change of held raises an edge, so a repeated press adds none. A press and release within
// one frame leaves held false with both down and up set. An ordinary set also cancels a release
// that pressKey had due.
bool Input::apply(State& s, bool d) {
    if (d && !s.held) s.down = true;
    if (!d && s.held) s.up = true;
    s.held = d;
    s.releaseAtEnd = false;
    return s.down || s.up;
}

void Input::setButton(std::string_view name, bool down) {
    edges_ = set(buttons_, name, down) || edges_;
}
void Input::setKey(std::string_view name, bool down) {
    edges_ = set(keys_, name, down) || edges_;
}

void Input::pressKey(std::string_view name) {
    set(keys_, name, true);
    // Comes after set, because apply clears this flag.
    keys_.find(name)->second.releaseAtEnd = true;
    // Needed when the key was already held: no edge rose, but endFrame must still do the release.
    edges_ = true;
}

void Input::endFrame() {
    if (!edges_) return;  // most frames nothing went down or up
    bool released = false;
    for (auto* m : {&buttons_, &keys_}) {
        for (auto& [n, s] : *m) {
            s.down = s.up = false;
            if (s.releaseAtEnd) {
                s.held = false;
                s.up = true;
                s.releaseAtEnd = false;
                released = true;
            }
        }
    }
    edges_ = released;  // those up edges are cleared at the end of the next frame
}

void Input::restoreState(Kind kind, std::string_view name, float value, uint8_t bits) {
    if (kind == Kind::axis) {
        setAxis(name, value);
        return;
    }
    auto& m = kind == Kind::button ? buttons_ : keys_;
    auto it = m.find(name);
    if (it == m.end()) {
        it = m.emplace(std::string(name), State{}).first;
        ++version_;
    }
    State& s = it->second;
    // Bit order as in pack, so 3 is held and down, the first frame of a press. Written directly,
    // since apply would work out edges of its own.
    s.held = bits & 1;
    s.down = bits & 2;
    s.up = bits & 4;
    s.releaseAtEnd = bits & 8;
    edges_ = edges_ || s.down || s.up || s.releaseAtEnd;
}

void Input::clear() {
    // Cached slots point into the maps emptied below; the new version stops slotOf from using
    // them.
    ++version_;
    axes_.clear();
    buttons_.clear();
    keys_.clear();
}

}  // namespace hp
