#pragma once
// Putting the calibration the axes and their values describe in force.
#include "model/app.h"
#include "state/axis_points.h"

namespace kurvex {

// Recomputes the transform from the two axis lines, the four axis-value boxes and the "log" boxes.
// A frame or values that cannot calibrate keep the previous transform; a value box whose value is
// refused says why in its fault, and the hint box names it. The coordinate tables then follow
// the transform in force.
void compute_transform(App& app);

// Puts a frame found from points of known value in force as the axis lines and the four values
// (their faults cleared); the transform is computed by the caller, once the rest is set.
void put_axis_frame(App& app, const AxisPointsFrame& frame);

}  // namespace kurvex
