#include "state/axis_points.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "files/project_format.h"
#include "files/shortest_number.h"
#include "state/transform.h"

namespace kurvex {

namespace {

struct Vec {
    double x = 0, y = 0;
};

double dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y; }
double cross(Vec a, Vec b) { return a.x * b.y - a.y * b.x; }

bool finite_float(double v) { return std::isfinite(v) && std::fabs(v) < 1e30; }

// An end's value as its box shows it: rounded to a small part of the axis's span (of the value
// itself on a log axis), so that the last bits of arithmetic do not show as 9.999999999999998 or
// 4e-16, then written with the fewest digits that hold it. Points read off a page are exact, and
// their part is 1e-12; points clicked or read off pixels are good to far less than the 1e-7 that a
// single-precision place can tell apart, which is their part.
std::string value_text(double v, double span, bool log, bool exact) {
    const double scale = log ? std::fabs(v) : std::fabs(span);
    if (scale > 0 && std::isfinite(scale)) {
        const double q = std::pow(10.0, std::round(std::log10(scale)) - (exact ? 12 : 7));
        const double r = std::round(v / q) * q;
        if (std::isfinite(r) && (!log || r > 0)) {
            for (int digits = 1; digits <= 17; ++digits) {
                char b[40];
                std::snprintf(b, sizeof b, "%.*g", digits, r);
                const double back = std::strtod(b, nullptr);
                if (std::fabs(back - r) <= q / 2) return shortest_number_text(back);
            }
        }
    }
    return shortest_number_text(v);
}

}  // namespace

