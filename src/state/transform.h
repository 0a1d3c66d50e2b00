#pragma once
// Reference axes and the transformation from image positions (twips) to graph coordinates.
#include <array>
#include <optional>
#include <string>

#include "model/app.h"
#include "model/axis_transform.h"

namespace kurvex {

// The transform that the axis lines, the four value boxes and the two "log" boxes describe as
// they are now, or nothing when they cannot calibrate: an axis of zero length, parallel axes, a
// value of 0 or below on a log axis, equal ends on a log axis, or numbers too large to work with.
// `faults` receives, for each value box, why its value cannot be used (empty when it can).
std::optional<AxisTransform> make_transform(const App& app, std::array<std::string, 4>* faults = nullptr);

// The number an axis-value box holds, or nothing with `fault` saying why its text is not one.
std::optional<double> axis_value_number(const std::string& text, std::string* fault = nullptr);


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

}  // namespace kurvex
