#include "state/axis_drag.h"

#include <cmath>
#include <limits>

#include "files/number_text.h"
#include "state/transform.h"

namespace kurvex {

Handle axis_handle_at(const App& app, float x, float y) {
    const Line& lx = app.image_window.x_axis;
    const Line& ly = app.image_window.y_axis;
    // The origin wins over both axis ends, and the x-axis end over the y-axis end.
    if (within_reach(lx.X1, lx.Y1, x, y) || within_reach(ly.X1, ly.Y1, x, y)) return Handle::Origin;
    if (within_reach(lx.X2, lx.Y2, x, y)) return Handle::XAxisEnd;
    if (within_reach(ly.X2, ly.Y2, x, y)) return Handle::YAxisEnd;
    return Handle::None;
}

void move_axis_handle(App& app, Handle handle, int button, int shift, float x, float y) {
    Line& lx = app.image_window.x_axis;
    Line& ly = app.image_window.y_axis;
    const bool orthogonal = app.panel.orthogonal.value != 0;

    if (handle == Handle::Origin) {
        if (orthogonal && button == 1) {
            // Translate the whole frame so that the origin lands on the pointer.
            const float dx = x - lx.X1, dy = y - lx.Y1;
            lx.X1 += dx, lx.Y1 += dy, lx.X2 += dx, lx.Y2 += dy;
            ly.X1 += dx, ly.Y1 += dy, ly.X2 += dx, ly.Y2 += dy;
        } else if (orthogonal) {
            // The origin moves alone; the x axis turns about its end and the y axis is rebuilt.
            double ux = double(ly.X2) - lx.X1, uy = double(ly.Y2) - lx.Y1;
            double length = std::sqrt(ux * ux + uy * uy);
            lx.X1 = ly.X1 = x;
            lx.Y1 = ly.Y1 = y;
            if (length > 0) {
                ux /= length;
                uy /= length;
                make_axes_orthogonal(app, length, ux, uy);
            }
        } else {
            lx.X1 = ly.X1 = x;
            lx.Y1 = ly.Y1 = y;
        }
    } else if (handle == Handle::XAxisEnd) {
        lx.X2 = x;
        lx.Y2 = (shift == 1) ? lx.Y1 : y;  // Shift alone keeps the x axis horizontal
        if (orthogonal) {
            double length = -1, ux = 0, uy = 0;
            make_axes_orthogonal(app, length, ux, uy);
        }
    } else if (handle == Handle::YAxisEnd) {
        if (orthogonal) {
            // Only the length follows the pointer; the direction stays.
            const double vx = double(ly.X2) - lx.X1, vy = double(ly.Y2) - lx.Y1;
            const double len = std::sqrt(vx * vx + vy * vy);
            if (len > 0) {
                const double r = std::sqrt((double(x) - lx.X1) * (double(x) - lx.X1) +
                                           (double(y) - lx.Y1) * (double(y) - lx.Y1));
                ly.X2 = static_cast<float>(lx.X1 + r * vx / len);
                ly.Y2 = static_cast<float>(lx.Y1 + r * vy / len);
            }
        } else {
            ly.X2 = x;
            ly.Y2 = y;
        }
    }
    app.state.next_handle = 1;
}

void drag_axes(App& app, int button, int shift, float x, float y) {
    move_axis_handle(app, axis_handle_at(app, x, y), button, shift, x, y);
}

Handle ruler_handle_at(const App& app, float x, float y) {
    const Line& d = app.image_window.ruler;
    const float mx = (d.X1 + d.X2) / 2, my = (d.Y1 + d.Y2) / 2;
    if (within_reach(d.X1, d.Y1, x, y)) return Handle::RulerFirst;
    if (within_reach(d.X2, d.Y2, x, y)) return Handle::RulerSecond;
    if (within_reach(mx, my, x, y)) return Handle::RulerMiddle;
    return Handle::None;
}

void move_ruler_handle(App& app, Handle handle, float x, float y) {
    Line& d = app.image_window.ruler;
    if (handle == Handle::RulerFirst) {
        d.X1 = x;
        d.Y1 = y;
    } else if (handle == Handle::RulerSecond) {
        d.X2 = x;
        d.Y2 = y;
    } else if (handle == Handle::RulerMiddle) {
        const float mx = (d.X1 + d.X2) / 2, my = (d.Y1 + d.Y2) / 2;
        const float dx = x - mx, dy = y - my;
        d.X1 += dx, d.Y1 += dy, d.X2 += dx, d.Y2 += dy;
    }
    show_distance(app);
}

void drag_ruler(App& app, int /*button*/, int /*shift*/, float x, float y) {
    move_ruler_handle(app, ruler_handle_at(app, x, y), x, y);
}

void show_distance(App& app) {
    const Line& d = app.image_window.ruler;
    const AppState& s = app.state;
    if (!s.transform.x_log && !s.transform.y_log) {
        const GraphPoint a = image_to_graph(app, d.X1, d.Y1);
        const GraphPoint b = image_to_graph(app, d.X2, d.Y2);
        const double dist = std::sqrt((a.X - b.X) * (a.X - b.X) + (a.Y - b.Y) * (a.Y - b.Y));
        app.panel.distance_box.text = format_number(dist, "######0.0###");
        return;
    }
    // A length across a log axis has no meaning, so with a log axis the box shows the span along
    // each axis: the difference on a linear axis, the ratio of the larger end to the smaller on a
    // log axis, written as the sign of times and the factor (UTF-8). The ratio comes from the logarithms, so
    // ends beyond the largest double still give a number.
    const AxisTransform t = s.transform;
    const GraphPoint a = image_to_scaled(t, d.X1, d.Y1);
    const GraphPoint b = image_to_scaled(t, d.X2, d.Y2);
    auto span = [](double p, double q, bool log_axis) {
        const double diff = std::fabs(p - q);
        if (!log_axis) return format_number(diff, "######0.0###");
        const double ratio = std::pow(10.0, diff);
        return "\xC3\x97" +
               format_log_number(std::isfinite(ratio) ? ratio : std::numeric_limits<double>::max());
    };
    app.panel.distance_box.text = span(a.X, b.X, s.transform.x_log) + ", " + span(a.Y, b.Y, s.transform.y_log);
}

}  // namespace kurvex
