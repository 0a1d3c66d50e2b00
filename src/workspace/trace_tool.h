#pragma once
// The Trace tool: a press on a curve's line follows the curve by its colour and appends
// digitized points along it.
#include <memory>
#include <string>
#include <vector>

#include "model/app.h"
#include "workspace/trace.h"

namespace kurvex {

// Press of the Trace tool at (x, y) twips. With the axes calibrated, follows the curve under
// the pointer through the picture's own pixels and appends points along it, evenly spaced in
// graph x (in its logarithm on a log x axis) as the count box says, in every column, or at the
// curve's corners, each exactly as a press of "Add point" at that place would. Only inside the
// plot area the axes span. The hint box says how many were added and which stretches of x the
// curve could not be followed over, or why none were added.
void trace_press(App& app, float x, float y);

// Press of the Markers tool at (x, y) twips: every marker inside the plot area like the one
// pressed (its colour within the tolerance, its shape) goes into the current series at its
// centre, in one step. The hint box says how many were found, or why none were.
void markers_press(App& app, float x, float y);

// The number of points in the count box (1..kMaxTraceCount; kTracePoints when it holds none), and
// the spacing chosen beside it.
inline constexpr int kMaxTraceCount = 100000;
double trace_count_setting(const App& app, TraceSpacing& spacing);

// The plot area in the picture's own pixels (w x h): the parallelogram the two axis lines span.
std::vector<PixelPoint> plot_area_pixels(const App& app, int w, int h);

// The tolerance in its box, held within 1..100; the default when the box holds no number.
double trace_tolerance(const App& app);

// The loaded picture at its own resolution, three bytes a pixel, read in one pass through the
// picture port. Nothing (and the reason in `error`) when it cannot be read.
std::unique_ptr<PixelSource> read_picture_pixels(App& app, std::string& error);

}  // namespace kurvex
