#include "workspace/curve_driver.h"

#include <algorithm>
#include <span>

#include "curves/b_spline.h"
#include "curves/cubic_spline.h"
#include "curves/tension_spline.h"
#include "files/number_text.h"

namespace kurvex {
namespace {

// Fewer samples for few control points; the 200/3 stays a fraction on purpose, so that sampling
// stops at i = 66 and the splines put their end point at 67.
double sample_bound(int last_control) {
    constexpr double R = curve_capacity;
    if (last_control <= 4) return R / 4;
    if (last_control <= 7) return R / 3;
    if (last_control <= 12) return R / 2;
    return R - 1;
}

}  // namespace

void generate_curve(App& app) {
    AppState& s = app.state;
    // The control arrays hold 41 points whatever a count says.
    const int n = std::min(s.last_control, control_capacity);
    if (n <= 0) return;
    if (n == 1) {
        s.curve_x[0] = s.control_x[0];
        s.curve_y[0] = s.control_y[0];
        s.curve_x[1] = s.control_x[1];
        s.curve_y[1] = s.control_y[1];
        s.curve_last = 1;
        return;
    }

    s.curve_last = sample_bound(n);
    const auto count = static_cast<std::size_t>(n + 1);
    const std::span<const float> cx = std::span(s.control_x).first(count);
    const std::span<const float> cy = std::span(s.control_y).first(count);

    switch (s.curve_kind) {
        case CubicSpline:
            sample_cubic_spline(cx, cy, s.curve_last, s.curve_x, s.curve_y);
            break;
        case BSpline: {
            s.bspline_order = n - app.panel.bspline_orders.list_index;
            const int chosen = s.bspline_order;
            sample_b_spline(cx, cy, s.curve_last, s.bspline_order, s.curve_x, s.curve_y);
            // Tell the user when the order drawn is not the one asked for.
            if (s.bspline_order != chosen) app.image_window.graph_readout.text = format_number(s.bspline_order, "###");
            break;
        }
        case TensionSpline: {
            const double sigma = std::clamp(s.tension, 0.1, 100.0);
            sample_tension_spline(cx, cy, s.curve_last, sigma, s.curve_x, s.curve_y);
            break;
        }
        default:
            break;  // no curve kind chosen yet: the curve points stay as they were
    }
}

void redraw_curve(App& app) {
    const AppState& s = app.state;
    std::vector<Segment>& drawing = app.image_window.picture.drawing;
    drawing.clear();

    const int n = std::min(s.last_control, control_capacity);
    if (n < 1) return;
    const auto& switches = app.prefs_window.switches;
    const auto at = [](int i) { return static_cast<std::size_t>(i); };

    if (switches[kPrefPolyline].value != 0) {
        const Color color = s.draw_colors[kPrefPolyline];
        for (int i = 0; i < n; ++i)
            drawing.push_back({s.control_x[at(i)], s.control_y[at(i)], s.control_x[at(i + 1)],
                               s.control_y[at(i + 1)], color});
    }
    if (switches[kPrefCurve].value == 0) return;

    const Color color = s.draw_colors[kPrefCurve];
    const double last = std::min(s.curve_last, static_cast<double>(curve_capacity));
    int i = 0;
    for (; i <= last - 1; ++i)
        drawing.push_back(
            {s.curve_x[at(i)], s.curve_y[at(i)], s.curve_x[at(i + 1)], s.curve_y[at(i + 1)], color});
    // With a fractional curve_last the samples stop short of the end; this line closes the curve.
    drawing.push_back({s.curve_x[at(i)], s.curve_y[at(i)], s.control_x[at(n)], s.control_y[at(n)], color});
}

void fill_order_list(App& app) {
    ListBox& list = app.panel.bspline_orders;
    list.items.clear();
    for (int order = app.state.last_control; order >= 0; --order) list.items.push_back(std::to_string(order));
    list.list_index = -1;
}

}  // namespace kurvex
