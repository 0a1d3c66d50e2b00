/*
 * Converts places between the document's frame and the picture box as shown. Each conversion
 * multiplies or divides by frame_scale and passes the result through saturated_position.
 * fit_picture resets the view but carries the ruler across the reset, then refreshes the tables.
 * The base-size pair records the box size and restores it.
 */
#include "workspace/document_frame.h"

#include <algorithm>
#include <cmath>

#include "workspace/calibration.h"
#include "workspace/markers_tables.h"
#include "workspace/view_reset.h"

namespace kurvex {

// A NaN fails v == v and becomes 0; anything else is clamped to ±2^31 before narrowing to float,
// so 1e12 gives 2147483648.
float saturated_position(double v) {
    constexpr double kLimit = 2147483648.0;
    if (!(v == v)) return 0;
    return static_cast<float>(std::clamp(v, -kLimit, kLimit));
}

// Divides by the scale, so a scale of zero or less would divide by nothing; that axis gives 0
// instead.
ImagePoint to_frame(const App& app, double box_x, double box_y) {
    const FrameScale k = frame_scale(app);
    // A box of no size shows nothing of the frame: its one place is the frame's corner.
    return {k.x > 0 ? saturated_position(box_x / k.x) : 0.0, k.y > 0 ? saturated_position(box_y / k.y) : 0.0};
}

ImagePoint to_box(const App& app, double x, double y) {
    const FrameScale k = frame_scale(app);
    return {saturated_position(x * k.x), saturated_position(y * k.y)};
}

// At a unit scale on both axes the line comes back unchanged and unrounded.
Line shown_line(const App& app, const Line& line) {
    const FrameScale k = frame_scale(app);
    if (k.x == 1 && k.y == 1) return line;
    Line l = line;
    l.X1 = saturated_position(line.X1 * k.x);
    l.X2 = saturated_position(line.X2 * k.x);
    l.Y1 = saturated_position(line.Y1 * k.y);
    l.Y2 = saturated_position(line.Y2 * k.y);
    return l;
}

// Only the centre is scaled and the size is kept: left 10, width 4 at k.x 2 puts the centre at
// 12·2 = 24, so left becomes 22.
Shape shown_marker(const App& app, const Shape& marker) {
    const FrameScale k = frame_scale(app);
    if (k.x == 1 && k.y == 1) return marker;
    Shape m = marker;
    m.left = saturated_position((marker.left + marker.width / 2.0) * k.x - marker.width / 2.0);
    m.top = saturated_position((marker.top + marker.height / 2.0) * k.y - marker.height / 2.0);
    return m;
}

Segment shown_segment(const App& app, const Segment& segment) {
    const FrameScale k = frame_scale(app);
    if (k.x == 1 && k.y == 1) return segment;
    Segment s = segment;
    s.x1 = saturated_position(segment.x1 * k.x);
    s.x2 = saturated_position(segment.x2 * k.x);
    s.y1 = saturated_position(segment.y1 * k.y);
    s.y2 = saturated_position(segment.y2 * k.y);
    return s;
}

void fit_picture(App& app) {
    // The ruler keeps its place on the picture instead of going back to its default.
    const Line ruler = app.image_window.ruler;
    reset_view(app);
    app.image_window.ruler = ruler;
    // The axes went back to their default places under the points.
    refresh_tables(app);
}

// Base and reference sizes are both taken from the box at the same moment, so they start equal.
void record_base_size(App& app) {
    AppState& s = app.state;
    const PictureBox& box = app.image_window.picture;
    s.base_width = box.width;
    s.base_height = box.height;
    s.ref_width = box.width;
    s.ref_height = box.height;
}

// The stored sizes are converted back to the box's float fields.
void restore_base_size(App& app) {
    PictureBox& box = app.image_window.picture;
    box.width = static_cast<float>(app.state.base_width);
    box.height = static_cast<float>(app.state.base_height);
}

}  // namespace kurvex
