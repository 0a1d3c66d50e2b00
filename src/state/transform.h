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

// The transform of the frame the two lines span, with the values of the axis ends as the
// calibration uses them (start x, end x, start y, end y; base-10 logarithms on a log axis), or
// nothing when the frame spans no plane.
std::optional<AxisTransform> frame_transform(const Line& lx, const Line& ly, const std::array<double, 4>& scaled,
                                             bool x_log, bool y_log);

// The number an axis-value box holds, or nothing with `fault` saying why its text is not one.
std::optional<double> axis_value_number(const std::string& text, std::string* fault = nullptr);

// Image position in twips -> graph coordinates through the transform in force (the pure
// conversions of any transform are in model/axis_transform.h).
GraphPoint image_to_graph(const AppState& s, double x, double y);
inline GraphPoint image_to_graph(const App& app, double x, double y) { return image_to_graph(app.state, x, y); }

// Squares the y axis to the x axis. A negative length measures the current y axis first and
// writes its length and unit direction back. Degenerate frames leave the lines unchanged.
void make_axes_orthogonal(App& app, double& length, double& ux, double& uy);

}  // namespace kurvex
