#include "engine/ui/gui_labels.hpp"

namespace hp {

void GuiLabels::label(World& world, const Rect& rect, std::string text, int32_t fontSize,
                      Color color) {
    of(world).add({rect, std::move(text), fontSize, color});
}

void GuiLabels::add(GuiLabel label) {
    // The first label of a new frame replaces the previous frame's.
    int64_t now = world_.time().frameCount;
    if (frame_ != now) {
        labels_.clear();
        frame_ = now;
    }
    labels_.push_back(std::move(label));
}

std::span<const GuiLabel> GuiLabels::labels() const {
    if (frame_ != world_.time().frameCount) return {};
    return labels_;
}

}  // namespace hp
