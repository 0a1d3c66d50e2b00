#pragma once
// The calibration grid: lines at round graph values across the whole picture, drawn through the
// axes as they lie now, so that a skewed scan or a slip of calibration shows at once.
#include <string>
#include <vector>

#include "state/transform.h"
#include "model/app.h"

namespace kurvex {

// Shows on light and dark pictures alike.
inline constexpr Color kGridColor = rgb(0, 150, 255);

struct GridLine {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // twips, clipped to the picture
    bool constant_x = true;                 // a line of constant X (else of constant Y)
    double value = 0;                       // the graph value the line stands for
    std::string label;
    double label_x = 0, label_y = 0;  // the end near the picture's edge where the label goes
    bool operator==(const GridLine&) const = default;
};

// Round values of one axis whose lines cross a span [lo, hi] of that axis, in the axis's scaled
// coordinate (logarithms on a log axis): steps of 1, 2 and 5 on a linear axis; on a log axis the
// values 1 to 9 of each decade, or 1, 2 and 5, or whole decades (every 1, 2, 5, 10 ... decades),
// and within less than a decade steps of 1, 2 and 5 of the values themselves. The finest choice
// with at most 15 lines is taken, which gives 5 or more wherever a span allows.
struct GridValue {
    double scaled = 0;  // where the line lies, in the scaled coordinate
    double value = 0;   // the graph value
    std::string label;
};
std::vector<GridValue> grid_values(double lo, double hi, bool log_axis);

// The grid lines for transform `t` over a picture of `width` x `height` twips: constant-X lines
// first, then constant-Y lines.
std::vector<GridLine> grid_lines(const AxisTransform& t, double width, double height);

// What the picture shows: nothing when View > "Grid" is off or the axes as they lie now (with
// the values and scales in the boxes) cannot calibrate; it follows the axes during a drag.
std::vector<GridLine> calibration_grid(const App& app);


}  // namespace kurvex
