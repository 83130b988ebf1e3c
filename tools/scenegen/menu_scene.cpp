// "M160_Menu" until the menu subsystem brings the real one: a button per mode.
#include "game/foundation/modes.hpp"
#include "scenes.hpp"

namespace scenegen {

SceneFile menuScene() {
    SceneFile s;
    s.name = "M160_Menu";
    uiAssets(s.assets);
    Obj cam("cam", "Main Camera");
    cam.at({0, 6, -12})
        .rot({20, 0, 0})
        .add(component("Camera", {{"clearColor", rgba(0.12f, 0.16f, 0.24f)}}));
    s.add(std::move(cam));
    const char* captions[] = {"CAR TRANSPORT", "BIKE TRANSPORT", "CAR PARKING", "BIKE PARKING",
                              "OFF-ROAD"};
    std::vector<std::pair<std::string, Json>> buttons;
    for (const auto& m : hp::game::modeTable)
        buttons.emplace_back(captions[m.number() - 1], call("launcher", "LoadMode", m.number()));
    s.add(menuCanvas("CHOOSE A MODE", buttons));
    Obj launcher("launcher", "Launcher");
    launcher.add(component("LevelLauncher"));
    s.add(std::move(launcher));
    return s;
}

}  // namespace scenegen
