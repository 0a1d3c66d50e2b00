#pragma once
// "Axis points": calibrating by pressing two points of known value on each axis and typing each
// value into a small box at the point, in place of dragging the handles.
#include "model/app.h"

namespace kurvex {

// Starts over: the next presses on the picture place the points, and the hint box leads the way.
void start_axis_points(App& app);

// Leaves the calibration as it was and the points pressed so far.
void cancel_axis_points(App& app);

// Whether a press on the picture places an axis point now.
inline bool axis_points_active(const App& app) { return app.image_window.axis_points.active; }

// A press on the picture: places the next point, or moves the point whose value is still being
// typed. On the y axis of a square frame, a press on an x point already placed takes that place
// again, so that the corner of the axes gives both of its values.
void axis_point_press(App& app, float x, float y);

// A key in the value box: Enter takes the value (a value the axis cannot take stays in the box
// with its reason), Escape ends the calibration by points. After the fourth value the axes are
// set in one undoable step, or the hint says why the points cannot calibrate.
void axis_point_value_key(App& app, int key_code);

}  // namespace kurvex
