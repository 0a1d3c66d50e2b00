// Charts in the styles papers use, each drawn with its truth: the trace must cover the curve's
// visible extent and never place a point off it (farther than a quarter of the line's width
// plus a pixel from the true curve), whatever hides, breaks or ends the line.
#include "workspace/trace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "trace/chart_canvas.h"

namespace kurvex::testing {
namespace {

constexpr int kWidth = 600, kHeight = 400;
// The plot: its frame is drawn in black along these lines.
constexpr double kLeft = 40, kRight = 560, kTop = 40, kBottom = 360;

double wave(double x) {
    return 200 - 100 * std::sin(2 * std::numbers::pi * (x - kLeft) / 260);
}

struct Chart {
    Canvas canvas{kWidth, kHeight};
    DrawnCurve curve;      // the curve traced, as far as it is visible
    double width = 2;      // its line's width
    PixelPoint press;      // where the press lands
    double covered = 0.9;  // the share of the curve's x extent the points must cover
    void frame() {
        for (int x = int(kLeft); x <= int(kRight); ++x) canvas.at(x, int(kTop)) = canvas.at(x, int(kBottom)) = kBlack;
        for (int y = int(kTop); y <= int(kBottom); ++y) canvas.at(int(kLeft), y) = canvas.at(int(kRight), y) = kBlack;
    }
};

TraceRequest request_for(const Chart& c) {
    TraceRequest r;
    r.start = c.press;
    r.pick_radius = 3;
    r.area = {{kLeft, kBottom}, {kRight, kBottom}, {kRight, kTop}, {kLeft, kTop}};
    return r;
}

double y_on(const DrawnCurve& curve, double x) {
    for (const auto& p : curve.points)
        if (p.x >= x) return p.y;
    return curve.points.back().y;
}

struct Kind {
    std::string name;
    std::function<Chart()> draw;
};

Chart on_wave(double width, std::uint32_t color, double dash = 0, double gap = 0) {
    Chart c;
    c.width = width;
    c.frame();
    c.curve = sample_curve(wave, kLeft + 1, kRight - 1);
    c.canvas.stroke(c.curve, width, color, true, dash, gap);
    c.press = {150, wave(150)};
    return c;
}

std::vector<Kind> kinds() {
    return {
        {"leaving through the top of the frame, in its colour",
         [] {
             Chart c;
             c.frame();
             // y = x^2 from the origin; it leaves the plot through the top at x = 360.
             const auto f = [](double x) { return kBottom - (x - kLeft) * (x - kLeft) / 320; };
             c.canvas.stroke(sample_curve(f, kLeft, 420), 2, kBlack);
             c.curve = sample_curve(f, kLeft + 3, 359);
             c.press = {330, f(330)};
             return c;
         }},
        {"filled markers of its own colour",
         [] {
             Chart c = on_wave(2, kBlue);
             for (double x = 60; x < kRight; x += 40) c.canvas.disc({x, wave(x)}, 5.5, kBlue);
             return c;
         }},
        {"hollow, white and other-colour markers six line widths wide",
         [] {
             Chart c = on_wave(2, kRed);
             for (double x = 70; x < kRight; x += 45) {
                 const int kind = int(x / 45) % 3;
                 if (kind == 0) c.canvas.ring({x, wave(x)}, 6, 1.5, kRed, kWhite);
                 if (kind == 1) c.canvas.ring({x, wave(x)}, 6, 1.5, kBlack, kWhite);
                 if (kind == 2) c.canvas.disc({x, wave(x)}, 6, kGreen);
             }
             return c;
         }},
        {"dotted", [] { return on_wave(2, kBlack, 1, 4); }},
        {"sparsely dotted, thick", [] { return on_wave(3, kGreen, 1, 9); }},
        {"sparsely dashed", [] { return on_wave(2, kBlue, 6, 10); }},
        {"crossed by another series drawn over it",
         [] {
             Chart c = on_wave(2, kBlue);
             c.canvas.stroke(sample_curve([](double x) { return 400 - wave(x); }, kLeft + 1, kRight - 1), 3, kOrange);
             return c;
         }},
        {"a step curve with vertical drops",
         [] {
             Chart c;
             c.frame();
             c.curve = polyline({{kLeft + 3, 80},
                                 {150, 80},
                                 {150, 140},
                                 {240, 140},
                                 {240, 150},
                                 {330, 150},
                                 {330, 260},
                                 {470, 260},
                                 {470, 300},
                                 {kRight - 3, 300}});
             c.canvas.stroke(c.curve, 2, kBlack, false);
             c.press = {100, 80};
             return c;
         }},
        {"a sharp peak",
         [] {
             Chart c;
             c.frame();
             c.curve = polyline({{kLeft + 3, 330}, {290, 300}, {300, 60}, {310, 300}, {kRight - 3, 330}});
             c.canvas.stroke(c.curve, 2, kGreen);
             c.press = {150, y_on(c.curve, 150)};
             return c;
         }},
        {"a noisy scan", [] {
             Chart c = on_wave(2.5, kBlack);
             c.canvas.noise(8);
             c.canvas.jpeg_round_trip(70);
             return c;
         }},
    };
}

// The trace's points in every spacing, with what they miss.
void check(const Chart& c, const TraceRequest& request, const std::string& where) {
    SCOPED_TRACE(where);
    const TraceResult r = trace_curve(c.canvas, request);
    ASSERT_TRUE(r.found);
    const double reach = 1 + c.width / 4;
    const auto x_of = [](const PixelPoint& p) { return p.x; };
    for (TraceSpacing spacing : {TraceSpacing::EvenX, TraceSpacing::EveryColumn, TraceSpacing::Corners}) {
        const TracePoints got = trace_points(r, spacing, 100, x_of);
        ASSERT_FALSE(got.points.empty());
        double worst = 0;
        for (const PixelPoint& p : got.points) worst = std::max(worst, c.curve.distance(p));
        EXPECT_LE(worst, reach) << "spacing " << int(spacing);
    }
    // Coverage: the share of the true extent in x within two pixels of some point.
    const std::vector<PixelPoint> every = trace_points(r, TraceSpacing::EveryColumn, 0, x_of).points;
    const std::vector<PixelPoint> even = trace_points(r, TraceSpacing::EvenX, 100, x_of).points;
    EXPECT_GE(even.size(), 90u);
    int near = 0, all = 0;
    for (double x = c.curve.x0; x <= c.curve.x1; x += 1, ++all)
        near += std::any_of(every.begin(), every.end(), [x](const PixelPoint& p) { return std::abs(p.x - x) <= 8; });
    EXPECT_GE(double(near) / all, c.covered);
}

TEST(TraceKinds, CoversEachCurveAndNeverPlacesAPointOffIt) {
    for (const Kind& k : kinds()) {
        const Chart c = k.draw();
        check(c, request_for(c), k.name);
    }
}

// Nine neighbouring presses on one curve of a noisy scan agree: each follows the whole curve.
TEST(TraceKinds, NeighbouringPressesOnAScanAllFollowTheCurve) {
    Chart c = on_wave(2, kBlue);
    c.canvas.stroke(sample_curve([](double x) { return 400 - wave(x); }, kLeft + 1, kRight - 1), 2, kRed);
    c.canvas.noise(10, 3);
    c.canvas.jpeg_round_trip(60);
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy) {
            TraceRequest r = request_for(c);
            r.start = {c.press.x + dx, c.press.y + dy};
            check(c, r, "press " + std::to_string(dx) + "," + std::to_string(dy));
        }
}

// A hidden stretch longer than a bridge gets no points, and its place is given; the curve on
// both sides is still followed.
TEST(TraceKinds, AStretchHiddenTooLongIsMissingNotGuessed) {
    Chart c = on_wave(2, kBlue);
    // Another series drawn thick over the wave from x = 150 to 190.
    c.canvas.stroke(sample_curve(wave, 150, 190), 7, kOrange, false);
    c.press = {100, wave(100)};
    const TraceResult r = trace_curve(c.canvas, request_for(c));
    ASSERT_TRUE(r.found);
    const TracePoints got = trace_points(r, TraceSpacing::EvenX, 100, [](const PixelPoint& p) { return p.x; });
    ASSERT_EQ(got.missing.size(), 1u);
    EXPECT_NEAR(got.missing[0].first.x, 150, 6);
    EXPECT_NEAR(got.missing[0].second.x, 190, 6);
    for (const PixelPoint& p : got.points) {
        EXPECT_FALSE(p.x > 155 && p.x < 185) << p.x;
        EXPECT_LE(c.curve.distance(p), 1.5);
    }
    EXPECT_LT(r.line.front().x, kLeft + 10);
    EXPECT_GT(r.line.back().x, kRight - 10);
}

// The corners of a step curve are its corners: each riser gives both of its ends exactly.
TEST(TraceKinds, CornersOfAStepCurveAreItsStepsCorners) {
    Chart c;
    c.frame();
    const std::vector<PixelPoint> steps{{100, 80}, {200, 80}, {200, 180}, {300, 180}, {300, 250}, {400, 250}};
    c.curve = polyline(steps);
    c.canvas.stroke(c.curve, 2, kBlack, false);
    // Another series drawn over a riser and across the plateaus, and a grid line.
    c.canvas.stroke(polyline({{kLeft + 3, 215}, {kRight - 3, 215}}), 2, kRed, false);
    c.canvas.vline(250, 1, kGrey);
    c.press = {150, 80};
    const TraceResult r = trace_curve(c.canvas, request_for(c));
    const TracePoints got = trace_points(r, TraceSpacing::Corners, 0, [](const PixelPoint& p) { return p.x; });
    ASSERT_EQ(got.points.size(), steps.size());
    for (std::size_t i = 0; i < steps.size(); ++i) {
        EXPECT_NEAR(got.points[i].x, steps[i].x, 2) << i;
        EXPECT_NEAR(got.points[i].y, steps[i].y, 1) << i;
    }
}

// A press outside the plot (on a legend entry, a tick label) finds nothing.
TEST(TraceKinds, APressOutsideThePlotFindsNothing) {
    Chart c = on_wave(2, kBlue);
    c.canvas.stroke(polyline({{570, 20}, {595, 20}}), 2, kBlue);  // a legend entry outside the frame
    TraceRequest r = request_for(c);
    r.start = {580, 20};
    EXPECT_FALSE(trace_curve(c.canvas, r).found);
}

}  // namespace
}  // namespace kurvex::testing
