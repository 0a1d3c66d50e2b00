#pragma once
// Sampling the curve through the control points, and drawing it on the picture.
#include "model/app.h"

namespace kurvex {

// Fills curve_x/curve_y and curve_last from the control points with the chosen curve kind.
// With fewer than two control points nothing changes; with two the curve is the straight segment.
// curve_last follows the number of control points: 50 for 3..5, 200/3 (kept unrounded) for 6..8,
// 100 for 9..13 and 199 from 14 on. The B-spline order is last_control minus the selected index
// of the order list (so no selection gives the number of control points).
void generate_curve(App& app);

// Clears the picture's drawing layer and draws, as the preference switches stand now, the control
// polyline and the sampled curve, closed by a line from point floor(curve_last) to the last control
// point. Draws nothing with fewer than two control points.
void redraw_curve(App& app);

// Refills the order list with last_control, last_control - 1, ..., 0 and clears its selection.
void fill_order_list(App& app);

}  // namespace kurvex
