#pragma once
// Named inputs: axes ("Horizontal", "Vertical"), buttons ("Jump") and keys ("left shift", "g").
// Fed by the window or the scenario runner; read by the game during the frame.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace hp {

class Input {
  public:
    // An input name looked up once: code that reads or feeds the same input every step keeps
    // one (a member, so it lives with the world whose input it reads) and the name is searched
    // for again only after inputs were added or cleared.
    template <class Tag>
    class Name {
      public:
        explicit Name(std::string name) : name_(std::move(name)) {}
        const std::string& name() const { return name_; }

      private:
        friend class Input;
        std::string name_;
        mutable const Input* owner_ = nullptr;
        mutable uint64_t version_ = 0;
        mutable void* slot_ = nullptr;  // the entry found, or null while there is none
    };
    using Axis = Name<struct AxisTag>;
    using Button = Name<struct ButtonTag>;
    using Key = Name<struct KeyTag>;

    float getAxis(std::string_view name) const;
    bool getButton(std::string_view name) const;
    bool getButtonDown(std::string_view name) const;
    bool getButtonUp(std::string_view name) const;
    bool getKey(std::string_view name) const;
    bool getKeyDown(std::string_view name) const;
    bool getKeyUp(std::string_view name) const;
    // Takes the first key (by name) that went down this frame, or empty: rebinding a key.
    // Its down edge is gone afterwards, so the menus do not act on it as well.
    std::string takeKeyDown();

    // The same, by a name looked up once.
    float getAxis(const Axis& axis) const;
    bool getButton(const Button& button) const;
    bool getKey(const Key& key) const;
    bool getKeyDown(const Key& key) const;
    void setAxis(const Axis& axis, float value);
    void setButton(const Button& button, bool down);

    // Keys the player bound to the game's actions ("camera" -> "v"). Readers ask for the key of
    // an action, with the key it has when nothing is bound. Kept across clear().
    void setKeyBindings(const std::map<std::string, std::string>& bindings) {
        bindings_ = {bindings.begin(), bindings.end()};
    }
    std::string_view boundKey(std::string_view action, std::string_view fallback) const;
    const std::map<std::string, std::string, std::less<>>& keyBindings() const { return bindings_; }

    // Every input as the game reads it now, for recording a run and playing it back. A button
    // or key state packs held, down, up and release-at-end into bits 0..3.
    enum class Kind : uint8_t { axis, button, key };
    template <class F>
    void forEachState(F&& f) const {
        for (const auto& [n, v] : axes_) f(Kind::axis, n, v, uint8_t{0});
        for (const auto& [n, s] : buttons_) f(Kind::button, n, 0.f, pack(s));
        for (const auto& [n, s] : keys_) f(Kind::key, n, 0.f, pack(s));
    }
    // Puts one input back in a state forEachState reported.
    void restoreState(Kind kind, std::string_view name, float value, uint8_t bits);

    // Feeding side. Axis values are clamped to -1..1.
    void setAxis(std::string_view name, float value);
    void setButton(std::string_view name, bool down);
    void setKey(std::string_view name, bool down);
    // A press that lasts one frame: down now, up at the end of this frame.
    void pressKey(std::string_view name);
    // Called by the world at the end of every frame: clears the one-frame edges.
    void endFrame();
    void clear();

  private:
    struct State {
        bool held = false, down = false, up = false, releaseAtEnd = false;
    };
    static uint8_t pack(const State& s) {
        return static_cast<uint8_t>(s.held | s.down << 1 | s.up << 2 | s.releaseAtEnd << 3);
    }
    // True when the state has a one-frame edge afterwards.
    bool set(std::map<std::string, State, std::less<>>& m, std::string_view n, bool d);
    static bool apply(State& s, bool d);
    static const State* get(const std::map<std::string, State, std::less<>>& m, std::string_view n);
    // The entry a name stands for in one of the maps, or null.
    template <class T, class Tag>
    T* slotOf(const Name<Tag>& n, const std::map<std::string, T, std::less<>>& m) const;

    std::map<std::string, float, std::less<>> axes_;
    std::map<std::string, State, std::less<>> buttons_;
    std::map<std::string, State, std::less<>> keys_;
    std::map<std::string, std::string, std::less<>> bindings_;
    bool edges_ = false;    // some state has a one-frame edge or a release due
    uint64_t version_ = 1;  // goes up whenever an entry is added or removed
};

}  // namespace hp
