#pragma once
// Dragging the three axis handles and the ruler, and the ruler's distance readout.
#include "ui/app.h"

namespace kurvex {

// A place is within reach of the pointer when both distances are strictly below hit_tolerance.
inline bool within_reach(double cx, double cy, double x, double y) {
    const double dx = cx - x, dy = cy - y;
    return (dx < 0 ? -dx : dx) < hit_tolerance && (dy < 0 ? -dy : dy) < hit_tolerance;
}

// One drag step in the axis tool: moves at most one handle (origin, then x-axis end, then y-axis end).
void drag_axes(App& app, int button, int shift, float x, float y);

// One drag step in the measure tool: first end, then second end, then the midpoint.
void drag_ruler(App& app, int button, int shift, float x, float y);

// Shows the ruler's length in graph units in the panel's distance box.
void show_distance(App& app);

}  // namespace kurvex
