#pragma once
// Calibration by points of known value: two points on the x axis and two on the y axis, each with
// the value the chart gives it, set the axis lines and the four values that the handles and the
// value boxes would give the same frame.
#include <array>
#include <optional>
#include <string>

#include "model/forms.h"

namespace kurvex {

// A place on the picture (twips) and the value it stands for on one axis.
struct ValuedPoint {
    double x = 0, y = 0;  // twips
    double value = 0;
};

// The axis lines and the texts of the four value boxes (x start, x end, y start, y end).
struct AxisPointsFrame {
    Line x_axis, y_axis;
    std::array<std::string, 4> values;
};

// The frame whose x axis runs through the two x points and whose y axis runs through the two y
// points; with `orthogonal`, the y axis stands square on the x axis through the first y point, so
// that the y points need not lie on one line with the origin, and a y point may be the corner
// where an x point already lies (three places in all). The clicked points read back their own
// values through the frame; the frame may be rotated, sheared or mirrored. Nothing, with `fault`
// saying why, when the points cannot calibrate: two points of an axis at one place or with one
// value, axes that run parallel, or a value of 0 or below on a log axis.
// Points placed by hand or read off pixels are first put where a saved project keeps places, so
// that an axis end at such a point takes its value as given; `exact_places` (ticks a PDF page
// draws) keeps the points where they are, and the ends take whatever values the points give there.
std::optional<AxisPointsFrame> frame_from_axis_points(const std::array<ValuedPoint, 2>& x_points,
                                                      const std::array<ValuedPoint, 2>& y_points, bool x_log,
                                                      bool y_log, bool orthogonal, std::string* fault = nullptr,
                                                      bool exact_places = false);

}  // namespace kurvex
