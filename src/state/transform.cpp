#include "state/transform.h"

#include <cmath>

#include "files/number_text.h"
#include "state/axis_drag.h"

namespace kurvex {

namespace {
bool finite_all(std::initializer_list<double> values) {
    for (double v : values)
        if (!std::isfinite(v)) return false;
    return true;
}
}  // namespace

void compute_transform(App& app) {
    AppState& s = app.state;
    const Line& lx = app.form1.Line_x;
    const Line& ly = app.form1.Line_y;

    // Axis vectors with y counted upward, in single precision as the lines hold them.
    const float dx1 = lx.X2 - lx.X1;
    const float dy1 = lx.Y1 - lx.Y2;
    const float dx2 = ly.X2 - lx.X1;
    const float dy2 = lx.Y1 - ly.Y2;

    const double L1 = std::sqrt(double(dx1) * dx1 + double(dy1) * dy1);
    const double L2 = std::sqrt(double(dx2) * dx2 + double(dy2) * dy2);
    if (!(L1 > 0) || !(L2 > 0)) return;  // an axis of zero length: keep the previous transform

    const double cos_x = dx1 / L1;
    const double sin_x = dy1 / L1;
    const double cos_phi = ((double(dx1) * dx2 + double(dy1) * dy2) / L1) / L2;
    const double sin_phi = ((double(dx1) * dy2 - double(dx2) * dy1) / L1) / L2;
    if (sin_phi == 0) return;  // parallel axes span no plane: keep the previous transform

    const double xs = read_leading_number(app.Form2.Text4[0].text);
    const double xe = read_leading_number(app.Form2.Text4[1].text);
    const double ys = read_leading_number(app.Form2.Text4[2].text);
    const double ye = read_leading_number(app.Form2.Text4[3].text);

    const double skew_cot = cos_phi / sin_phi;
    const double skew_csc = 1 / sin_phi;
    const double x_scale = (xe - xs) / L1;
    const double y_scale = (ye - ys) / L2;
    // Values so large that their difference overflows would put infinities into every readout.
    if (!finite_all({cos_x, sin_x, skew_cot, skew_csc, x_scale, y_scale})) return;

    s.origin_x = lx.X1;
    s.origin_y = lx.Y1;
    s.x_axis_cos = cos_x;
    s.x_axis_sin = sin_x;
    s.skew_cot = skew_cot;
    s.skew_csc = skew_csc;
    s.x_scale = x_scale;
    s.y_scale = y_scale;
    s.x_at_origin = xs;
    s.y_at_origin = ys;
}

GraphPoint image_to_graph(const AppState& s, double x, double y) {
    const double u = x - s.origin_x;
    const double v = s.origin_y - y;  // counts upward
    const double p = u * s.x_axis_cos + v * s.x_axis_sin;
    const double q = v * s.x_axis_cos - u * s.x_axis_sin;
    const double a = p - q * s.skew_cot;
    const double b = q * s.skew_csc;
    return {s.x_at_origin + a * s.x_scale, s.y_at_origin + b * s.y_scale};
}

void make_axes_orthogonal(App& app, double& length, double& ux, double& uy) {
    Line& lx = app.form1.Line_x;
    Line& ly = app.form1.Line_y;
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

void Check2_Click(App& app) {
    compute_transform(app);
    if (app.Form2.Check2.value == 1) {
        double length = -1, ux = 0, uy = 0;
        make_axes_orthogonal(app, length, ux, uy);
    }
}

void Text4_KeyDown(App& app, int /*index*/, int key_code, int /*shift*/) {
    if (key_code != 13) return;  // typing alone never recomputes
    compute_transform(app);
    show_distance(app);
}

}  // namespace kurvex
