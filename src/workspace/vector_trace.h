#pragma once
// A Trace press on a curve that is still a vector on the PDF page behind the picture: the path's
// own vertices become points, with no pixel in between.
#include "model/app.h"

namespace kurvex {

// With the paths of the picture's page known and the axes calibrated, takes the stroked path
// under the press (x, y twips): its vertices that the page shows (inside its clip) go into the
// current series in their order; a press on a marker takes every marker drawn the same (colour,
// shape and size), each at its middle. True when a path was taken, and the hint box says how many
// points; false when there is no page or no path under the press, to trace by colour instead.
bool trace_vector_press(App& app, float x, float y);

}  // namespace kurvex
