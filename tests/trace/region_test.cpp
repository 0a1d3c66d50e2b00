// The Region tool: a rectangle dragged or a polygon clicked over the chart, one undo step to set
// and one to clear; Trace and Markers then keep inside it, so that a legend inside the plot area
// never becomes points.
#include "workspace/region_tool.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "app/calibrated_chart.h"
#include "app/panel_commands.h"
#include "app/tool_choice.h"
#include "support/points.h"
#include "trace/chart_canvas.h"
#include "workspace/calibration.h"
#include "workspace/pointer_tools.h"

namespace kurvex::testing {
namespace {

// The chart is 640 x 480 pixels; the axes run from (40, 440) to (600, 440) and up to (40, 40).
class RegionTest : public CalibratedChartTest {
protected:
    Canvas canvas{640, 480};

    double kx() const { return app.image_window.picture.width / 640.0; }
    double ky() const { return app.image_window.picture.height / 480.0; }

    // As the user does it: the axes moved and their values typed, in one step.
    void calibrate() {
        app.history.before_event(app);
        app.image_window.x_axis = {float(40 * kx()), float(440 * ky()), float(600 * kx()), float(440 * ky())};
        app.image_window.y_axis = {float(40 * kx()), float(440 * ky()), float(40 * kx()), float(40 * ky())};
        const char* values[] = {"0", "10", "0", "100"};
        for (int i = 0; i < 4; ++i) app.panel.axis_values[i].text = values[i];
        compute_transform(app);
        app.history.after_event(app, Gesture::Single);
    }
    void serve_picture() {
        platform.own_pixels = {640, 480, {}};
        for (std::uint32_t p : canvas.pixels()) platform.own_pixels.pixels.push_back(0xff000000u | p);
    }

