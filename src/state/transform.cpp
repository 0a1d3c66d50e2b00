#include "state/transform.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

#include "files/number_text.h"

namespace kurvex {

namespace {
bool finite_all(std::initializer_list<double> values) {
    for (double v : values)
        if (!std::isfinite(v)) return false;
    return true;
}

std::string_view trim_blanks(std::string_view t) {
    const std::size_t first = t.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return t.substr(first, t.find_last_not_of(" \t") - first + 1);
}

}  // namespace

// A value box counts as a number when the leading-number reader takes all of it: blanks around
// it and spaces inside it are passed over ("1 000" is 1000), a sign, a point for decimals and an
// exponent are taken ("-2.5", ".5", "1e3", and "1.5E-07" as a log axis shows its values). Anything
// else is refused rather than read as its leading part: an empty box (the reader would give 0),
// "abc" (0), "12,5" (12: the comma is no decimal separator here), "10 mm" (10), and a number too
// large for a double.
std::optional<double> axis_value_number(const std::string& text, std::string* fault) {
    const std::string_view t = trim_blanks(text);
    auto refuse = [&](std::string why) -> std::optional<double> {
        if (fault) *fault = std::move(why);
        return std::nullopt;
    };
    if (t.empty()) return refuse("The box is empty: type a number.");
    const std::string quoted = "\"" + std::string(t.substr(0, 40)) + (t.size() > 40 ? "...\"" : "\"");
    if (leading_number_length(t) != t.size()) {
        std::string with_point(t);
        for (char& c : with_point)
            if (c == ',') c = '.';
        if (with_point != t && leading_number_length(with_point) == with_point.size())
            return refuse(quoted + " is not a number: decimals take a point here (" + with_point + ").");
        return refuse(quoted + " is not a number.");
    }
    const std::optional<double> v = try_read_leading_number(t);
    if (!v) return refuse(quoted + " is too large a number.");
    if (fault) fault->clear();
    return v;
}

std::optional<AxisTransform> make_transform(const App& app, std::array<std::string, 4>* faults) {
    const Line& lx = app.image_window.x_axis;
    const Line& ly = app.image_window.y_axis;
    const bool x_log = app.panel.log_scale[0].value == 1;
    const bool y_log = app.panel.log_scale[1].value == 1;

    // The values first, so that a refused value is named even when the frame is degenerate too.
    std::array<double, 4> v{};
    std::array<std::string, 4> why;
    for (int i = 0; i < 4; ++i) v[i] = axis_value_number(app.panel.axis_values[i].text, &why[i]).value_or(0.0);
    for (int axis = 0; axis < 2; ++axis) {
        if (!(axis == 0 ? x_log : y_log)) continue;
        const int s = 2 * axis, e = s + 1;
        const char* name = axis == 0 ? "x" : "y";
        for (int i : {s, e})
            if (why[i].empty() && !(v[i] > 0))
                why[i] = std::string("A value on a log ") + name + " axis must be above 0.";
        if (why[s].empty() && why[e].empty() && v[s] == v[e])
            why[s] = why[e] = std::string("The two ends of a log ") + name + " axis need different values.";
    }
    if (faults) *faults = why;
    for (const std::string& w : why)
        if (!w.empty()) return std::nullopt;

    // A log axis interpolates the logarithms of its values.
    const double xs = x_log ? std::log10(v[0]) : v[0];
    const double xe = x_log ? std::log10(v[1]) : v[1];
    const double ys = y_log ? std::log10(v[2]) : v[2];
    const double ye = y_log ? std::log10(v[3]) : v[3];
    return frame_transform(lx, ly, {xs, xe, ys, ye}, x_log, y_log);
}

std::optional<AxisTransform> frame_transform(const Line& lx, const Line& ly, const std::array<double, 4>& scaled,
                                             bool x_log, bool y_log) {
    // Axis vectors with y counted upward, in single precision as the lines hold them.
    const float dx1 = lx.X2 - lx.X1;
    const float dy1 = lx.Y1 - lx.Y2;
    const float dx2 = ly.X2 - lx.X1;
    const float dy2 = lx.Y1 - ly.Y2;

    const double L1 = std::sqrt(double(dx1) * dx1 + double(dy1) * dy1);
    const double L2 = std::sqrt(double(dx2) * dx2 + double(dy2) * dy2);
    if (!(L1 > 0) || !(L2 > 0)) return std::nullopt;  // an axis of zero length

    const double cos_x = dx1 / L1;
    const double sin_x = dy1 / L1;
    const double cos_phi = ((double(dx1) * dx2 + double(dy1) * dy2) / L1) / L2;
    const double sin_phi = ((double(dx1) * dy2 - double(dx2) * dy1) / L1) / L2;
    if (sin_phi == 0) return std::nullopt;  // parallel axes span no plane

    const double xs = scaled[0], xe = scaled[1], ys = scaled[2], ye = scaled[3];

    AxisTransform t;
    t.origin_x = lx.X1;
    t.origin_y = lx.Y1;
    t.x_axis_cos = cos_x;
    t.x_axis_sin = sin_x;
    t.skew_cot = cos_phi / sin_phi;
    t.skew_csc = 1 / sin_phi;
    t.x_scale = (xe - xs) / L1;
    t.y_scale = (ye - ys) / L2;
    t.x_at_origin = xs;
    t.y_at_origin = ys;
    t.x_log = x_log;
    t.y_log = y_log;
    // Values so large that their difference overflows would put infinities into every readout.
    if (!finite_all({t.x_axis_cos, t.x_axis_sin, t.skew_cot, t.skew_csc, t.x_scale, t.y_scale}))
        return std::nullopt;
    return t;
}

GraphPoint image_to_graph(const AppState& s, double x, double y) { return image_to_graph(s.transform, x, y); }

void make_axes_orthogonal(App& app, double& length, double& ux, double& uy) {
    Line& lx = app.image_window.x_axis;
    Line& ly = app.image_window.y_axis;
    double len = length, vx = ux, vy = uy;
    if (len < 0) {
        vx = double(ly.X2) - lx.X1;
        vy = double(ly.Y2) - lx.Y1;
        len = std::sqrt(vx * vx + vy * vy);
        if (!(len > 0)) return;  // a y axis of zero length has no direction to keep
        vx /= len;
        vy /= len;
        length = len;
        ux = vx;
        uy = vy;
    }
    double ex = double(lx.X2) - lx.X1;
    double ey = double(lx.Y2) - lx.Y1;
    const double n = std::sqrt(ex * ex + ey * ey);
    if (!(n > 0)) return;  // no x axis to be perpendicular to
    ex /= n;
    ey /= n;
    const double d = vx * ex + vy * ey;
    double px = vx - d * ex;
    double py = vy - d * ey;
    const double m = std::sqrt(px * px + py * py);
    // A y axis along the x axis leaves no side to keep: the lines stay as they are.
    if (!(m > 1e-12)) return;
    px /= m;
    py /= m;
    ly.X2 = static_cast<float>(lx.X1 + len * px);
    ly.Y2 = static_cast<float>(lx.Y1 + len * py);
}

}  // namespace kurvex
