#pragma once
// Reference axes and the transformation from image positions (twips) to graph coordinates.
#include <array>
#include <optional>
#include <string>

#include "ui/app.h"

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

AxisTransform transform_of(const AppState& s);
void put_transform(AppState& s, const AxisTransform& t);

// The transform that the axis lines, the four value boxes and the two "log" boxes describe as
// they are now, or nothing when they cannot calibrate: an axis of zero length, parallel axes, a
// value of 0 or below on a log axis, equal ends on a log axis, or numbers too large to work with.
// `faults` receives, for each value box, why its value cannot be used (empty when it can).
std::optional<AxisTransform> make_transform(const App& app, std::array<std::string, 4>* faults = nullptr);

// The number an axis-value box holds, or nothing with `fault` saying why its text is not one.
std::optional<double> axis_value_number(const std::string& text, std::string* fault = nullptr);

// Recomputes the transform from Line_x, Line_y, the four axis-value boxes and the "log" boxes.
// A frame or values that cannot calibrate keep the previous transform; a value box whose value is
// refused says why in its fault, and the hint box names it. The coordinate tables then follow
// the transform in force.
void compute_transform(App& app);

// Image position in twips -> graph coordinates, through the last computed transform. On a log
// axis the result is 10 raised to the interpolated logarithm (held below the largest double).
GraphPoint image_to_graph(const AxisTransform& t, double x, double y);
GraphPoint image_to_graph(const AppState& s, double x, double y);
inline GraphPoint image_to_graph(const App& app, double x, double y) { return image_to_graph(app.state, x, y); }

// The same, with a log axis left in logarithms: the coordinates in which the frame is affine.
GraphPoint image_to_scaled(const AxisTransform& t, double x, double y);

// Graph coordinates -> image position in twips: the inverse of image_to_graph. Nothing when the
// transform has no inverse (an axis with a zero scale) or a value is 0 or below on a log axis.
std::optional<ImagePoint> graph_to_image(const AxisTransform& t, double X, double Y);
std::optional<ImagePoint> scaled_to_image(const AxisTransform& t, double a, double b);

// Squares the y axis to the x axis. A negative length measures the current y axis first and
// writes its length and unit direction back. Degenerate frames leave the lines unchanged.
void make_axes_orthogonal(App& app, double& length, double& ux, double& uy);

// Click of the "Orthogonal" check box, after the box has toggled its value.
void Check2_Click(App& app);

// Click of a "log" check box (0 the x axis, 1 the y axis), after the box has toggled its value.
void Check4_Click(App& app, int index);

// KeyDown in one of the four axis-value boxes Text4(0..3).
void Text4_KeyDown(App& app, int index, int key_code, int shift);

}  // namespace kurvex
