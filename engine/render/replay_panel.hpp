#pragma once
// The small panel a run being watched shows: its speed, how to change it, and a BACK button
// that ends the watching by a tap or a click (Escape and gamepad B do too). It sits where the
// level's panels and readouts are not: at the left edge under the level and hits boxes on a
// wide screen, between the completion panel and the driving buttons on a tall one.
#include "engine/ui/canvas.hpp"

struct ImDrawList;

namespace hp {

class UiFonts;

struct ReplayPanelLayout {
    Rect box;     // the whole panel, screen pixels
    Rect text;    // the speed and hint lines
    Rect back;    // the BACK button
    float scale;  // the canvas's: pixels per reference unit
};

// For a screen of `width` x `height` pixels laid out at the canvas's scale factor.
ReplayPanelLayout replayPanelLayout(float width, float height, float scale);

// What a tap or click at a screen pixel does while a run plays.
enum class ReplayTap { nextSpeed, back };
ReplayTap replayTapAt(const ReplayPanelLayout& layout, Vec2 pixel);

// Draws the panel; `toPoints` turns screen pixels into the draw list's units.
void drawReplayPanel(ImDrawList& draw, const UiFonts& fonts, const ReplayPanelLayout& layout,
                     int speed, float toPoints);

}  // namespace hp
