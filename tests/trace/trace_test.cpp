// Tracing on charts drawn here with known functions: the traced centre line, and the points
// resampled from it, must lie within half a pixel of the true curve (measured across it) and
// cover nearly all of its extent in x.
#include "workspace/trace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "trace/chart_canvas.h"

namespace kurvex::testing {
namespace {

// The picture is 600 by 400 pixels, and every plain curve is sampled from x = 20 to 580, which
// leaves a 20-pixel margin at each side.
constexpr int kWidth = 600, kHeight = 400;
constexpr double kX0 = 20, kX1 = 580;

// One period takes 300 pixels and y swings 120 about 200, so the line stays between y = 80 and
// 320, well inside the picture.
double sine(double x) {
    return 200 - 120 * std::sin(2 * std::numbers::pi * x / 300);
}
double cosine(double x) {
    return 200 - 110 * std::cos(2 * std::numbers::pi * x / 260);
}
// With a scale of 8, nearly all of the 260-pixel drop happens between x = 284 and 316, where
// tanh(±2) is about ±0.96, so y falls from about 325 to about 75 over 32 pixels.
double step(double x) {
    return 200 - 130 * std::tanh((x - 300) / 8);
}
// Its lowest y is 60, at x = 300; at either end, x = 20 or 580, y is 60 + 280²/300, about 321.
double parabola(double x) {
    return 60 + (x - 300) * (x - 300) / 300;
}

struct Chart {
    Canvas canvas{kWidth, kHeight};
    DrawnCurve curve;  // the one traced
    double start_x = 150;
    double press_offset = 0;  // how far below the line the press lands
};

// Gives the y of the first stored sample whose x is at or past x, without interpolating, so it
// reads the points in their stored order; past the last sample it gives the last sample's y.
double y_at(const DrawnCurve& curve, double x) {
    for (const auto& p : curve.points)
        if (p.x >= x) return p.y;
    return curve.points.back().y;
}

// The press each chart is traced from: on its line, or just below it where the chart says so.
TraceRequest press_on(const Chart& c) {
    TraceRequest request;
    // Picture y grows downwards, so a positive press_offset puts the press below the line; it must
    // stay within pick_radius of the line for the press to find it.
    request.start = {c.start_x, y_at(c.curve, c.start_x) + c.press_offset};
    request.pick_radius = 3;
    return request;
}

struct Case {
    std::string name;
    std::function<Chart()> draw;
};

// The truth and the drawing come from one sampled curve, so the distances checked later measure
// only what the trace adds.
Chart plain(const std::function<double(double)>& f, double width, std::uint32_t color,
            bool antialias = true) {
    Chart c;
    c.curve = sample_curve(f, kX0, kX1);
    c.canvas.stroke(c.curve, width, color, antialias);
    return c;
}

std::vector<Case> cases() {
    std::vector<Case> out = {
        {"sine", [] { return plain(sine, 2, kBlue); }},
        {"steep step", [] { return plain(step, 2, kBlack); }},
        {"hard edged one pixel", [] { return plain(parabola, 1, kBlack, false); }},
        {"dashed",
         [] {
             Chart c;
             c.curve = sample_curve(sine, kX0, kX1);
             // Dashes 8 pixels long with gaps of 4 pixels.
             c.canvas.stroke(c.curve, 2, kRed, true, 8, 4);
             return c;
         }},
        {"crossed by a curve of another colour drawn over it",
         [] {
             Chart c;
             c.curve = sample_curve(sine, kX0, kX1);
             c.canvas.stroke(c.curve, 2, kBlue);
             // The orange cosine is drawn after the blue sine, so at each crossing the orange
             // pixels cover the blue ones.
             c.canvas.stroke(sample_curve(cosine, kX0, kX1), 2, kOrange);
             return c;
         }},
        {"beside a curve of the same colour",
         [] {
             Chart c;
             // This curve stays between y = 245 and 295, and the other green one stays between 190
             // and 240, so the two centre lines are never closer than 5 pixels.
             c.curve = sample_curve([](double x) { return 270 + 25 * std::sin(x / 40); }, kX0, kX1);
             c.canvas.stroke(c.curve, 2, kGreen);
             c.canvas.stroke(sample_curve([](double x) { return 215 + 25 * std::cos(x / 35); }, kX0, kX1), 2,
                             kGreen);
             return c;
         }},
        {"over grid lines, with markers on it",
         [] {
             Chart c;
             // Grey lines every 50 pixels, starting at 25, both across and down the picture.
             for (int g = 25; g < kWidth; g += 50) c.canvas.vline(g, 1, kGrey);
             for (int g = 25; g < kHeight; g += 50) c.canvas.hline(g, 1, kGrey);
             c.curve = sample_curve(parabola, kX0, kX1);
             c.canvas.stroke(c.curve, 1.5, kBlack);
             // Discs of radius 4 at x = 60, 150, 240, 330, 420 and 510 sit on the line in its own
             // colour.
             for (double x = 60; x < kX1; x += 90) c.canvas.disc({x, parabola(x)}, 4, kBlack);
             return c;
         }},
        {"JPEG quality 75",
         [] {
             Chart c = plain(sine, 2, kRed);
             for (int g = 25; g < kWidth; g += 50) c.canvas.vline(g, 1, kGrey);
             // The sine is stroked again, so the red lies over the grey grid lines that were drawn
             // after it.
             c.canvas.stroke(c.curve, 2, kRed);
             c.canvas.jpeg_round_trip(75);
             return c;
         }},
        {"noisy scan as JPEG",
         [] {
             Chart c = plain(step, 3, kBlack);
             c.canvas.noise(6);
             c.canvas.jpeg_round_trip(75);
             // The press lands 2 pixels below the centre of a 3-pixel line, inside the pick radius
             // of 3.
             c.press_offset = 2;
             return c;
         }},
    };
    for (double width : {1.0, 1.5, 2.0, 3.0, 4.0})
        out.push_back({"anti-aliased " + std::to_string(width) + " px", [width] {
                           Chart c = plain(sine, width, kBlack);
                           // The press lands half a pixel past the line's lower edge; for width 4
                           // that is 2.5 pixels from the centre, still within pick_radius 3.
                           c.press_offset = width / 2 + 0.5;
                           return c;
                       }});
    return out;
}

TEST(TraceCurve, FollowsEachChartsCurveWithinHalfAPixel) {
    for (const Case& k : cases()) {
        SCOPED_TRACE(k.name);
        const Chart c = k.draw();
        const TraceRequest request = press_on(c);
        const TraceResult r = trace_curve(c.canvas, request);
        ASSERT_TRUE(r.found);
        ASSERT_GE(r.line.size(), 2u);
        double worst = 0;
        for (const auto& p : r.line) worst = std::max(worst, c.curve.distance(p));
        EXPECT_LE(worst, 0.5) << "traced centre line";
        const auto points = trace_points(r, TraceSpacing::EvenX, 100, [](const PixelPoint& p) { return p.x; }).points;
        ASSERT_EQ(points.size(), 100u);
        double worst_point = 0;
        for (const auto& p : points) worst_point = std::max(worst_point, c.curve.distance(p));
        EXPECT_LE(worst_point, 0.5) << "resampled points";
        // The traced line must span at least 95 % of the 560-pixel extent, that is 532 pixels.
        const double covered = (r.line.back().x - r.line.front().x) / (c.curve.x1 - c.curve.x0);
        EXPECT_GE(covered, 0.95);
        // x must grow strictly along the line, so each x has only one traced point.
        for (std::size_t i = 1; i < r.line.size(); ++i) ASSERT_GT(r.line[i].x, r.line[i - 1].x);
    }
}

// A picture of which only the pixels near the press can be asked for: anything further shows
// as magenta, which no chart here holds.
class AroundPress : public PixelSource {
public:
    AroundPress(const PixelSource& picture, PixelPoint press) : picture_(picture), press_(press) {}
    int width() const override { return picture_.width(); }
    int height() const override { return picture_.height(); }
    std::uint32_t rgb(int x, int y) const override {
        // Pixel centres lie at x + 0.5, and only those within kPickReach of the press in both x
        // and y are readable.
        const bool near = std::abs(x + 0.5 - press_.x) <= kPickReach && std::abs(y + 0.5 - press_.y) <= kPickReach;
        return near ? picture_.rgb(x, y) : 0xff00ffu;
    }

private:
    const PixelSource& picture_;
    PixelPoint press_;
};

// Visits the rows from top to bottom, reusing one row buffer. A stop_after of -1 matches no row,
// so every row is read. The picture is captured by reference, so it must outlive the returned
// reader, and each read returns an empty error text.
RowReader rows_of(const PixelSource& picture, int stop_after = -1) {
    return [&picture, stop_after](const std::function<void(int, const std::uint32_t*)>& visit) {
        std::vector<std::uint32_t> row(std::size_t(picture.width()));
        for (int y = 0; y < picture.height() && y != stop_after; ++y) {
            for (int x = 0; x < picture.width(); ++x) row[std::size_t(x)] = picture.rgb(x, y);
            visit(y, row.data());
        }
        return std::string();
    };
}

// A picture read in rows and kept only where it holds something of the curve's colour traces as
// the whole picture does, within a hundredth of a pixel, on every chart.
TEST(TraceCurve, APictureReadInRowsTracesAsTheWholePictureDoes) {
    for (const Case& k : cases()) {
        SCOPED_TRACE(k.name);
        const Chart c = k.draw();
        const TraceRequest request = press_on(c);
        const TraceResult whole = trace_curve(c.canvas, request);
        std::string error;
        const TraceResult rows =
            trace_curve_in_rows(AroundPress(c.canvas, request.start), request, rows_of(c.canvas), 1 << 20, error);
        EXPECT_EQ(error, "");
        ASSERT_EQ(rows.found, whole.found);
        ASSERT_EQ(rows.line.size(), whole.line.size());
        EXPECT_EQ(rows.color, whole.color);
        for (std::size_t i = 0; i < rows.line.size(); ++i) {
            EXPECT_NEAR(rows.line[i].x, whole.line[i].x, 0.01);
            EXPECT_NEAR(rows.line[i].y, whole.line[i].y, 0.01);
        }
    }
    // More of the curve's colour than allowed, and rows that end early, say so and find nothing.
    const Chart c = plain(sine, 2, kBlue);
    const TraceRequest request = press_on(c);
    std::string error;
    // A limit of 2000 pixels is below what the 560-pixel-long blue sine holds, so the read must
    // fail with a message about the curve's colour.
    EXPECT_FALSE(trace_curve_in_rows(AroundPress(c.canvas, request.start), request, rows_of(c.canvas), 2000, error).found);
    EXPECT_NE(error.find("curve's colour"), std::string::npos) << error;
    EXPECT_FALSE(
        trace_curve_in_rows(AroundPress(c.canvas, request.start), request, rows_of(c.canvas, 300), 1 << 20, error).found);
    EXPECT_EQ(error, "the picture's rows end early");
}

TEST(TraceCurve, FindsNothingAwayFromEveryCurve) {
    Chart c = plain(sine, 2, kBlue);
    for (int g = 25; g < kWidth; g += 50) c.canvas.vline(g, 1, kGrey);
    c.canvas.noise(3);
    TraceRequest request;
    // The sine's lowest point is at y = 320, so y = 330 is 10 pixels from it, and x = 140 lies
    // between the grid lines at 125 and 175.
    request.start = {140, 330};  // well below the sine, between grid lines
    request.pick_radius = 3;
    EXPECT_FALSE(trace_curve(c.canvas, request).found);
    // A press with a negative x falls outside the picture.
    request.start = {-5, 10};  // off the picture
    EXPECT_FALSE(trace_curve(c.canvas, request).found);
}

TEST(TraceCurve, StopsWhereTheCurveTurnsBackInX) {
    // The left half of a circle: from its top going left, it turns back at its leftmost point.
    Canvas canvas(kWidth, kHeight);
    DrawnCurve arc;
    // The angles run from 100 to 260 degrees in steps of 0.02, which gives 8001 points on a circle
    // of radius 100 about (300, 200); its leftmost point is at x = 200.
    for (double a = 100; a <= 260; a += 0.02) {
        const double t = a * std::numbers::pi / 180;
        arc.points.push_back({300 + 100 * std::cos(t), 200 - 100 * std::sin(t)});
    }
    std::sort(arc.points.begin(), arc.points.end(), [](auto& p, auto& q) { return p.x < q.x; });
    canvas.stroke(arc, 2, kBlue);
    TraceRequest request;
    // At x = 240 the upper branch lies 80 pixels above the centre, since √(100² − 60²) = 80, so
    // the press lands at y = 120.
    request.start = {240, 200 - std::sqrt(100.0 * 100 - 60 * 60)};
    request.pick_radius = 3;
    const TraceResult r = trace_curve(canvas, request);
    ASSERT_TRUE(r.found);
    for (const auto& p : r.line) {
        // A y of 203 is the centre line plus 3 pixels; any point farther down would have come from
        // the lower branch.
        EXPECT_LE(p.y, 203) << "only the upper branch, up to where it turns";
        EXPECT_LE(arc.distance(p), 0.6);
    }
    // The trace must run on to within 6 pixels of the leftmost point at x = 200.
    EXPECT_LE(r.line.front().x, 206);
}

TEST(TraceCurve, WalksRowsWhenXRunsUpThePicture) {
    // The same sine with the picture turned a quarter: graph x grows upwards.
    Chart c = plain(sine, 2, kBlue);
    Canvas turned(kHeight, kWidth);
    for (int y = 0; y < kWidth; ++y)
        for (int x = 0; x < kHeight; ++x) turned.at(x, y) = c.canvas.rgb(kWidth - 1 - y, x);
    TraceRequest request;
    // The original point (150, sine(150)) lands at turned (sine(150), 450), which is why the press
    // uses 600 − 150.
    request.start = {sine(150), kWidth - 150.0};
    request.x_direction = {0, -1};
    request.pick_radius = 3;
    const TraceResult r = trace_curve(turned, request);
    ASSERT_TRUE(r.found);
    for (std::size_t i = 0; i < r.line.size(); ++i) {
        const PixelPoint back{kWidth - r.line[i].y, r.line[i].x};
        EXPECT_LE(c.curve.distance(back), 0.5);
        if (i > 0) {
            EXPECT_LT(r.line[i].y, r.line[i - 1].y) << "in the order of growing x";
        }
    }
    // The traced line's span in picture y must cover at least 95 % of the 560-pixel extent.
    EXPECT_GE((r.line.front().y - r.line.back().y) / (kX1 - kX0), 0.95);
}

TEST(ResampleLine, PlacesEvenlyInScaledXOnTheLine) {
    // On this tent, five places evenly spread in x fall at 0, 5, 10, 15 and 20, with the y of each
    // read off its segment.
    const std::vector<PixelPoint> line{{0, 0}, {10, 10}, {20, 0}};
    const auto pts = resample_line(line, 5, [](const PixelPoint& p) { return p.x; });
    const std::vector<PixelPoint> want{{0, 0}, {5, 5}, {10, 10}, {15, 5}, {20, 0}};
    ASSERT_EQ(pts.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_NEAR(pts[i].x, want[i].x, 1e-9);
        EXPECT_NEAR(pts[i].y, want[i].y, 1e-9);
    }
    // One place: the middle.
    const auto one = resample_line(line, 1, [](const PixelPoint& p) { return p.x; });
    ASSERT_EQ(one.size(), 1u);
    EXPECT_NEAR(one[0].x, 10, 1e-9);
}

}  // namespace
}  // namespace kurvex::testing
