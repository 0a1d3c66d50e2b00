#pragma once
// Putting the calibration the axes and their values describe in force.
#include "model/app.h"

namespace kurvex {

// Recomputes the transform from the two axis lines, the four axis-value boxes and the "log" boxes.
// A frame or values that cannot calibrate keep the previous transform; a value box whose value is
// refused says why in its fault, and the hint box names it. The coordinate tables then follow
// the transform in force.
void compute_transform(App& app);

}  // namespace kurvex
