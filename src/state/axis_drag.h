#pragma once
// Dragging the three axis handles and the ruler, and the ruler's distance readout.
#include "model/app.h"
#include "model/frame.h"

namespace kurvex {

// A place is within reach of the pointer when both distances, in twips of the screen, are strictly
// below hit_tolerance.
inline bool within_reach(double cx, double cy, double x, double y) {
    const double dx = cx - x, dy = cy - y;
    return (dx < 0 ? -dx : dx) < hit_tolerance && (dy < 0 ? -dy : dy) < hit_tolerance;
}

// The same for two places of the document's frame, measured on the box as shown: the reach is
// as wide on the screen at any zoom.
inline bool within_reach(const App& app, double cx, double cy, double x, double y) {
    const FrameScale k = frame_scale(app);
    const double dx = (cx - x) * k.x, dy = (cy - y) * k.y;
    return (dx < 0 ? -dx : dx) < hit_tolerance && (dy < 0 ? -dy : dy) < hit_tolerance;
}

// The axis handle within reach of (x, y): the origin, then the x-axis end, then the y-axis end.
Handle axis_handle_at(const App& app, float x, float y);
// Puts an axis handle on the pointer; Handle::None and the ruler's handles move nothing.
void move_axis_handle(App& app, Handle handle, int button, int shift, float x, float y);
// One drag step in the axis tool: moves the handle within reach, if any.
void drag_axes(App& app, int button, int shift, float x, float y);

// The ruler handle within reach of (x, y): the first end, then the second end, then the midpoint.
Handle ruler_handle_at(const App& app, float x, float y);
// Puts a ruler handle on the pointer and shows the distance.
void move_ruler_handle(App& app, Handle handle, float x, float y);
// One drag step in the measure tool: moves the handle within reach, if any.
void drag_ruler(App& app, int button, int shift, float x, float y);

// Shows the ruler's length in graph units in the panel's distance box.
void show_distance(App& app);

}  // namespace kurvex
