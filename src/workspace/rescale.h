#pragma once
// Keeping what is drawn on the picture on its feature when the picture box changes size.
#include "model/app.h"

namespace kurvex {

// A position scaled in double precision, held as a float: saturated at +-2^31 twips, the range a
// project holds, so that a box size of almost nothing never overflows the conversion.
float saturated_position(double v);

// Scales both ends of the two axis lines by rx across and ry down.
void scale_axis_lines(App& app, double rx, double ry);

// Scales the ruler, the cursor marker, the digitized and control points with their markers and
// the sampled curve by rx across and ry down, and redraws the curve. The axis lines are left to
// the caller, since the view reset puts them at their default places instead.
void scale_drawing(App& app, double rx, double ry);

// The double click of the user on the picture: the view reset, with the points, the ruler and the
// curve scaled from the box size before the fit to the size after it.
void fit_picture(App& app);

// -1 and 0: record the box size as base and reference size; 1: give the box the base size;
// 2: record the box size as reference size; anything else: nothing.
void keep_image_size(App& app, int mode);

// Scales the ends of both axis lines, and everything else drawn on the picture, by the box size
// over the reference size.
void rescale_axes(App& app);

// A release on the image window beside the picture: ends a corner drag of the picture.
void image_window_release(App& app);

}  // namespace kurvex
