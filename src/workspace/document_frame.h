#pragma once
// Where the document is shown: its frame (see model/frame.h) mapped onto the picture box as it
// is now, and the box's base and reference sizes.
#include "model/app.h"
#include "model/axis_transform.h"
#include "model/frame.h"

namespace kurvex {

// A position scaled in double precision, held as a float: saturated at +-2^31 twips, the range a
// project holds, so that a box size of almost nothing never overflows the conversion.
float saturated_position(double v);

// A place on the box as shown (twips, as the pointer gives it) in the frame, and back.
ImagePoint to_frame(const App& app, double box_x, double box_y);
ImagePoint to_box(const App& app, double x, double y);

// What is drawn on the picture, placed on the box as shown: lines and segments end to end,
// markers by their centre, keeping their size on the screen.
Line shown_line(const App& app, const Line& line);
Shape shown_marker(const App& app, const Shape& marker);
Segment shown_segment(const App& app, const Segment& segment);

// The double click of the user on the picture: the box fits the window and the axes go back to
// their default places; the points, the ruler and the curve stay on their features.
void fit_picture(App& app);

// The box size as it is now becomes the base size (what "Reset image size" goes back to) and the
// reference size: the frame of the positions from now on. Only a new picture or a start sets it.
void record_base_size(App& app);
// "Reset image size": the box takes the base size again.
void restore_base_size(App& app);

}  // namespace kurvex
