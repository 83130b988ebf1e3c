/*
 * Translates SDL keyboard, mouse, touch and gamepad events into the game's named keys, the Jump
 * button, two axes and UI pointers. Presses and releases arrive through handle as they happen,
 * while updateAxes works out the driving axes from what is held at that moment. The sets of held
 * keys and pointers let releaseAll undo everything they list, and let a gamepad button and a
 * keyboard key share one name without one release cancelling the other.
 */
#include "engine/render/window_input.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/core/log.hpp"
#include "engine/core/world.hpp"
#include "engine/platform/application.hpp"
#include "engine/platform/input.hpp"
#include "engine/ui/ui_events.hpp"

namespace hp {
namespace {

// Share of the full travel that counts as rest; triggers go through it too.
constexpr float kDeadZone = 0.2f;

float stick(SDL_GameController* pad, SDL_GameControllerAxis axis) {
    float v = static_cast<float>(SDL_GameControllerGetAxis(pad, axis)) / 32767.f;
    if (std::abs(v) < kDeadZone) return 0;
    // Rescale past the dead zone so small deflections still start from zero.
    return std::copysign((std::abs(v) - kDeadZone) / (1 - kDeadZone), v);
}

// The keyboard key a button stands for in play, or null if it has none. A and B also have a menu
// key, and padButton sends both.
const char* padKey(Uint8 button) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_A:
            return "space";
        case SDL_CONTROLLER_BUTTON_B:
            return "e";
        case SDL_CONTROLLER_BUTTON_X:
            return "c";
        case SDL_CONTROLLER_BUTTON_Y:
            return "r";
        case SDL_CONTROLLER_BUTTON_BACK:
            return "g";
        case SDL_CONTROLLER_BUTTON_START:
            return "escape";
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
            return "page down";
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
            return "page up";
        case SDL_CONTROLLER_BUTTON_LEFTSTICK:
            return "left shift";
        default:
            return nullptr;
    }
}

// The menu keys the focus model reads (engine/ui/ui_focus.hpp): d-pad as arrows, A as Enter,
// B as Escape.
const char* padMenuKey(Uint8 button) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_A:
            return "return";
        case SDL_CONTROLLER_BUTTON_B:
            return "escape";
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            return "up";
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            return "down";
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            return "left";
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            return "right";
        default:
            return nullptr;
    }
}

}  // namespace

WindowInput::WindowInput(World& world) : world_(world) {
    controllerSystem_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    if (!controllerSystem_) {
        log::info("input: no gamepad support ({})", SDL_GetError());
        return;
    }
    // Takes the first device that opens as a gamepad; others are left alone.
    for (int i = 0; i < SDL_NumJoysticks() && !pad_; ++i) openPad(i);
}

WindowInput::~WindowInput() {
    if (pad_) SDL_GameControllerClose(pad_);
    // SDL counts subsystem starts, so only a start that succeeded may be paired with a quit.
    if (controllerSystem_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void WindowInput::openPad(int index) {
    // One gamepad at a time: a second one is ignored while the first is open. The index is SDL's
    // device index, not an instance id.
    if (pad_ || !SDL_IsGameController(index)) return;
    pad_ = SDL_GameControllerOpen(index);
    if (pad_)
        log::info("input: gamepad {}", SDL_GameControllerName(pad_));
    else
        log::warn("input: cannot open gamepad {} ({})", index, SDL_GetError());
}

// Gives the lower-case names the Input uses, such as "left shift". SDL calls the paging keys
// "PageUp" and "PageDown", which lower-casing alone would leave without the space.
std::string WindowInput::keyName(SDL_Keycode key) {
    switch (key) {
        case SDLK_PAGEUP:
            return "page up";
        case SDLK_PAGEDOWN:
            return "page down";
        case SDLK_RETURN:
            return "return";
        default:
            break;
    }
    std::string name = SDL_GetKeyName(key);
    // Going through unsigned char matters because tolower is undefined for negative values, which
    // bytes of non-ASCII key names can be.
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return name;
}

void WindowInput::key(SDL_Keycode k, bool down) {
    std::string name = keyName(k);
    // SDL returns an empty name for a key it does not know; such a key is dropped.
    if (name.empty()) return;
    Input& in = world_.input();
    in.setKey(name, down);
    if (down)
        heldKeys_.insert(name);
    else
        heldKeys_.erase(name);
    updateJump();
}

// Jump has two sources, the handbrake key and the gamepad's A. It is worked out from both each
// time, so letting go of one keeps it pressed while the other is down.
void WindowInput::updateJump() {
    Input& in = world_.input();
    in.setButton("Jump", held(in.boundKey("handbrake", "space")) || padJump_);
}

void WindowInput::padButton(Uint8 b, bool down) {
    Input& in = world_.input();
    if (b == SDL_CONTROLLER_BUTTON_A) {
        padJump_ = down;
        updateJump();
    }
    if (const char* k = padKey(b)) {
        // X steps the camera: it presses whatever key the camera is bound to.
        const std::string key(b == SDL_CONTROLLER_BUTTON_X ? in.boundKey("camera", k) : k);
        // A released button leaves the key down if the keyboard still holds it: with A let go
        // while space is pressed, "space" stays down.
        in.setKey(key, down || held(key));
    }
    if (const char* k = padMenuKey(b)) in.setKey(k, down || heldKeys_.count(k));
}

void WindowInput::handle(const SDL_Event& e, bool pointerBlocked) {
    UiEvents& ui = UiEvents::of(world_);
    const float r = pixelRatio_;
    switch (e.type) {
        case SDL_KEYDOWN:
            // Repeats of a held key are dropped, so a key goes down once per press.
            if (!e.key.repeat) key(e.key.keysym.sym, true);
            break;
        case SDL_KEYUP:
            key(e.key.keysym.sym, false);
            break;
        case SDL_MOUSEBUTTONDOWN:
            // SDL also reports touches as mouse events; without this check a finger would press
            // twice, once as pointer 0 and once under its own id.
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            if (pointerBlocked) break;
            // Mouse positions come in window coordinates: x = 100 at a ratio of 2 becomes pixel
            // 200.
            ui.pointerDown(static_cast<float>(e.button.x) * r, static_cast<float>(e.button.y) * r,
                           0);
            heldPointers_.insert(0);
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            // Not held back by pointerBlocked, so a press that began outside the overlay still
            // ends when the button is released over it.
            ui.pointerUp(static_cast<float>(e.button.x) * r, static_cast<float>(e.button.y) * r, 0);
            heldPointers_.erase(0);
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID || pointerBlocked) break;
            ui.pointerMove(static_cast<float>(e.motion.x) * r, static_cast<float>(e.motion.y) * r,
                           0);
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION: {
            // Touch comes in 0..1 of the window; one pointer per finger, as on a phone.
            int id = 1 + static_cast<int>(e.tfinger.fingerId & 0xffff);
            // Finger ids start at 1, which keeps them apart from the mouse's 0. A touch at 0.5 on
            // a screen 1280 wide gives x = 640.
            float x = e.tfinger.x * static_cast<float>(world_.screen().width());
            float y = e.tfinger.y * static_cast<float>(world_.screen().height());
            if (e.type == SDL_FINGERDOWN) {
                ui.pointerDown(x, y, id);
                heldPointers_.insert(id);
            } else if (e.type == SDL_FINGERUP) {
                ui.pointerUp(x, y, id);
                heldPointers_.erase(id);
            } else {
                ui.pointerMove(x, y, id);
            }
            break;
        }
        case SDL_CONTROLLERDEVICEADDED:
            // For an added device SDL puts the device index in this field, which is what openPad
            // expects.
            openPad(e.cdevice.which);
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            // For a removed device the same field holds the instance id, so it is compared with
            // the open gamepad's own id; losing another device changes nothing.
            if (pad_ &&
                SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad_)) == e.cdevice.which) {
                SDL_GameControllerClose(pad_);
                pad_ = nullptr;
                padJump_ = false;
                log::info("input: gamepad removed");
            }
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            padButton(e.cbutton.button, e.type == SDL_CONTROLLERBUTTONDOWN);
            break;
        default:
            break;
    }
}