std::optional<AxisPointsFrame> frame_from_axis_points(const std::array<ValuedPoint, 2>& given_x,
                                                      const std::array<ValuedPoint, 2>& given_y, bool x_log,
                                                      bool y_log, bool orthogonal, std::string* fault,
                                                      bool exact_places) {
    std::array<ValuedPoint, 2> xp = given_x, yp = given_y;
    if (!exact_places)
        for (auto* points : {&xp, &yp})
            for (ValuedPoint& p : *points)
                if (std::isfinite(p.x) && std::isfinite(p.y)) p.x = saved_single(p.x), p.y = saved_single(p.y);
    auto refuse = [&](const char* why) -> std::optional<AxisPointsFrame> {
        if (fault) *fault = why;
        return std::nullopt;
    };
    for (int axis = 0; axis < 2; ++axis) {
        const std::array<ValuedPoint, 2>& p = axis == 0 ? xp : yp;
        const bool log = axis == 0 ? x_log : y_log;
        for (const ValuedPoint& q : p)
            if (!std::isfinite(q.value) || !std::isfinite(q.x) || !std::isfinite(q.y))
                return refuse("A point or its value is not a number.");
        if (log && (!(p[0].value > 0) || !(p[1].value > 0)))
            return refuse(axis == 0 ? "A value on a log x axis must be above 0."
                                    : "A value on a log y axis must be above 0.");
        if (p[0].value == p[1].value)
            return refuse(axis == 0 ? "The two x points need different values." : "The two y points need different values.");
    }
    const Vec x0{xp[0].x, xp[0].y}, x1{xp[1].x, xp[1].y};
    const Vec y0{yp[0].x, yp[0].y}, y1{yp[1].x, yp[1].y};
    const Vec ex{x1.x - x0.x, x1.y - x0.y};
    if (ex.x == 0 && ex.y == 0) return refuse("The two x points are at one place: click two points apart on the x axis.");

    // The y axis: through the two y points, or square on the x axis through the first of them.
    Vec ey{y1.x - y0.x, y1.y - y0.y};
    if (orthogonal) {
        ey = {-ex.y, ex.x};
    } else if (ey.x == 0 && ey.y == 0) {
        return refuse("The two y points are at one place: click two points apart on the y axis.");
    }
    const double c = cross(ex, ey);
    // Lines closer to parallel than this meet so far away that the single-precision lines lose
    // the frame.
    if (!(std::fabs(c) > 1e-6 * std::sqrt(dot(ex, ex) * dot(ey, ey))))
        return refuse("The x axis and the y axis run parallel: click points that span the chart.");

    // The origin is where the two axis lines meet.
    const Vec d{y0.x - x0.x, y0.y - x0.y};
    const double s = cross(d, ey) / c;
    const Vec o{x0.x + s * ex.x, x0.y + s * ex.y};

    // Each line ends at its point farthest from the origin, which gives the longest lever.
    auto far_end = [&](Vec a, Vec b) { return dot({a.x - o.x, a.y - o.y}, {a.x - o.x, a.y - o.y}) >= dot({b.x - o.x, b.y - o.y}, {b.x - o.x, b.y - o.y}) ? a : b; };
    const Vec x_end = far_end(x0, x1);
    Vec y_end;
    if (orthogonal) {
        // Along the square direction, on the side of the y point farthest from the x axis.
        const double n = std::sqrt(dot(ey, ey));
        const double l0 = dot({y0.x - o.x, y0.y - o.y}, ey) / n, l1 = dot({y1.x - o.x, y1.y - o.y}, ey) / n;
        const double l = std::fabs(l0) >= std::fabs(l1) ? l0 : l1;
        if (!(std::fabs(l) > 0)) return refuse("The y points lie on the x axis: click points of known value up the y axis.");
        y_end = {o.x + l * ey.x / n, o.y + l * ey.y / n};
    } else {
        y_end = far_end(y0, y1);
    }
    if (!finite_float(o.x) || !finite_float(o.y) || !finite_float(y_end.x) || !finite_float(y_end.y))
        return refuse("The x axis and the y axis run parallel: click points that span the chart.");

    AxisPointsFrame f;
    // Put where a saved project keeps them, so that the values fitted below hold after a reopen.
    f.x_axis = {saved_single(o.x), saved_single(o.y), saved_single(x_end.x), saved_single(x_end.y)};
    f.y_axis = {saved_single(o.x), saved_single(o.y), saved_single(y_end.x), saved_single(y_end.y)};
    if ((f.x_axis.X1 == f.x_axis.X2 && f.x_axis.Y1 == f.x_axis.Y2) ||
        (f.y_axis.X1 == f.y_axis.X2 && f.y_axis.Y1 == f.y_axis.Y2))
        return refuse("A point lies on the corner where the axes meet: click points away from it.");

    // Where each point falls in the frame the lines now span, as they hold it in single precision;
    // the values of the axis ends are then fitted so that the clicked points read their own values.
    const std::optional<AxisTransform> unit = frame_transform(f.x_axis, f.y_axis, {0, 1, 0, 1}, false, false);
    if (!unit) return refuse("The x axis and the y axis run parallel: click points that span the chart.");
    for (int axis = 0; axis < 2; ++axis) {
        const std::array<ValuedPoint, 2>& p = axis == 0 ? xp : yp;
        const bool log = axis == 0 ? x_log : y_log;
        double at[2], v[2];
        for (int i = 0; i < 2; ++i) {
            const GraphPoint g = image_to_scaled(*unit, p[i].x, p[i].y);
            at[i] = axis == 0 ? g.X : g.Y;
            v[i] = log ? std::log10(p[i].value) : p[i].value;
        }
        if (!(std::fabs(at[1] - at[0]) > 1e-9))
            return refuse(axis == 0 ? "The two x points lie at one place along the x axis: click two points apart."
                                    : "The two y points lie at one place along the y axis: click two points apart.");
        const double k = (v[1] - v[0]) / (at[1] - at[0]);
        const double start = v[0] - k * at[0], end = start + k;
        const double shown_start = log ? std::pow(10.0, start) : start, shown_end = log ? std::pow(10.0, end) : end;
        if (!std::isfinite(shown_start) || !std::isfinite(shown_end) || (log && (!(shown_start > 0) || !(shown_end > 0))))
            return refuse("The values are too large for this frame.");
        f.values[2 * axis] = value_text(shown_start, shown_end - shown_start, log, exact_places);
        f.values[2 * axis + 1] = value_text(shown_end, shown_end - shown_start, log, exact_places);
    }
    if (fault) fault->clear();
    return f;
}

}  // namespace kurvex
