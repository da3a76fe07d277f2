// The text scene's choices on screen: where each choice is (the rows of the text
// layout, or the item slots of the icon layout) and their drawing.
#pragma once

#include <array>

#include "platform/canvas.h"
#include "world/engine.h"

namespace tessaly {

struct TextSceneChoiceRect {
    int choice = 0;  // index into Rtextmode::choiceTexts
    RectF rect;
};

// The rectangles of the non-empty choices: in the text layout stacked upward from the
// bottom of the area, the last choice lowest; in the icon layout (itemStyle) side by
// side in a strip. Returns how many were filled.
int textSceneChoiceRects(const Engine& engine, std::array<TextSceneChoiceRect, 9>& out);

// The choice whose rectangle holds the point, or -1.
int textSceneChoiceAt(const Engine& engine, int x, int y);

}  // namespace tessaly
