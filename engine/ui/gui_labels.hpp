#pragma once
// Immediate-mode labels: components call GuiLabels::label from onGUI, and the renderer draws the
// labels of the latest frame after World::frame returns. Rects are screen pixels, origin
// top-left, as onGUI code lays them out.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/world.hpp"
#include "engine/ui/canvas.hpp"

namespace hp {

struct GuiLabel {
    Rect rect;
    std::string text;
    int32_t fontSize = 14;
    Color color;
};

class GuiLabels : public System {
  public:
    explicit GuiLabels(World& world) : world_(world) {}
    static GuiLabels& of(World& world) { return world.system<GuiLabels>(); }

    static void label(World& world, const Rect& rect, std::string text, int32_t fontSize = 14,
                      Color color = {});
    void add(GuiLabel label);
    // Labels drawn during the current frame; empty once a frame passes without any.
    std::span<const GuiLabel> labels() const;

  private:
    World& world_;
    int64_t frame_ = -1;
    std::vector<GuiLabel> labels_;
};

}  // namespace hp
