#include "workspace/rescale.h"

#include <algorithm>
#include <cmath>

#include "workspace/curve_driver.h"
#include "workspace/markers_tables.h"
#include "workspace/view_reset.h"
#include "workspace/calibration.h"

namespace kurvex {

namespace {

float scaled(float v, double r) { return saturated_position(v * r); }

}  // namespace

float saturated_position(double v) {
    constexpr double kLimit = 2147483648.0;
    if (!(v == v)) return 0;
    return static_cast<float>(std::clamp(v, -kLimit, kLimit));
}

void scale_axis_lines(App& app, double rx, double ry) {
    for (Line* l : {&app.image_window.x_axis, &app.image_window.y_axis}) {
        l->X1 = scaled(l->X1, rx);
        l->X2 = scaled(l->X2, rx);
        l->Y1 = scaled(l->Y1, ry);
        l->Y2 = scaled(l->Y2, ry);
    }
}

void scale_drawing(App& app, double rx, double ry) {
    if (!(rx > 0) || !(ry > 0) || !std::isfinite(rx) || !std::isfinite(ry)) return;
    if (rx == 1 && ry == 1) return;
    AppState& s = app.state;
    ImageForm& f = app.image_window;

    Line& d = f.ruler;
    d.X1 = scaled(d.X1, rx);
    d.X2 = scaled(d.X2, rx);
    d.Y1 = scaled(d.Y1, ry);
    d.Y2 = scaled(d.Y2, ry);

    s.cursor_x = scaled(s.cursor_x, rx);
    s.cursor_y = scaled(s.cursor_y, ry);
    f.cursor_marker.left = s.cursor_x - cursor_size / 2.0f;
    f.cursor_marker.top = s.cursor_y - cursor_size / 2.0f;

    const int rows = std::min<int>(s.next_digitized_row,
                                   static_cast<int>(std::min(s.digitized_x.size(), s.digitized_y.size())));
    for (int k = 1; k < rows; ++k) {
        const auto i = static_cast<std::size_t>(k);
        s.digitized_x[i] = scaled(s.digitized_x[i], rx);
        s.digitized_y[i] = scaled(s.digitized_y[i], ry);
        place_digitized_marker(app, k, s.digitized_x[i], s.digitized_y[i]);
    }

    const int last = std::min(s.last_control, control_capacity);
    for (int k = 0; k <= last; ++k) {
        const auto i = static_cast<std::size_t>(k);
        s.control_x[i] = scaled(s.control_x[i], rx);
        s.control_y[i] = scaled(s.control_y[i], ry);
        place_control_marker(app, k, s.control_x[i], s.control_y[i]);
    }

    // The samples are scaled rather than computed again: a new fit of the scaled control points
    // would bend a little differently when the box is stretched more one way than the other.
    for (std::size_t i = 0; i < s.curve_x.size(); ++i) {
        s.curve_x[i] = saturated_position(s.curve_x[i] * rx);
        s.curve_y[i] = saturated_position(s.curve_y[i] * ry);
    }
    redraw_curve(app);
}

void fit_picture(App& app) {
    const PictureBox& box = app.image_window.picture;
    const double old_w = box.width, old_h = box.height;
    const Line ruler = app.image_window.ruler;
    reset_view(app);
    if (old_w > 0 && old_h > 0) {
        // The ruler keeps its place on the picture instead of going back to its default.
        app.image_window.ruler = ruler;
        scale_drawing(app, box.width / old_w, box.height / old_h);
    }
    // The axes went back to their default places before the points moved with the picture.
    refresh_tables(app);
}

void keep_image_size(App& app, int mode) {
    AppState& s = app.state;
    PictureBox& box = app.image_window.picture;
    switch (mode) {
        case -1:
        case 0:
            s.base_width = box.width;
            s.base_height = box.height;
            s.ref_width = box.width;
            s.ref_height = box.height;
            break;
        case 1:
            box.width = static_cast<float>(s.base_width);
            box.height = static_cast<float>(s.base_height);
            break;
        case 2:
            s.ref_width = box.width;
            s.ref_height = box.height;
            break;
        default:
            break;
    }
}

void rescale_axes(App& app) {
    const AppState& s = app.state;
    const PictureBox& box = app.image_window.picture;
    // A reference size of nothing (a corner drag down to zero) gives no scale: the lines stay.
    if (!(s.ref_width > 0) || !(s.ref_height > 0)) return;
    const double rx = box.width / s.ref_width;
    const double ry = box.height / s.ref_height;
    scale_axis_lines(app, rx, ry);
    scale_drawing(app, rx, ry);
    // The transform in force goes along, so that it still fits the lines when the recomputation
    // that follows keeps it (a value box holding no number): a zoom must not change what a point
    // reads. A stretch one way more than the other changes the frame's angles, which only a
    // recomputation can follow.
    if (rx > 0 && std::isfinite(rx) && std::fabs(rx - ry) <= 1e-6 * rx) {
        AppState& held = app.state;
        held.transform.origin_x = saturated_position(held.transform.origin_x * rx);
        held.transform.origin_y = saturated_position(held.transform.origin_y * ry);
        held.transform.x_scale /= rx;
        held.transform.y_scale /= ry;
    }
}

void image_window_release(App& app) {
    rescale_axes(app);
    compute_transform(app);
    record_reference_size(app);
}

}  // namespace kurvex
