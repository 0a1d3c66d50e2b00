#pragma once
// Where the chart's axes lie on the picture and what they stand for: the one value that turns a
// place on the picture into graph coordinates. Every copy of the calibration (the state, an undo
// step, a project file) holds it whole.
namespace kurvex {

struct GraphPoint {
    double X = 0, Y = 0;
};

struct ImagePoint {
    double x = 0, y = 0;  // twips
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

}  // namespace kurvex
