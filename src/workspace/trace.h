#pragma once
// Following a curve of one colour across a picture, in the picture's own pixels. No App here:
// the pixels come from a small interface, so the tracing is tested on pictures the tests draw.
#include <cstdint>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "model/pixel_source.h"

namespace kurvex {

// A place on the picture in its own pixels: (0, 0) is the top left corner of the first pixel,
// so the centre of pixel (i, j) is (i + 0.5, j + 0.5).
struct PixelPoint {
    double x = 0, y = 0;
};

struct TraceRequest {
    PixelPoint start;              // where the press was
    double pick_radius = 2;        // how far from the press the line may be (the pointer's reach)
    double tolerance = 30;         // CIE Lab distance of a pixel from the curve's colour
    PixelPoint x_direction{1, 0};  // the way graph x grows on the picture
    // The plot area, a polygon in picture pixels (the parallelogram the axes span, or a region
    // the user drew, which need not be convex): the walk keeps a little inside it, so that the
    // axes, the frame and whatever lies outside (the legend, the tick labels) never become
    // points. Empty: the whole picture.
    std::vector<PixelPoint> area;
};

struct TraceResult {
    bool found = false;            // false: no pixels of the curve's colour at the start
    std::uint32_t color = 0;       // 0x00RRGGBB, the curve's colour as picked
    std::uint32_t background = 0;  // 0x00RRGGBB, the colour around it
    double thickness = 0;          // the line's width across, in pixels
    // The curve's centre line, in the order of growing graph x: places on the curve only. Two
    // places one column apart are joined by the curve; farther apart, the curve was hidden or
    // broken between them (see trace_points). A riser (a step, a vertical drop) gives two places
    // in one column, its two ends.
    std::vector<PixelPoint> line;
    bool transposed = false;       // the walk stepped through rows: graph x runs up or down
};

inline constexpr double kDefaultTraceTolerance = 30;

// Picks the curve's colour at the start and follows the curve both ways along the x direction
// column by column (row by row when x runs more up than across), taking in each the run of
// pixels of that colour nearest to where the curve was, and its centre weighted by how much of
// the curve's colour each pixel holds. Gaps of a few line widths are bridged; the trace stops
// at a longer gap, at the picture's edge and where the curve turns back in x.
TraceResult trace_curve(const PixelSource& picture, const TraceRequest& request);

// The colour of the curve or marker at a press, and of the background around it, as a trace
// picks them: the colour most of the pixels near the press share that stand out from the
// background, the nearest counting most. Nothing found where no pixel stands out, or where the
// press lies outside the area (a convex polygon; empty: the whole picture).
struct PickedColour {
    bool found = false;
    std::uint32_t color = 0, background = 0;  // 0x00RRGGBB
};
PickedColour pick_colour(const PixelSource& picture, PixelPoint start, double pick_radius, double tolerance,
                         const std::vector<PixelPoint>& area = {});

// How much of a colour over a background a pixel holds, as a trace sees it. A pixel is of the
// colour when it lies within the tolerance (CIE Lab) of some blend of the background and the
// colour; it is selected (the preview shows it, a walk follows it) when it also holds at least
// half of the colour. Copies share their answers' cache: use one copy per thread.
class ColourMatch {
public:
    ColourMatch(std::uint32_t color, std::uint32_t background, double tolerance);
    // The share of the colour (0..1), 0 for a pixel not of the colour.
    double share(std::uint32_t rgb) const;
    bool selects(std::uint32_t rgb) const;

private:
    struct Model;
    std::shared_ptr<Model> model_;
};

// A trace over a picture too large to hold at its own resolution. `around_press` gives the
// picture's own pixels near the press (within kPickReach of it; the rest is never asked for), and
// `read_rows` hands every row of the picture, top to bottom, to its visitor as 0x00RRGGBB pixels,
// returning why it could not. Of the rows only what a trace looks at is kept: the pixels that hold
// something of the curve's colour, one byte each, at most max_bytes of them, so that a large chart
// costs little more than its curves. On failure `error` says why and nothing is found.
inline constexpr int kPickReach = 80;
using RowReader = std::function<std::string(const std::function<void(int y, const std::uint32_t* rgb)>& visit)>;
TraceResult trace_curve_in_rows(const PixelSource& around_press, const TraceRequest& request,
                                const RowReader& read_rows, std::size_t max_bytes, std::string& error);

// A premultiplied 0xAARRGGBB pixel as it shows over the white of the picture area, 0x00RRGGBB.
inline std::uint32_t shown_over_white(std::uint32_t v) {
    const std::uint32_t clear = 255 - (v >> 24);
    if (clear == 0) return v & 0xffffffu;
    const auto c = [clear](std::uint32_t x) { return x + clear > 255 ? 255u : x + clear; };
    return (c((v >> 16) & 255) << 16) | (c((v >> 8) & 255) << 8) | c(v & 255);
}

// How the points of a trace are spread along its line.
enum class TraceSpacing {
    EvenX,       // `count` places evenly spaced in graph x
    EveryColumn, // a place in every column of the picture the curve was followed through
    Corners,     // the curve's corners: the ends of its straight pieces, and a step's riser
};

struct TracePoints {
    std::vector<PixelPoint> points;
    // The gaps of the line where the curve could not be followed closely enough to place points
    // on it: the places on either side.
    std::vector<std::pair<PixelPoint, PixelPoint>> missing;
};

// The points of a traced line. Between places one column apart, on the line between them; over a
// short gap (a dash's gap, a dot's, a marker over the line, another series drawn over it), on a
// smooth bridge through both sides: the two sides' straight lines up to where they meet, where
// both sides are straight, else a cubic with both sides' slopes. Never a chord across a longer
// gap: no points there, and the gap is given in `missing`.
TracePoints trace_points(const TraceResult& traced, TraceSpacing spacing, int count,
                         const std::function<double(const PixelPoint&)>& scaled_x);

// The longest gap a trace places points across, in picture pixels, for a line this wide.
double bridged_gap(double thickness);

// `count` places evenly spaced in `scaled_x` (graph x, or its logarithm on a log axis) from one
// end of the line to the other, each on the line by linear interpolation between its points.
// The line must grow in scaled_x.
std::vector<PixelPoint> resample_line(const std::vector<PixelPoint>& line, int count,
                                      const std::function<double(const PixelPoint&)>& scaled_x);

}  // namespace kurvex
