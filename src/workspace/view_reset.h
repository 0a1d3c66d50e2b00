#pragma once
#include "ui/app.h"

namespace kurvex {

// Double click on the picture: fits the picture area into the image window, keeping its
// proportions, puts the axes and the ruler at their default places and recomputes the transform.
void Picture1_DblClick(App& app);

// The default places of Line_x, Line_y and Line_d for a picture area of W x H twips.
void place_default_lines(App& app, float W, float H);

}  // namespace kurvex
