#include "model/axis_transform.h"

#include <cmath>
#include <limits>

namespace kurvex {

GraphPoint image_to_scaled(const AxisTransform& t, double x, double y) {
    const double u = x - t.origin_x;
    const double v = t.origin_y - y;  // counts upward
    const double p = u * t.x_axis_cos + v * t.x_axis_sin;
    const double q = v * t.x_axis_cos - u * t.x_axis_sin;
    const double a = p - q * t.skew_cot;
    const double b = q * t.skew_csc;
    return {t.x_at_origin + a * t.x_scale, t.y_at_origin + b * t.y_scale};
}

namespace {
// 10 to a power, held below the largest double so that a pointer far beyond the axes of a wide
// log range still reads a number.
double exp10_held(double e) {
    const double r = std::pow(10.0, e);
    return std::isfinite(r) ? r : std::numeric_limits<double>::max();
}
}  // namespace

GraphPoint image_to_graph(const AxisTransform& t, double x, double y) {
    GraphPoint g = image_to_scaled(t, x, y);
    if (t.x_log) g.X = exp10_held(g.X);
    if (t.y_log) g.Y = exp10_held(g.Y);
    return g;
}


std::optional<ImagePoint> scaled_to_image(const AxisTransform& t, double A, double B) {
    if (t.x_scale == 0 || t.y_scale == 0 || t.skew_csc == 0) return std::nullopt;
    const double a = (A - t.x_at_origin) / t.x_scale;  // twips along the x axis
    const double b = (B - t.y_at_origin) / t.y_scale;  // twips along the y axis
    const double q = b / t.skew_csc;
    const double p = a + q * t.skew_cot;
    const double u = p * t.x_axis_cos - q * t.x_axis_sin;
    const double v = p * t.x_axis_sin + q * t.x_axis_cos;
    const ImagePoint r{t.origin_x + u, t.origin_y - v};
    if (!std::isfinite(r.x) || !std::isfinite(r.y)) return std::nullopt;
    return r;
}

std::optional<ImagePoint> graph_to_image(const AxisTransform& t, double X, double Y) {
    if ((t.x_log && !(X > 0)) || (t.y_log && !(Y > 0))) return std::nullopt;
    return scaled_to_image(t, t.x_log ? std::log10(X) : X, t.y_log ? std::log10(Y) : Y);
}

}  // namespace kurvex
