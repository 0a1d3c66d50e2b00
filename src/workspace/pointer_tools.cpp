#include "workspace/pointer_tools.h"

#include <algorithm>

#include "workspace/curve_driver.h"
#include "state/axis_drag.h"
#include "state/transform.h"
#include "workspace/markers_tables.h"
#include "workspace/trace_tool.h"
#include "workspace/calibration.h"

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

bool add_digitized_point(App& app, float x, float y) {
    AppState& s = app.state;
    if (s.series.total_points() >= kMaxProjectPoints) {
        app.dialogs.message_box("A project holds at most 1000000 points in all its series.", "Error");
        return false;
    }
    SeriesPoint point = new_point(app, x, y);
    Series& series = s.series.edit_current();
    if (series.order == PointOrder::ByX && !series.points.empty()) {
        // After every point whose graph x is not larger, so that equal x keep the order they came in.
        const double X = image_to_graph(s, x, y).X;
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
    show_current_series(app);
    return true;
}

int last_control_in_range(const AppState& s) {
    return std::min(s.last_control, control_capacity);
}

void release_grab(App& app) {
    app.state.pointer_held = false;
    app.state.grabbed = Handle::None;
    app.state.grabbed_control = -1;
}

void picture_press(App& app, int /*button*/, int /*shift*/, float x, float y) {
    AppState& s = app.state;
    // The handle under the press is taken now and kept until the release, so that a pointer that
    // moves far between two events still drags it.
    s.pointer_held = true;
    s.grabbed = Handle::None;
    s.grabbed_control = -1;
    if (s.edit_mode == Axis || s.edit_mode == Measure || s.edit_mode == MoveControl)
        s.grabbed = handle_at(app, x, y, s.grabbed_control);
    switch (s.edit_mode) {
        case AddPoint:
            add_digitized_point(app, x, y);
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
            trace_press(app, x, y);
            break;
        default:
            break;  // the axis, move and measure tools act on moves and releases only
    }
}

void picture_release(App& app, int /*button*/, int /*shift*/, float x, float y) {
    AppState& s = app.state;
    release_grab(app);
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
        default:
            break;
    }
}

void drag_step(App& app, int button, int shift, float x, float y) {
    AppState& s = app.state;
    const int mode = s.edit_mode;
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

void hover_step(App& app, float x, float y) {
    const int mode = app.state.edit_mode;
    if (mode == MoveControl || mode == DeleteControl) select_control_point(app, x, y);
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