// Sums keys, stick and triggers into two axes. Opposite inputs cancel: left and right together
// give 0, as do a held throttle key and a fully pressed left trigger.
void WindowInput::updateAxes() {
    // The arrows always drive; the bound keys (WASD by default) as well.
    const Input& in = world_.input();
    auto either = [&](const char* arrow, const char* action, const char* fallback) {
        return held(arrow) || held(in.boundKey(action, fallback)) ? 1.f : 0.f;
    };
    float h = either("right", "right", "d") - either("left", "left", "a");
    float v = either("up", "throttle", "w") - either("down", "brake", "s");
    if (pad_) {
        h += stick(pad_, SDL_CONTROLLER_AXIS_LEFTX);
        // SDL's stick Y grows downwards, so it is subtracted to make pushing forward positive.
        v -= stick(pad_, SDL_CONTROLLER_AXIS_LEFTY);
        v += stick(pad_, SDL_CONTROLLER_AXIS_TRIGGERRIGHT) -
             stick(pad_, SDL_CONTROLLER_AXIS_TRIGGERLEFT);
    }
    // Written on a change only: while no key or stick moves, an axis another feeder set (the
    // driver bot in the window, a script) stands.
    h = std::clamp(h, -1.f, 1.f);
    // Sources can add up past the range: a held key plus half a stick makes 1.5, cut to 1.
    v = std::clamp(v, -1.f, 1.f);
    if (h != sentH_) world_.input().setAxis("Horizontal", h);
    if (v != sentV_) world_.input().setAxis("Vertical", v);
    sentH_ = h;
    sentV_ = v;
}

void WindowInput::releaseAll() {
    Input& in = world_.input();
    for (const std::string& k : heldKeys_) in.setKey(k, false);
    heldKeys_.clear();
    padJump_ = false;
    in.setButton("Jump", false);
    in.setAxis("Horizontal", 0);
    in.setAxis("Vertical", 0);
    // Must match the zeros just written. With the old values kept, a stick still tilted as before
    // would look unchanged and its axis would stay at 0.
    sentH_ = sentV_ = 0;
    // Far off screen: the held control is let go without a click.
    for (int p : heldPointers_) UiEvents::of(world_).pointerUp(-1e6f, -1e6f, p);
    heldPointers_.clear();
}

void WindowInput::vibrate(float strength, int milliseconds) {
    if (!pad_) {
        log::info("vibrate (no gamepad)");
        return;
    }
    // Clamped first because converting an out-of-range float to Uint16 is undefined. A strength of
    // 0.5 gives 32767, sent to both motors.
    auto level = static_cast<Uint16>(clamp01(strength) * 65535.f);
    if (SDL_GameControllerRumble(pad_, level, level,
                                 static_cast<Uint32>(std::max(milliseconds, 0))) != 0)
        log::info("vibrate: the gamepad cannot rumble ({})", SDL_GetError());
}

}  // namespace hp
