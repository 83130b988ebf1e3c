#pragma once
// Building blocks of the menu scenes (first scene, main menu, selection): pages, buttons,
// labels, click sounds and a pulsing animation.
#include <string>
#include <vector>

#include "level_scene.hpp"
#include "palette.hpp"

namespace scenegen {

inline Json clear() {
    return rgba(1, 1, 1, 0);
}

// A full-screen page.
Obj page(const std::string& id, const std::string& name, Json color, bool active);
Obj label(const std::string& id, const std::string& s, int size, Json r,
          Json color = palette::text());
// A button with a caption and click bindings. `cancel`: Escape and gamepad B press it when it is
// the topmost one showing; `navigable` false keeps it out of keyboard focus.
Obj menuButton(const std::string& id, const std::string& name, const std::string& caption, Json r,
               Json onClick, Json color = palette::primary(), int fontSize = textSize::button,
               bool interactable = true);
Obj& cancelButton(Obj& button);
// A one-shot click sound source.
Obj clickSound(const std::string& id, const std::string& name, const std::string& clip);
// The menu music and the three click sources the menu code plays.
std::vector<Obj> menuSounds();
// Assets: click, music and the "pulse" animator controller.
void menuAssets(Json& assets);
Json pulseAnimator(bool enabled = true);
Obj menuCamera(Json sky);

}  // namespace scenegen
