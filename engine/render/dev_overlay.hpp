#pragma once
// The developer overlay (F1), drawn with Dear ImGui: frame times, the scene tree with each
// object's active flag, and the selected object's components with their registered fields,
// editable where the field type allows.
#include <array>

#include "engine/core/object.hpp"
#include "engine/render/game_view.hpp"
#include "engine/render/scene_renderer.hpp"

namespace hp {

class Component;
class GameObject;
struct FieldInfo;

struct OverlayStats {
    FrameTimes frame;
    SceneStats scene;
    double prepareMs = 0;
    double uiMs = 0;
    int uiElements = 0;
};

class DevOverlay {
  public:
    bool visible = false;
    void toggle() { visible = !visible; }

    // Inside an ImGui frame.
    void draw(World& world, const OverlayStats& stats);
    GameObject* selected() const { return selected_.tryGet(); }

  private:
    void statsWindow(const OverlayStats& stats);
    void treeWindow(World& world);
    void treeNode(GameObject& o);
    void inspectorWindow();
    void fieldEditor(Component& c, const FieldInfo& f);

    Ref<GameObject> selected_;
    std::array<float, 120> history_{};
    size_t cursor_ = 0;
};

}  // namespace hp
