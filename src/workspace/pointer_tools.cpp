#include "workspace/pointer_tools.h"

#include <algorithm>
#include <cmath>

#include "model/frame.h"
#include "workspace/curve_driver.h"
#include "state/axis_drag.h"
#include "state/transform.h"
#include "workspace/document_frame.h"
#include "workspace/markers_tables.h"
#include "workspace/region_tool.h"
#include "workspace/trace_tool.h"
#include "workspace/vector_trace.h"
#include "workspace/calibration.h"
#include "workspace/axis_points_entry.h"

namespace kurvex {

namespace {

void regenerate(App& app) {
    // Only a damaged project can give more points than the arrays hold; the curve reads no further.
    app.state.last_control = last_control_in_range(app.state);
    generate_curve(app);
    redraw_curve(app);
}


void insert_control_point(App& app, float x, float y) {
    AppState& s = app.state;
    const int last = last_control_in_range(s);
    // The later segment wins when several midpoints are within reach.
    int found = 0;
    for (int i = 1; i <= last; ++i) {
        const double mx = (double(s.control_x[i - 1]) + s.control_x[i]) / 2;
        const double my = (double(s.control_y[i - 1]) + s.control_y[i]) / 2;
        if (within_reach(app, mx, my, x, y)) found = i;
    }
    if (found == 0) return;
    // With the arrays full there is no room for one more: the press is refused without a word,
    // like a press that hits no midpoint.
    if (last >= control_capacity) return;

    s.last_control = last + 1;
    for (int i = s.last_control; i > found; --i) {
        s.control_x[i] = s.control_x[i - 1];
        s.control_y[i] = s.control_y[i - 1];
    }
    s.control_x[found] = x;
    s.control_y[found] = y;
    for (int i = 0; i <= s.last_control; ++i) {
        place_control_marker(app, i, s.control_x[i], s.control_y[i]);
        app.image_window.control_markers[i].visible = true;
    }
    refill_control_table(app);
    fill_order_list(app);
    regenerate(app);
}

void add_control_point(App& app, float x, float y) {
    AppState& s = app.state;
    // At capacity the new position replaces the last point instead of adding one.
    s.last_control = std::clamp(s.last_control + 1, 0, control_capacity);
    const int i = s.last_control;
    s.control_x[i] = x;
    s.control_y[i] = y;
    const GraphPoint g = image_to_graph(app, x, y);
    append_control_row(app, g.X, g.Y);
    place_control_marker(app, i, x, y);
    app.image_window.control_markers[i].visible = true;
    fill_order_list(app);
    regenerate(app);
}

void delete_control_point(App& app, float x, float y) {
    AppState& s = app.state;
    select_control_point(app, x, y);
    const int k = s.selected_control;
    if (k < 0) return;
    const int last = last_control_in_range(s);
    for (int i = k; i < last; ++i) {
        s.control_x[i] = s.control_x[i + 1];
        s.control_y[i] = s.control_y[i + 1];
        place_control_marker(app, i, s.control_x[i], s.control_y[i]);
        set_control_marker_ordinary(app, i);
        app.image_window.control_markers[i].visible = true;  // a marker placed by an edit shows, also after Clear
    }
    app.image_window.control_markers[last].visible = false;
    set_control_marker_ordinary(app, last);
    s.last_control = last - 1;
    fill_order_list(app);
    refill_control_table(app);
    regenerate(app);
}

// Highlights control point k alone and makes it the selected one.
void select_control(App& app, int k) {
    AppState& s = app.state;
    s.selected_control = k;
    const int last = last_control_in_range(s);
    for (int j = 0; j <= last; ++j) {
        if (j == k)
            set_control_marker_highlight(app, j);
        else
            set_control_marker_ordinary(app, j);
    }
}

void move_control_point(App& app, int k, float x, float y) {
    AppState& s = app.state;
    if (k < 0 || k > last_control_in_range(s)) return;
    s.control_x[k] = x;
    s.control_y[k] = y;
    place_control_marker(app, k, x, y);  // keeps the highlight look; the row waits for the release
    app.image_window.control_markers[k].visible = true;
    regenerate(app);
}

// The handle of the current tool within reach of the pointer; in the move tool this also
// selects the control point found.
Handle handle_at(App& app, float x, float y, int& control) {
    control = -1;
    switch (app.state.edit_mode) {
        case Axis:
            return axis_handle_at(app, x, y);
        case Measure:
            return ruler_handle_at(app, x, y);
        case MoveControl:
            select_control_point(app, x, y);
            control = app.state.selected_control;
            return control >= 0 ? Handle::Control : Handle::None;
        default:
            return Handle::None;
    }
}

}  // namespace

void insert_series_point(App& app, SeriesPoint point) {
    AppState& s = app.state;
    Series& series = s.series.edit_current();
    if (series.order == PointOrder::ByX && !series.points.empty()) {
        // After every point whose graph x is not larger, so that equal x keep the order they came in.
        const double X = image_to_graph(s, point.x, point.y).X;
        std::size_t lo = 0, hi = series.points.size();
        while (lo < hi) {
            const std::size_t mid = (lo + hi) / 2;
            const SeriesPoint& p = series.points[mid];
            if (image_to_graph(s, p.x, p.y).X <= X) lo = mid + 1;
            else hi = mid;
        }
        series.points.insert(lo, std::move(point));
    } else {
        series.points.push_back(std::move(point));
    }
}

bool add_digitized_point(App& app, double x, double y) {
    AppState& s = app.state;
    if (s.series.total_points() >= kMaxProjectPoints) {
        app.dialogs.message_box("A project holds at most 1000000 points in all its series.", "Error");
        return false;
    }
    insert_series_point(app, new_point(app, x, y));
    show_current_series(app);
    return true;
}

long point_at(const App& app, float x, float y) {
    // Within a marker's own square on the screen (and a pixel around it), so that a press beside a
    // point still adds one next to it.
    const FrameScale k = frame_scale(app);
    const double reach = series_look(app, app.state.series.current_index()).size / 2 + 15;
    long found = -1;
    double best = 0;
    long i = 0;
    app.state.series.current().points.for_each([&](const SeriesPoint& p) {
        const double dx = std::fabs(double(p.x) - x) * k.x, dy = std::fabs(double(p.y) - y) * k.y;
        if (dx < reach && dy < reach && (found < 0 || dx + dy < best)) {
            found = i;
            best = dx + dy;
        }
        ++i;
    });
    return found;
}

void select_point(App& app, long index) {
    const long n = long(app.state.series.current().points.size());
    app.state.selected_point = (index >= 0 && index < n) ? index : -1;
}

void move_selected_point(App& app, float x, float y) {
    AppState& s = app.state;
    if (s.selected_point < 0 || s.selected_point >= long(s.series.current().points.size())) return;
    PointList& points = s.series.edit_current().points;
    SeriesPoint p = points[std::size_t(s.selected_point)];
    const SeriesPoint moved = new_point(app, x, y);
    p.x = moved.x;
    p.y = moved.y;
    p.x_text = moved.x_text;
    p.y_text = moved.y_text;
    points.set(std::size_t(s.selected_point), std::move(p));
    show_current_series(app);
}

void delete_selected_point(App& app) {
    AppState& s = app.state;
    if (s.selected_point < 0 || s.selected_point >= long(s.series.current().points.size())) return;
    s.series.edit_current().points.erase(std::size_t(s.selected_point));
    s.selected_point = -1;
    show_current_series(app);
}

void set_error_bar_toward(App& app, float x, float y) {
    AppState& s = app.state;
    if (s.selected_point < 0 || s.selected_point >= long(s.series.current().points.size())) return;
    PointList& points = s.series.edit_current().points;
    SeriesPoint p = points[std::size_t(s.selected_point)];
    // Above or below the point on the screen sets a y error, left or right an x error; its size is
    // how far the place lies from the point in graph units along that axis.
    const FrameScale k = frame_scale(app);
    const GraphPoint at = image_to_graph(s, p.x, p.y), to = image_to_graph(s, x, y);
    if (std::fabs((double(y) - p.y) * k.y) >= std::fabs((double(x) - p.x) * k.x)) {
        const double d = to.Y - at.Y;
        p.errors.set(d >= 0 ? ErrorValues::YPlus : ErrorValues::YMinus, std::fabs(d));
    } else {
        const double d = to.X - at.X;
        p.errors.set(d >= 0 ? ErrorValues::XPlus : ErrorValues::XMinus, std::fabs(d));
    }
    points.set(std::size_t(s.selected_point), std::move(p));
}

void delete_point_at(App& app, float x, float y) {
    const long i = point_at(app, x, y);
    if (i < 0) return;
    app.state.selected_point = i;
    delete_selected_point(app);
}

int last_control_in_range(const AppState& s) {
    return std::min(s.last_control, control_capacity);
}

void release_grab(App& app) {
    app.state.pointer_held = false;
    app.state.grabbed = Handle::None;
    app.state.grabbed_control = -1;
}

void picture_press(App& app, int /*button*/, int shift, float x, float y) {
    AppState& s = app.state;
    if (axis_points_active(app)) {  // the press places an axis point, whatever the tool
        axis_point_press(app, x, y);
        return;
    }
    // The handle under the press is taken now and kept until the release, so that a pointer that
    // moves far between two events still drags it.
    s.pointer_held = true;
    s.grabbed = Handle::None;
    s.grabbed_control = -1;
    if (s.edit_mode == Axis || s.edit_mode == Measure || s.edit_mode == MoveControl)
        s.grabbed = handle_at(app, x, y, s.grabbed_control);
    switch (s.edit_mode) {
        case AddPoint: {
            // A press adds a point, as it always has. With Ctrl it selects the point under it for
            // a drag, the arrow keys or Delete; with Shift and a point selected it sets that
            // point's error bar toward the press.
            if (shift == 1 && s.selected_point >= 0) {
                set_error_bar_toward(app, x, y);
                s.grabbed = Handle::Point;
                break;
            }
            if (shift == 2) {
                select_point(app, point_at(app, x, y));
                if (s.selected_point >= 0) {
                    s.grabbed = Handle::Point;
                    app.panel.hint_box.text = kPointSelectedHint;
                }
                break;
            }
            select_point(app, -1);
            add_digitized_point(app, x, y);
            break;
        }
        case RemovePoint:
            delete_point_at(app, x, y);
            break;
        case InsertControl:
            insert_control_point(app, x, y);
            break;
        case AddControl:
            add_control_point(app, x, y);
            break;
        case DeleteControl:
            delete_control_point(app, x, y);
            break;
        case Trace:
            // A curve still drawn as a path on the PDF page behind the picture is taken as drawn.
            if (!trace_vector_press(app, x, y)) trace_press(app, x, y);
            break;
        case Markers:
            markers_press(app, x, y);
            break;
        case Region:
            region_press(app, x, y);
            break;
        default:
            break;  // the axis, move and measure tools act on moves and releases only
    }
}

void picture_release(App& app, int /*button*/, int /*shift*/, float x, float y) {
    AppState& s = app.state;
    release_grab(app);
    if (axis_points_active(app)) return;
    switch (s.edit_mode) {
        case Axis:
            compute_transform(app);  // after every release, dragged or not
            break;
        case MoveControl:
            // A number left over from a deletion names no point and gets no row.
            if (s.selected_control >= 0 && s.selected_control <= last_control_in_range(s)) {
                const GraphPoint g = image_to_graph(app, x, y);
                update_control_row(app, s.selected_control, g.X, g.Y);
            }
            break;
        case Region:
            region_release(app, x, y);
            break;
        default:
            break;
    }
}

void drag_step(App& app, int button, int shift, float x, float y) {
    AppState& s = app.state;
    const int mode = s.edit_mode;
    if (axis_points_active(app)) return;
    if (mode == AddPoint && s.pointer_held && s.grabbed == Handle::Point) {
        if (shift & 1)
            set_error_bar_toward(app, x, y);
        else
            move_selected_point(app, x, y);
        return;
    }
    if (mode == Region) {
        region_drag(app, x, y);
        return;
    }
    if (mode != Axis && mode != MoveControl && mode != Measure) return;
    // A held pointer drags what it took, or else the first handle it reaches, and keeps it; a
    // keyboard step (no press before it) drags whatever is within reach of the cursor.
    Handle handle = s.pointer_held ? s.grabbed : Handle::None;
    int control = s.grabbed_control;
    if (handle == Handle::None) {
        handle = handle_at(app, x, y, control);
        if (s.pointer_held) {
            s.grabbed = handle;
            s.grabbed_control = control;
        }
    } else if (handle == Handle::Control) {
        select_control(app, control);
    }
    switch (mode) {
        case Axis:
            move_axis_handle(app, handle, button, shift, x, y);
            break;
        case MoveControl:
            if (handle == Handle::Control) move_control_point(app, control, x, y);
            break;
        case Measure:
            move_ruler_handle(app, handle, x, y);
            break;
        default:
            break;
    }
}

void picture_double_click(App& app) {
    // The Region tool closes the shape under way; anywhere else the picture fits the window.
    if (!region_double_click(app)) fit_picture(app);
}

void hover_step(App& app, float x, float y) {
    const int mode = app.state.edit_mode;
    if (mode == MoveControl || mode == DeleteControl) select_control_point(app, x, y);
    if (mode == Region) region_hover(app, x, y);
}

void select_control_point(App& app, float x, float y) {
    AppState& s = app.state;
    s.selected_control = -1;
    const int last = last_control_in_range(s);
    for (int i = 0; i <= last; ++i) {
        if (!within_reach(app, s.control_x[i], s.control_y[i], x, y)) continue;
        select_control(app, i);
        return;
    }
}

}  // namespace kurvex
