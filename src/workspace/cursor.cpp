#include "workspace/cursor.h"

#include <cmath>
#include <string>

#include "files/number_text.h"
#include "state/axis_drag.h"
#include "state/transform.h"
#include "workspace/document_frame.h"
#include "workspace/pointer_tools.h"

namespace kurvex {

namespace {

constexpr const char* kGraphPattern = "######0.0###";

// The graph and twips readouts, shared by the pointer and the keyboard.
void show_position(App& app, float x, float y, const char* twips_pattern) {
    place_cursor_marker(app, x, y);
    const GraphPoint g = image_to_graph(app, x, y);
    app.image_window.graph_readout.text = format_axis_number(g.X, kGraphPattern, app.state.transform.x_log) + ", " +
                           format_axis_number(g.Y, kGraphPattern, app.state.transform.y_log);
    // The twips readout gives the place on the box as shown, counting y upward from the bottom
    // edge of the picture.
    const ImagePoint on_box = to_box(app, x, y);
    app.image_window.twips_readout.text = format_number(on_box.x, twips_pattern) + ", " +
                           format_number(double(app.image_window.picture.height) - on_box.y, twips_pattern);
}

void tool_step(App& app, int button, int shift, float x, float y) {
    if (button == 1 || button == 2)
        drag_step(app, button, shift, x, y);
    else
        hover_step(app, x, y);  // no button, the middle one, or several together
}

void show_color(App& app, Color c) {
    const unsigned r = c & 0xFFu, g = (c >> 8) & 0xFFu, b = (c >> 16) & 0xFFu;
    app.image_window.color_swatch.fill_color = c;
    // "############" writes no digit for 0, so black reads " (000:000:000)".
    app.image_window.color_readout.text = format_number(c, "############") + " (" + format_number(r, "000") + ":" +
                           format_number(g, "000") + ":" + format_number(b, "000") + ")";
}

void jump_cursor(App& app, double x, double y) {
    place_cursor_marker(app, static_cast<float>(x), static_cast<float>(y));
}

}  // namespace

void picture_pointer_move(App& app, int button, int shift, float x, float y) {
    app.image_window.cursor_marker.visible = false;
    show_position(app, x, y, "####0");
    // A drag that leaves the picture has no colour under it: the swatch keeps the last one read.
    const ImagePoint on_box = to_box(app, x, y);
    if (const auto c = app.pictures.color_at(static_cast<float>(on_box.x), static_cast<float>(on_box.y)))
        show_color(app, *c);
    tool_step(app, button, shift, x, y);
}

void keyboard_pointer_move(App& app, int button, int shift, float x, float y) {
    show_position(app, x, y, "#####0");
    tool_step(app, button, shift, x, y);
}

void move_cursor(App& app, int icontrol, int ishift, float dx, float dy) {
    AppState& s = app.state;
    // A step is as long on the screen at any zoom.
    const FrameScale k = frame_scale(app);
    if (k.x > 0) s.cursor_x = saturated_position(s.cursor_x + dx / k.x);
    if (k.y > 0) s.cursor_y = saturated_position(s.cursor_y + dy / k.y);
    const float width = static_cast<float>(frame_width(app)), height = static_cast<float>(frame_height(app));
    if (s.cursor_x < 0) s.cursor_x = 0;
    if (s.cursor_x > width) s.cursor_x = width;
    if (s.cursor_y < 0) s.cursor_y = 0;
    if (s.cursor_y > height) s.cursor_y = height;
    keyboard_pointer_move(app, icontrol, ishift, s.cursor_x, s.cursor_y);
}

void place_cursor_marker(App& app, float x, float y) {
    app.state.cursor_x = x;
    app.state.cursor_y = y;
    app.image_window.cursor_marker.left = x - cursor_size / 2.0f;
    app.image_window.cursor_marker.top = y - cursor_size / 2.0f;
}

void cycle_handle(App& app) {
    AppState& s = app.state;
    const ImageForm& f = app.image_window;
    switch (s.edit_mode) {
        case Axis:
            if (s.next_handle == 1) {
                jump_cursor(app, f.x_axis.X2, f.x_axis.Y2);
                s.next_handle = 2;
            } else if (s.next_handle == 2) {
                jump_cursor(app, f.y_axis.X2, f.y_axis.Y2);
                s.next_handle = 0;
            } else {
                jump_cursor(app, f.x_axis.X1, f.x_axis.Y1);
                s.next_handle = 1;
            }
            break;
        case Measure: {
            const Line& d = f.ruler;
            if (s.next_handle == 1) {
                jump_cursor(app, (double(d.X1) + d.X2) / 2, (double(d.Y1) + d.Y2) / 2);
                s.next_handle = 2;
            } else if (s.next_handle == 2) {
                jump_cursor(app, d.X2, d.Y2);
                s.next_handle = 0;
            } else {
                jump_cursor(app, d.X1, d.Y1);
                s.next_handle = 1;
            }
            break;
        }
        case MoveControl: {
            const int last = last_control_in_range(s);
            if (last < 0) break;
            ++s.tab_control;
            // Deletions can leave tab_control past the last point: the next Tab starts again at 0.
            if (s.tab_control > last || s.tab_control < 0) s.tab_control = 0;
            jump_cursor(app, s.control_x[s.tab_control], s.control_y[s.tab_control]);
            break;
        }
        default:
            break;
    }
}

void picture_key(App& app, int key_code, int shift) {
    // The keyboard's cursor drags whatever is within its reach, never what a press took.
    release_grab(app);
    app.image_window.cursor_marker.visible = true;
    const float step = (shift == 1) ? 90.0f : 3.0f;  // the big step with Shift alone
    AppState& s = app.state;
    // With a digitized point selected in the Add point tool, the arrows move the point and Delete
    // removes it.
    const bool point_keys = s.edit_mode == AddPoint && s.selected_point >= 0 &&
                            s.selected_point < long(s.series.current().points.size());
    if (point_keys && key_code == kKeyDelete) {
        delete_selected_point(app);
        return;
    }
    if (point_keys && key_code >= kKeyLeft && key_code <= kKeyDown) {
        const FrameScale k = frame_scale(app);
        const float dx = key_code == kKeyLeft ? -step : key_code == kKeyRight ? step : 0;
        const float dy = key_code == kKeyUp ? -step : key_code == kKeyDown ? step : 0;
        const SeriesPoint& p = s.series.current().points[std::size_t(s.selected_point)];
        const float x = k.x > 0 ? saturated_position(p.x + dx / k.x) : p.x;
        const float y = k.y > 0 ? saturated_position(p.y + dy / k.y) : p.y;
        move_selected_point(app, x, y);
        place_cursor_marker(app, x, y);
        return;
    }
    switch (key_code) {
        case kKeyTab:
            cycle_handle(app);
            break;
        case kKeyEnter:
            picture_press(app, 1, 0, s.cursor_x, s.cursor_y);
            release_grab(app);  // a press with no release after it
            break;
        case kKeyLeft:
            move_cursor(app, 1, shift, -step, 0);
            break;
        case kKeyUp:
            move_cursor(app, 1, shift, 0, -step);
            break;
        case kKeyRight:
            move_cursor(app, 1, shift, step, 0);
            break;
        case kKeyDown:
            move_cursor(app, 1, shift, 0, step);
            break;
        default:
            break;
    }
}

void picture_focused_by_keys(App& app) {
    app.panel.hint_box.text = kPictureKeysHint;
}

void image_window_pointer_move(App& app, int button, int shift, float x, float y) {
    PictureBox& box = app.image_window.picture;
    const float L = box.left, T = box.top;
    if (!within_reach(double(L) + box.width, double(T) + box.height, x, y)) {
        app.image_window.pointer = PointerShape::Arrow;
        return;
    }
    app.image_window.pointer = PointerShape::DiagonalResize;
    if (button != 1) return;

    const AppState& s = app.state;
    double w = double(x) - L;
    if (!(w > 0)) w = 0;  // the corner never passes the picture's left or top edge
    double h = double(y) - T;
    // Shift alone keeps the proportions recorded with the picture.
    if (shift == 1 && s.base_width > 0 && std::isfinite(s.base_height)) h = w * s.base_height / s.base_width;
    if (!(h > 0)) h = 0;
    box.width = static_cast<float>(w);
    box.height = static_cast<float>(h);
    // What is drawn on the picture, the ruler included, follows the new size at the release.
}

}  // namespace kurvex
