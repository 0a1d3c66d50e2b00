#pragma once
#include "model/app.h"

namespace kurvex {

// The room the picture box has in the image window without scrolling, in twips.
struct FitRoom {
    double width = 0, height = 0;
};
FitRoom fit_room(const App& app);

// The largest size of the given proportions (height / width) that lies inside the room in both
// directions.
void fit_inside(const FitRoom& room, double aspect, double& width, double& height);

// Double click on the picture: fits the picture area into the image window, keeping its
// proportions, puts the axes and the ruler at their default places and recomputes the transform.
void reset_view(App& app);

// The default places of Line_x, Line_y and Line_d for a picture area of W x H twips.
void place_default_lines(App& app, float W, float H);

}  // namespace kurvex
