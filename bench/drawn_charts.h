#pragma once
// Charts drawn with known axes, as a plotting program exports them or as a scanner returns them
// (turned a little, blurred, speckled, saved as JPEG), for measuring how often the axes read from
// a picture's pixels are right.
#include <string>
#include <vector>

namespace kurvex::bench {

struct DrawnScale {
    double lo = 0, hi = 1;  // the axis's ends
    bool log = false;
    std::vector<double> ticks;
    std::vector<std::string> labels;  // "10|3" draws 10 with a raised 3
    std::vector<double> minor;        // unlabelled short ticks
};

enum class TickSide { Out, In, Across };
enum class Grid { None, Light, Dashed };

struct DrawnStyle {
    std::string font = "DejaVu Sans";
    double font_px = 12;
    double line = 1;  // axis and tick width, pixels
    double tick = 6;  // tick length, pixels
    TickSide side = TickSide::Out;
    bool frame = false;   // a box around the plot
    bool mirror = false;  // ticks on the box's top and right too
    Grid grid = Grid::None;
    bool titles = true;  // axis titles and a chart title
};

struct DrawnScan {
    bool jpeg = false;
    double angle = 0;  // degrees, anticlockwise
    double blur = 0;   // Gaussian sigma, pixels
    double noise = 0;  // grey levels, standard deviation
    int quality = 90;
    int paper = 255;  // the background's grey
};

struct DrawnChart {
    std::string name;
    int width = 640, height = 480;
    DrawnScale x, y;
    DrawnStyle style;
    DrawnScan scan;
};

// Where a tick of an axis lies in the picture: the point where it meets the axis line.
struct TrueTick {
    double value;
    double px, py;
};
struct DrawnTruth {
    std::vector<TrueTick> x, y;
};

// Draws the chart into `path` (.png or .jpg as its scan says) and returns where its ticks are.
DrawnTruth draw_chart(const DrawnChart& chart, const std::string& path);

// A set of charts, the same for the same seed: linear and log axes, negative and decimal labels,
// exponents written "10^3", "1E3" and raised, several fonts, sizes, tick styles, frames and grids,
// each as a clean PNG export and as a JPEG scan.
std::vector<DrawnChart> chart_set(unsigned seed, int count);

}  // namespace kurvex::bench
