#pragma once
// Where the chart's axes lie on the picture and what they stand for: the one value that turns a
// place on the picture into graph coordinates. Every copy of the calibration (the state, an undo
// step, a project file) holds it whole.
#include <optional>

namespace kurvex {

struct GraphPoint {
    double X = 0, Y = 0;
    bool operator==(const GraphPoint&) const = default;
};

struct ImagePoint {
    double x = 0, y = 0;  // twips
    bool operator==(const ImagePoint&) const = default;
};

// The ten numbers of the transform and the scale of each axis. On a log axis the scale and the
// value at the origin are in base-10 logarithms of the axis values.
struct AxisTransform {
    float origin_x = 0, origin_y = 0;
    double x_axis_cos = 1, x_axis_sin = 0;
    double skew_cot = 0, skew_csc = 1;
    double x_scale = 0, y_scale = 0;
    double x_at_origin = 0, y_at_origin = 0;
    bool x_log = false, y_log = false;
    bool operator==(const AxisTransform&) const = default;
};

// Image position in twips -> graph coordinates. On a log axis the result is 10 raised to the
// interpolated logarithm (held below the largest double).
GraphPoint image_to_graph(const AxisTransform& t, double x, double y);

// The same, with a log axis left in logarithms: the coordinates in which the frame is affine.
GraphPoint image_to_scaled(const AxisTransform& t, double x, double y);

// Graph coordinates -> image position in twips: the inverse of image_to_graph. Nothing when the
// transform has no inverse (an axis with a zero scale) or a value is 0 or below on a log axis.
std::optional<ImagePoint> graph_to_image(const AxisTransform& t, double X, double Y);
std::optional<ImagePoint> scaled_to_image(const AxisTransform& t, double a, double b);

}  // namespace kurvex