    // One pointer event on the picture at a place in picture pixels, as the window makes it.
    void press(double px, double py) {
        app.history.before_event(app);
        picture_press(app, 1, 0, float(px * kx()), float(py * ky()));
        app.history.after_event(app, Gesture::Press);
    }
    void drag(double px, double py) {
        app.history.before_event(app);
        drag_step(app, 1, 0, float(px * kx()), float(py * ky()));
        app.history.after_event(app, Gesture::DragMove);
    }
    void release(double px, double py) {
        app.history.before_event(app);
        picture_release(app, 1, 0, float(px * kx()), float(py * ky()));
        app.history.after_event(app, Gesture::Release);
    }
    void click(double px, double py) {
        press(px, py);
        release(px, py);
    }
    void double_click() {
        app.history.before_event(app);
        picture_double_click(app);
        app.history.after_event(app, Gesture::Single);
    }
    std::vector<PixelPoint> region_pixels() const {
        std::vector<PixelPoint> out;
        for (const ImagePoint& p : app.state.region) out.push_back({p.x / kx(), p.y / ky()});
        return out;
    }
    PixelPoint pixel_of(int k) const { return {point(app, k).x / kx(), point(app, k).y / ky()}; }
};

TEST_F(RegionTest, IsDrawnByADragOrByClickedCornersAsOneUndoStep) {
    calibrate();
    const std::vector<PixelPoint> square{{100, 100}, {300, 100}, {300, 300}, {100, 300}};
    struct Case {
        const char* name;
        std::function<void()> draw;
        std::vector<PixelPoint> corners;
    };
    const Case cases[] = {
        {"a drag spans a rectangle",
         [&] {
             press(100, 100);
             drag(200, 180);
             drag(300, 300);
             release(300, 300);
         },
         square},
        {"clicks closed on the first corner",
         [&] {
             for (const PixelPoint& p : square) click(p.x, p.y);
             click(101, 101);
         },
         square},
        {"clicks closed by a double click, not convex",
         [&] {
             for (const PixelPoint& p : {PixelPoint{100, 100}, PixelPoint{300, 100}, PixelPoint{200, 150}}) click(p.x, p.y);
             click(300, 300);  // the first press of the double click puts the last corner
             double_click();
             release(300, 300);
         },
         {{100, 100}, {300, 100}, {200, 150}, {300, 300}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clear_region(app);
        choose_tool(app, Region);
        const std::string before = app.history.undo_text();
        const float width = app.image_window.picture.width;
        c.draw();
        ASSERT_EQ(app.state.region.size(), c.corners.size());
        for (std::size_t i = 0; i < c.corners.size(); ++i) {
            EXPECT_NEAR(region_pixels()[i].x, c.corners[i].x, 0.01) << i;
            EXPECT_NEAR(region_pixels()[i].y, c.corners[i].y, 0.01) << i;
        }
        EXPECT_TRUE(app.image_window.region_draft.corners.empty());
        // The double click closed the shape: the picture keeps its size.
        EXPECT_EQ(app.image_window.picture.width, width);
        EXPECT_NE(app.panel.hint_box.text.find("Region set"), std::string::npos);
        EXPECT_EQ(app.history.undo_text(), "Undo Region");
        app.history.undo(app);
        EXPECT_TRUE(app.state.region.empty());
        EXPECT_EQ(app.history.undo_text(), before);
        app.history.redo(app);
        EXPECT_EQ(app.state.region.size(), c.corners.size());
    }
    clear_region(app);
    EXPECT_TRUE(app.state.region.empty());
}

TEST_F(RegionTest, ClearingIsOneUndoStepAndDoubleClickElsewhereStillFits) {
    calibrate();
    choose_tool(app, Region);
    press(100, 100);
    release(300, 300);
    ASSERT_EQ(app.state.region.size(), 4u);
    app.history.before_event(app);
    clear_region(app);
    app.history.after_event(app, Gesture::Single);
    EXPECT_TRUE(app.state.region.empty());
    EXPECT_EQ(app.history.undo_text(), "Undo Clear region");
    app.history.undo(app);
    EXPECT_EQ(app.state.region.size(), 4u);

    // Two corners and a double click: no region yet, the hint says what is missing.
    click(400, 100);
    click(500, 100);
    double_click();
    EXPECT_EQ(app.state.region.size(), 4u);
    EXPECT_NE(app.panel.hint_box.text.find("three corners"), std::string::npos);
    // Another tool drops the corners under way; its double click fits the picture as always.
    choose_tool(app, AddPoint);
    EXPECT_TRUE(app.image_window.region_draft.corners.empty());
    const float fitted = app.image_window.picture.width;
    app.image_window.picture.width *= 2;
    double_click();
    EXPECT_FLOAT_EQ(app.image_window.picture.width, fitted);
}

// A curve that ends where a legend's sample line of its colour goes on inside the plot area: the
// plot area alone lets the trace run on along the legend; a region without the legend keeps
// every point on the curve.
TEST_F(RegionTest, KeepsTheTraceOffALegendInsideThePlot) {
    calibrate();
    const DrawnCurve curve = sample_curve([](double x) { return 100 + 0.0015 * (480 - x) * (480 - x); }, 40, 480);
    canvas.stroke(curve, 2, kBlue);
    canvas.stroke(polyline({{486, 100}, {570, 100}}), 2, kBlue);  // the legend's sample
    serve_picture();
    const auto trace = [&] {
        clear_points(app);
        choose_tool(app, Trace);
        press(300, 100 + 0.0015 * 180 * 180);
        return int(point_count(app));
    };
    ASSERT_GT(trace(), 10);
    double farthest = 0;
    for (int k = 1; k <= int(point_count(app)); ++k) farthest = std::max(farthest, pixel_of(k).x);
    ASSERT_GT(farthest, 500) << "the fixture shows the fault";

    choose_tool(app, Region);
    press(45, 45);
    release(482, 435);
    const int n = trace();
    ASSERT_GT(n, 50);
    double lo = 1e9, hi = 0;
    for (int k = 1; k <= n; ++k) {
        EXPECT_LE(curve.distance(pixel_of(k)), 1.5) << k;
        lo = std::min(lo, pixel_of(k).x), hi = std::max(hi, pixel_of(k).x);
    }
    EXPECT_LT(lo, 60);
    EXPECT_GT(hi, 470);
    EXPECT_LE(hi, 482);

    // A press outside the region adds nothing and says why.
    clear_points(app);
    choose_tool(app, Trace);
    press(530, 100);
    EXPECT_EQ(point_count(app), 0u);
    EXPECT_NE(app.panel.hint_box.text.find("outside the region"), std::string::npos);
}

// Markers of a scatter plot and a legend entry inside the plot's top right corner: a region that
// is not convex (the plot without that corner) finds every marker and not the legend's.
TEST_F(RegionTest, KeepsMarkersInsideARegionThatIsNotConvex) {
    calibrate();
    std::vector<PixelPoint> markers;
    for (int i = 0; i < 10; ++i) markers.push_back({70.4 + 50 * i, 400.6 - 30 * i});
    for (const PixelPoint& m : markers) canvas.disc(m, 5, kRed);
    canvas.disc({560.3, 70.2}, 5, kRed);  // the legend's marker
    serve_picture();
    const auto find = [&] {
        clear_points(app);
        choose_tool(app, Markers);
        press(markers[2].x, markers[2].y);
        return int(point_count(app));
    };
    ASSERT_EQ(find(), 11) << "the fixture shows the fault";

    choose_tool(app, Region);
    for (const PixelPoint& p : {PixelPoint{45, 435}, PixelPoint{595, 435}, PixelPoint{595, 120},
                                PixelPoint{520, 120}, PixelPoint{520, 45}, PixelPoint{45, 45}})
        click(p.x, p.y);
    click(46, 434);
    ASSERT_EQ(app.state.region.size(), 6u);
    ASSERT_EQ(find(), 10);
    for (int k = 1; k <= 10; ++k) {
        const PixelPoint c = pixel_of(k);
        double nearest = 1e9;
        for (const PixelPoint& m : markers) nearest = std::min(nearest, std::hypot(c.x - m.x, c.y - m.y));
        EXPECT_LT(nearest, 0.3) << k;
    }
}

TEST(RegionGeometry, InsideAPolygonThatIsNotConvex) {
    // An L: the square (0..10)^2 without its top right quarter.
    const std::vector<PixelPoint> l{{0, 0}, {5, 0}, {5, 5}, {10, 5}, {10, 10}, {0, 10}};
    struct Case {
        double x, y;
        bool in;
    } cases[] = {{2, 2, true}, {8, 8, true}, {2, 8, true}, {8, 2, false}, {11, 5, false}, {5.5, 4.9, false}};
    for (const Case& c : cases) EXPECT_EQ(inside_polygon(l, c.x, c.y), c.in) << c.x << "," << c.y;
    const std::vector<PixelPoint> hull = convex_hull(l);
    EXPECT_EQ(hull.size(), 5u);  // the L's inner corner is not on it
    EXPECT_TRUE(inside_polygon(hull, 7, 3.5));
    EXPECT_FALSE(inside_polygon(l, 7, 3.5));
}

}  // namespace
}  // namespace kurvex::testing
