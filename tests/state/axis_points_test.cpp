/*
 * Checks frame_from_axis_points, which turns two valued points on each axis into an
 * AxisPointsFrame of two axis lines and four value texts. Each test builds a reference
 * AxisTransform from handle positions and typed end values, places points on the chart through
 * graph_to_image, and calibrates from them. It then reads the returned lines and texts back into a
 * transform the way the panel does and compares the two transforms over a grid of graph positions.
 * Frames cover upright, rotated, sheared, mirrored and log axes, a square mode, and failures that
 * must report a reason.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "model/axis_transform.h"
#include "state/axis_points.h"
#include "state/transform.h"

namespace kurvex {
namespace {

// A frame set by the handles and typed values: origin, x-axis end, y-axis end, and the values.
struct HandleFrame {
    const char* name;
    // Origin (ox, oy), x-axis end (xx, xy) and y-axis end (yx, yy); both axis lines start at the
    // origin.
    float ox, oy, xx, xy, yx, yy;
    // Start and end values of each axis in graph units, not in log units.
    double xs, xe, ys, ye;
    bool x_log = false, y_log = false;
};

AxisTransform handle_transform(const HandleFrame& f) {
    // frame_transform is given log10 of the values on a log axis, so 1..1000 becomes 0..3; its
    // result is dereferenced unchecked, so every frame in kFrames must be one it accepts.
    auto s = [](double v, bool log) { return log ? std::log10(v) : v; };
    return *frame_transform({f.ox, f.oy, f.xx, f.xy}, {f.ox, f.oy, f.yx, f.yy},
                            {s(f.xs, f.x_log), s(f.xe, f.x_log), s(f.ys, f.y_log), s(f.ye, f.y_log)}, f.x_log,
                            f.y_log);
}

// The transform the value boxes and lines of a frame from points give, read as the panel reads them.
AxisTransform points_transform(const AxisPointsFrame& f, bool x_log, bool y_log) {
    std::array<double, 4> v{};
    // values holds x start, x end, y start, y end in that order, so indices 0 and 1 follow x_log;
    // a text that fails to parse fails the test and falls back to 1 on a log axis or 0 on a linear
    // one, both scaling to 0.
    for (int i = 0; i < 4; ++i) {
        const std::optional<double> n = axis_value_number(f.values[std::size_t(i)]);
        EXPECT_TRUE(n) << f.values[std::size_t(i)];
        const bool log = i < 2 ? x_log : y_log;
        v[std::size_t(i)] = log ? std::log10(n.value_or(1)) : n.value_or(0);
    }
    return *frame_transform(f.x_axis, f.y_axis, v, x_log, y_log);
}

ValuedPoint on_chart(const AxisTransform& t, double X, double Y, double value) {
    // The image place is narrowed to float before it is stored with the value.
    const ImagePoint p = *graph_to_image(t, X, Y);
    return {float(p.x), float(p.y), value};
}

// Over the whole plot, both calibrations read the same graph values (to the precision the
// single-precision clicks and lines allow).
void expect_same_readings(const AxisTransform& want, const AxisTransform& got, const HandleFrame& f) {
    // Samples a 3 by 3 grid of fractions, ends included: linear values step evenly and log values
    // geometrically, so on the log x frame 1..1000 the fraction 0.3 is 1000^0.3, about 7.94.
    for (double a : {0.0, 0.3, 1.0})
        for (double b : {0.0, 0.7, 1.0}) {
            const double X = f.x_log ? f.xs * std::pow(f.xe / f.xs, a) : f.xs + a * (f.xe - f.xs);
            const double Y = f.y_log ? f.ys * std::pow(f.ye / f.ys, b) : f.ys + b * (f.ye - f.ys);
            const ImagePoint p = *graph_to_image(want, X, Y);
            const GraphPoint g = image_to_graph(got, p.x, p.y);
            // Tolerance is 1e-5 of the value on a log axis and 1e-5 of the axis span on a linear
            // one, to cover float rounding of the points and lines.
            const double tol_x = f.x_log ? 1e-5 * X : 1e-5 * std::fabs(f.xe - f.xs);
            const double tol_y = f.y_log ? 1e-5 * Y : 1e-5 * std::fabs(f.ye - f.ys);
            EXPECT_NEAR(g.X, X, tol_x) << f.name << " at " << a << "," << b;
            EXPECT_NEAR(g.Y, Y, tol_y) << f.name << " at " << a << "," << b;
        }
}

// Mirrored puts the origin at the top right with x falling from 10 to 0; rotated and sheared has y
// falling from 5 to -5; only the last two entries set log flags.
const HandleFrame kFrames[] = {
    {"upright", 1500, 7000, 9000, 7000, 1500, 600, 0, 10, 0, 100},
    {"rotated", 1500, 7000, 8700, 6040, 636, 520, -2.5, 7.5, -0.04, 0.06},
    {"sheared", 1500, 7000, 9000, 7000, 3000, 600, 0, 1, 0, 1},
    {"mirrored", 9000, 600, 1500, 600, 9000, 7000, 10, 0, 0, 1000},
    {"rotated and sheared", 2000, 8000, 9000, 7000, 1200, 900, 100, 300, 5, -5},
    {"log x", 1500, 7000, 9000, 7000, 1500, 600, 1, 1000, 0, 1, true, false},
    {"log both, rotated", 1500, 7000, 8700, 6040, 636, 520, 1e-3, 10, 1e2, 1e6, true, true},
};

TEST(AxisPointsTest, FourPointsGiveTheFrameTheHandlesGive) {
    for (const HandleFrame& f : kFrames) {
        const AxisTransform want = handle_transform(f);
        // Labelled ticks inside the axes, not at their ends, as a chart has them.
        auto xv = [&](double a) { return f.x_log ? f.xs * std::pow(f.xe / f.xs, a) : f.xs + a * (f.xe - f.xs); };
        auto yv = [&](double b) { return f.y_log ? f.ys * std::pow(f.ye / f.ys, b) : f.ys + b * (f.ye - f.ys); };
        const std::array<ValuedPoint, 2> xp{on_chart(want, xv(0.2), f.ys, xv(0.2)), on_chart(want, xv(0.8), f.ys, xv(0.8))};
        const std::array<ValuedPoint, 2> yp{on_chart(want, f.xs, yv(0.9), yv(0.9)), on_chart(want, f.xs, yv(0.1), yv(0.1))};
        std::string fault;
        // The fifth argument false asks for independent axes; on failure the reason is left in
        // fault.
        const std::optional<AxisPointsFrame> got = frame_from_axis_points(xp, yp, f.x_log, f.y_log, false, &fault);
        ASSERT_TRUE(got) << f.name << ": " << fault;
        expect_same_readings(want, points_transform(*got, f.x_log, f.y_log), f);
    }
}

// Points clicked at places single precision cannot hold still give the axis ends their values as
// typed, where an end lies at a point; points a PDF page draws keep their places, and the values
// there are read as exactly as the page gives them.
TEST(AxisPointsTest, EndsAtClickedPointsShowTheTypedValues) {
    // These places carry more digits than single precision keeps, and the first x and first y
    // point share one place.
    const std::array<ValuedPoint, 2> xp{ValuedPoint{1000.123456789, 7000.987654321, 0},
                                        ValuedPoint{9100.777777777, 7000.987654321, 10}};
    const std::array<ValuedPoint, 2> yp{ValuedPoint{1000.123456789, 7000.987654321, 0},
                                        ValuedPoint{1000.123456789, 612.3456789, 100}};
    const std::optional<AxisPointsFrame> clicked = frame_from_axis_points(xp, yp, false, false, false);
    ASSERT_TRUE(clicked);
    // With the default last argument the texts are the typed values exactly, whatever rounding the
    // places went through.
    EXPECT_EQ(clicked->values, (std::array<std::string, 4>{"0", "10", "0", "100"}));
    // With the last argument true, the transform from the returned frame reads the last x point as
    // 10 and the last y point as 100 to a relative 1e-12.
    const std::optional<AxisPointsFrame> drawn = frame_from_axis_points(xp, yp, false, false, false, nullptr, true);
    ASSERT_TRUE(drawn);
    const AxisTransform t = points_transform(*drawn, false, false);
    EXPECT_NEAR(image_to_graph(t, xp[1].x, xp[1].y).X, 10, 1e-12 * 10);
    EXPECT_NEAR(image_to_graph(t, yp[1].x, yp[1].y).Y, 100, 1e-12 * 100);
}

TEST(AxisPointsTest, SquareFrameTakesTheCornerTwiceAndYPointsOffTheAxis) {
    // Only the upright, rotated and log-both frames are run in square mode.
    for (const HandleFrame& f : {kFrames[0], kFrames[1], kFrames[6]}) {
        const AxisTransform want = handle_transform(f);
        auto xv = [&](double a) { return f.x_log ? f.xs * std::pow(f.xe / f.xs, a) : f.xs + a * (f.xe - f.xs); };
        auto yv = [&](double b) { return f.y_log ? f.ys * std::pow(f.ye / f.ys, b) : f.ys + b * (f.ye - f.ys); };
        // Three places: the corner gives an x and a y value; the last y point stands inside the plot.
        const ValuedPoint corner = on_chart(want, f.xs, f.ys, f.xs);
        const std::array<ValuedPoint, 2> xp{corner, on_chart(want, xv(0.7), f.ys, xv(0.7))};
        // The y points are the corner again, now with value ys, and a place at 60% along x and 80%
        // up y, inside the plot and off the y axis; with square set the frame must still match the
        // reference.
        const std::array<ValuedPoint, 2> yp{ValuedPoint{corner.x, corner.y, f.ys}, on_chart(want, xv(0.6), yv(0.8), yv(0.8))};
        std::string fault;
        const std::optional<AxisPointsFrame> got = frame_from_axis_points(xp, yp, f.x_log, f.y_log, true, &fault);
        ASSERT_TRUE(got) << f.name << ": " << fault;
        expect_same_readings(want, points_transform(*got, f.x_log, f.y_log), f);
    }
}

TEST(AxisPointsTest, PointsThatCannotCalibrateSayWhy) {
    // a to b is a horizontal x axis with values 0 and 10; c and d lie on the vertical through a
    // with values 50 and 20.
    const ValuedPoint a{1000, 7000, 0}, b{8000, 7000, 10}, c{1000, 1000, 50}, d{1000, 4000, 20};
    struct Case {
        const char* name;
        std::array<ValuedPoint, 2> xp, yp;
        bool x_log, y_log, square;
        const char* says;
    };
    using P = std::array<ValuedPoint, 2>;
    // Each case breaks one requirement: two x points at one place, equal x values, a zero or
    // negative value on a log axis, y points on a horizontal line parallel to the x axis, and y
    // points on the x axis in square mode; the fault must contain the quoted words.
    const Case cases[] = {
        {"x points at one place", P{a, ValuedPoint{1000, 7000, 10}}, P{c, d}, false, false, false, "one place"},
        {"equal x values", P{a, ValuedPoint{8000, 7000, 0}}, P{c, d}, false, false, false, "different values"},
        {"zero on a log axis", P{a, b}, P{c, d}, true, false, false, "above 0"},
        {"negative on a log y axis", P{a, b}, P{c, ValuedPoint{1000, 4000, -1}}, false, true, false, "above 0"},
        {"parallel axes", P{a, b}, P{ValuedPoint{1000, 1000, 50}, ValuedPoint{8000, 1000, 20}}, false, false,
         false, "parallel"},
        {"y points on the x axis of a square frame", P{a, b},
         P{ValuedPoint{3000, 7000, 50}, ValuedPoint{5000, 7000, 20}}, false, false, true, "on the x axis"},
    };
    for (const Case& k : cases) {
        std::string fault;
        EXPECT_FALSE(frame_from_axis_points(k.xp, k.yp, k.x_log, k.y_log, k.square, &fault)) << k.name;
        EXPECT_NE(fault.find(k.says), std::string::npos) << k.name << ": " << fault;
    }
}

}  // namespace
}  // namespace kurvex
