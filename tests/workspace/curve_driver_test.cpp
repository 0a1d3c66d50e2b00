/*
 * Checks how generate_curve fills state.curve_x / curve_y from the control points for each curve
 * kind, and how redraw_curve turns the samples and the control points into drawing segments. The
 * sample bound curve_last depends only on the number of points. redraw_curve draws polyline
 * segments first, then the curve segments, then a closing line from the last whole sample to the
 * last control point. Each test loads points through put and then calls generate_curve before
 * redraw_curve.
 */
#include "workspace/curve_driver.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <span>
#include <vector>

#include "curves/curve_test_points.h"
#include "curves/b_spline.h"
#include "curves/tension_spline.h"
#include "support/fake_platform.h"

namespace kurvex {
namespace {

using testing::ControlPoints;

class CurveDriver : public ::testing::Test {
protected:
    testing::FakePlatform platform;
    App app{platform, platform};

    // Copies the points into the state arrays and sets last_control from p.last(), which the
    // generator reads as the extent of the list.
    void put(const ControlPoints& p) {
        for (std::size_t i = 0; i < p.x.size(); ++i) {
            app.state.control_x[i] = p.x[i];
            app.state.control_y[i] = p.y[i];
        }
        app.state.last_control = p.last();
    }
    std::vector<Segment>& drawing() { return app.image_window.picture.drawing; }
};

TEST_F(CurveDriver, SampleCountFollowsTheNumberOfControlPoints) {
    struct Case {
        int points;
        double curve_last;
        int end_slot;  // where cubic and tension put the last control point
    };
    // curve_last is 50 for 3–5 points, 200/3 for 6–8, 100 for 9–13 and 199 from 14 on. The end
    // slot is the bound rounded up (67 for 200/3), where cubic and tension write the last control
    // point.
    const Case cases[] = {{3, 50, 50},   {5, 50, 50},    {6, 200.0 / 3, 67}, {8, 200.0 / 3, 67},
                          {9, 100, 100}, {13, 100, 100}, {14, 199, 199},     {41, 199, 199}};
    for (const Case& c : cases) {
        for (int kind : {CubicSpline, TensionSpline, BSpline}) {
            put(testing::zigzag(c.points));
            app.state.curve_kind = kind;
            // The −1 fill marks slots the generator never writes, so written and untouched slots
            // can be told apart.
            app.state.curve_x.fill(-1);
            app.state.curve_y.fill(-1);
            generate_curve(app);
            const auto label = ::testing::Message() << c.points << " points, kind " << kind;

            EXPECT_EQ(app.state.curve_last, c.curve_last) << label;  // exactly 200/3, not 66.67 or 67
            EXPECT_NEAR(app.state.curve_x[0], app.state.control_x[0], 1e-9) << label;
            EXPECT_NEAR(app.state.curve_y[0], app.state.control_y[0], 1e-9) << label;
            const float last_x = app.state.control_x[c.points - 1],
                        last_y = app.state.control_y[c.points - 1];
            // B-spline is checked at the end slot only when the bound is whole. With a bound of
            // 200/3 it leaves slot 67 at −1.
            if (kind != BSpline || c.end_slot == c.curve_last) {
                EXPECT_EQ(app.state.curve_x[c.end_slot], last_x) << label;
                EXPECT_EQ(app.state.curve_y[c.end_slot], last_y) << label;
            }
            const int samples = static_cast<int>(std::floor(c.curve_last));
            for (int i = 0; i <= samples; ++i) ASSERT_NE(app.state.curve_x[i], -1) << label << " i=" << i;
            // Nothing beyond the samples and the end slot is touched.
            EXPECT_EQ(app.state.curve_x[c.end_slot + 1], -1) << label;
            if (kind == BSpline && c.end_slot == 67) {
                EXPECT_EQ(app.state.curve_x[67], -1) << label;
            }
        }
    }
}

// With fewer than two points, the generator leaves the bound and the samples as they were, but the
// redraw still empties the drawing.
TEST_F(CurveDriver, FewerThanTwoPointsChangeNothingAndDrawNothing) {
    for (int points : {0, 1}) {
        put(testing::zigzag(points));
        app.state.curve_last = 42.5;
        app.state.curve_x.fill(7);
        drawing().assign(3, Segment{1, 2, 3, 4, 5});
        generate_curve(app);
        redraw_curve(app);
        EXPECT_EQ(app.state.curve_last, 42.5);
        EXPECT_EQ(app.state.curve_x[0], 7);
        EXPECT_TRUE(drawing().empty()) << points;
    }
}

// Dropping to two points gives a bound of 1. The drawing is then one polyline segment, one curve
// segment between the two points, and a closing line of zero length at the second point.
TEST_F(CurveDriver, GoingFromThreePointsToTwoLeavesJustTheSegment) {
    const ControlPoints p = testing::zigzag(3);
    put(p);
    generate_curve(app);
    redraw_curve(app);
    ASSERT_GT(drawing().size(), 50u);

    app.state.last_control = 1;  // the third point deleted
    generate_curve(app);
    redraw_curve(app);
    EXPECT_EQ(app.state.curve_last, 1);
    const Color poly = app.state.draw_colors[kPrefPolyline], curve = app.state.draw_colors[kPrefCurve];
    const double x0 = p.x[0], y0 = p.y[0], x1 = p.x[1], y1 = p.y[1];
    EXPECT_EQ(drawing(), (std::vector<Segment>{{x0, y0, x1, y1, poly},
                                               {x0, y0, x1, y1, curve},
                                               {x1, y1, x1, y1, curve}}));  // closing line of zero length
}

// A switch value of 0 is off, and 1 or 2 is on. With six points there are 5 polyline segments and
// 67 curve lines: 66 between samples 0..66 plus the closing line. Exact counts show that the two
// leftover segments are replaced.
TEST_F(CurveDriver, RedrawFollowsTheTwoSwitches) {
    put(testing::zigzag(6));  // curve_last = 200/3: samples 0..66, then the closing line
    app.state.draw_colors[kPrefPolyline] = 0x111111;
    app.state.draw_colors[kPrefCurve] = 0x222222;
    generate_curve(app);
    struct Case {
        int polyline, curve;
        std::size_t polyline_lines, curve_lines;
    };
    // Value 2 (dimmed) counts as on.
    for (const Case c :
         {Case{1, 1, 5, 67}, Case{0, 1, 0, 67}, Case{1, 0, 5, 0}, Case{0, 0, 0, 0}, Case{2, 2, 5, 67}}) {
        app.prefs_window.switches[kPrefPolyline].value = c.polyline;
        app.prefs_window.switches[kPrefCurve].value = c.curve;
        drawing().assign(2, Segment{});  // left over from an earlier drawing
        redraw_curve(app);
        ASSERT_EQ(drawing().size(), c.polyline_lines + c.curve_lines) << c.polyline << c.curve;
        for (std::size_t i = 0; i < drawing().size(); ++i)
            EXPECT_EQ(drawing()[i].color, i < c.polyline_lines ? 0x111111u : 0x222222u);
        if (c.polyline_lines) {
            EXPECT_EQ(drawing()[4], (Segment{app.state.control_x[4], app.state.control_y[4],
                                             app.state.control_x[5], app.state.control_y[5], 0x111111}));
        }
        if (c.curve_lines) {
            const Segment& first = drawing()[c.polyline_lines];
            EXPECT_EQ(first, (Segment{app.state.curve_x[0], app.state.curve_y[0], app.state.curve_x[1],
                                      app.state.curve_y[1], 0x222222}));
            // The curve runs to sample 66 and is closed by a line from there to the last control point.
            EXPECT_EQ(drawing().back(), (Segment{app.state.curve_x[66], app.state.curve_y[66],
                                                 app.state.control_x[5], app.state.control_y[5], 0x222222}));
            EXPECT_EQ(drawing()[drawing().size() - 2].x2, app.state.curve_x[66]);
        }
    }
}

// A bound of 199 puts sample 199 on the last control point, so the 13 polyline segments and the
// 199 sample lines are followed by a closing line of zero length.
TEST_F(CurveDriver, ClosingLineHasZeroLengthForAWholeSampleBound) {
    put(testing::zigzag(14));
    generate_curve(app);
    redraw_curve(app);
    ASSERT_EQ(drawing().size(), 13u + 199u + 1u);
    const Segment& close = drawing().back();
    EXPECT_EQ(close.x1, close.x2);
    EXPECT_EQ(close.y1, close.y2);
    EXPECT_EQ(close.x2, app.state.control_x[13]);
}

// The tension is clamped into 0.1..100 only for sampling. Each stored value is left unchanged and
// checked against a direct sample with the clamped one.
TEST_F(CurveDriver, TensionIsClampedIntoACopy) {
    const ControlPoints p = testing::zigzag(5);
    put(p);
    app.state.curve_kind = TensionSpline;
    for (const auto& [stored, used] : {std::pair{1000.0, 100.0}, std::pair{0.0, 0.1}, std::pair{-3.0, 0.1}}) {
        app.state.tension = stored;
        generate_curve(app);
        std::array<double, 201> x{}, y{};
        sample_tension_spline(p.x, p.y, 50, used, x, y);
        EXPECT_EQ(app.state.curve_x, x) << stored;
        EXPECT_EQ(app.state.curve_y, y) << stored;
        EXPECT_EQ(app.state.tension, stored);
    }
}

TEST_F(CurveDriver, BSplineOrderComesFromTheOrderListSelection) {
    put(testing::zigzag(6));  // last_control 5; the list reads 5 4 3 2 1 0
    app.state.curve_kind = BSpline;
    app.image_window.graph_readout.text = "X-Y ";
    struct Case {
        int list_index, order;
        const char* readout;  // the readout shows the order only when it had to be changed
    };
    // The order is 5 minus the list index, kept within 1..6. The readout is replaced by the order
    // only when clamping changed it: index 5 gives 0, raised to 1; index −3 gives 8, lowered to 6;
    // index −1 gives 6 and leaves "X-Y " as it was.
    for (const Case c : {Case{-1, 6, "X-Y "}, Case{0, 5, "X-Y "}, Case{3, 2, "X-Y "}, Case{5, 1, "1"},
                         Case{9, 1, "1"}, Case{-3, 6, "6"}}) {
        app.image_window.graph_readout.text = "X-Y ";
        app.panel.bspline_orders.list_index = c.list_index;
        generate_curve(app);
        EXPECT_EQ(app.state.bspline_order, c.order) << c.list_index;
        EXPECT_EQ(app.image_window.graph_readout.text, c.readout) << c.list_index;

        std::array<double, 201> x{}, y{};
        int k = c.order;
        sample_b_spline(std::span(app.state.control_x).first(6), std::span(app.state.control_y).first(6),
                        200.0 / 3, k, x, y);
        // Only samples 0..66 are compared, the whole part of the 200/3 bound.
        for (int i = 0; i <= 66; ++i) ASSERT_EQ(app.state.curve_x[i], x[i]) << c.list_index << " i=" << i;
    }
}

}  // namespace
}  // namespace kurvex
