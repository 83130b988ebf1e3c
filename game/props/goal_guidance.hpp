#pragma once
// Goal guidance: an arrow at the edge of the screen that points the way to the active goal while
// the goal is off screen, with its distance. The scene lists every goal's beacon; the first one
// that is active in the hierarchy (the running level's) is the goal.
//   {"type": "GoalArrow", "beacons": ["@level0_beacon", ...], "label": "@goalarrow_text"}
// The arrow's own object carries a centre-anchored RectTransform that is moved each frame.
#include <string>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/gameobject.hpp"
#include "engine/core/math.hpp"

namespace hp {
class Text;
class RectTransform;
struct Rect;
}  // namespace hp

namespace hp::game {

// Where a world point lands on a screen of `size` pixels, seen by the active camera.
struct ScreenPoint {
    Vec2 pixel{0, 0};   // top-left origin, y down; meaningful only in front of the camera
    Vec2 toward{0, 0};  // unit direction from the screen centre towards the point, y down
    bool inFront = false;
    bool onScreen = false;  // in front and inside the screen, `margin` pixels in from its edges
};
ScreenPoint projectToScreen(const Transform& camera, float fieldOfView, Vec2 size, Vec3 point,
                            float margin = 0);

class GoalArrow final : public Component {
  public:
    std::vector<Ref<GameObject>> beacons;
    Ref<Text> label;        // shows the arrow glyph and the distance
    float edgeMargin = 24;  // reference units between the arrow and the screen edge
    // At the side edges the arrow keeps below the top row of buttons and above the pedals.
    float sideTop = 110, sideBottom = 330;
    // HUD pieces (each with what lies under it) the arrow slides along its edge to stay clear
    // of: the readouts and buttons it would otherwise land behind.
    std::vector<Ref<GameObject>> avoid;

    // The running level's goal beacon, or null.
    GameObject* activeBeacon() const;
    // Whether the arrow is showing (the goal is off screen).
    bool pointing() const { return pointing_; }

    void lateUpdate() override;

  private:
    // Moves the arrow (centre `at`, reference units from the screen's middle) along its edge,
    // within lo..hi, to the nearest place clear of `avoid`.
    Vec2 clearOfHud(RectTransform& rt, Vec2 at, bool sideEdge, float lo, float hi);
    bool pointing_ = false;
    bool clear_ = false;  // the last clearOfHud found a clear place
};

}  // namespace hp::game
