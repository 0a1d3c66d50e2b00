/*
 * Tests drag_axes and drag_ruler, which move handles of the two axis lines and of the ruler, all
 * in twips. The axis lines share their first point as the origin; drag_axes moves one handle
 * within reach of the pointer, preferring the origin, then the x-axis end, then the y-axis end,
 * and with the orthogonal switch on keeps the y axis square on the x axis. drag_ruler prefers an
 * end to the midpoint and the first end to the second, and rewrites the distance box in graph
 * units once compute_transform has set the scale. Each case resets the frame with set_frame and
 * checks all six coordinates with expect_frame.
 */
#include "state/axis_drag.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "state/transform.h"
#include "support/fake_platform.h"
#include "workspace/calibration.h"

namespace kurvex {
namespace {

// Both axis lines in one value; the y axis's first point is the origin as well.
struct Frame {
    float ox, oy, xx, xy, yx, yy;  // origin, x-axis end, y-axis end
};

// Origin (1000, 5000), x-axis end (5000, 5000), y-axis end (1000, 1000), unless a case says otherwise.
constexpr Frame kFrame{1000, 5000, 5000, 5000, 1000, 1000};

class AxisDragTest : public ::testing::Test {
protected:
    testing::FakePlatform platform;
    // The App is built over one FakePlatform passed for both of its platform arguments.
    App app{platform, platform};

    void SetUp() override {
        // Every test starts from kFrame and a level ruler 4000 twips long from (2000, 3000).
        set_frame(kFrame);
        app.image_window.ruler = {2000, 3000, 6000, 3000};
    }
    // Both lines take their first point from the frame's origin, so they start sharing it.
    void set_frame(const Frame& f) {
        app.image_window.x_axis = {f.ox, f.oy, f.xx, f.xy};
        app.image_window.y_axis = {f.ox, f.oy, f.yx, f.yy};
    }
    // Coordinates match within 0.01 twips; the y end is read from the y line's second point.
    void expect_frame(const Frame& f, const std::string& name) {
        const Line& lx = app.image_window.x_axis;
        const Line& ly = app.image_window.y_axis;
        const float got[] = {lx.X1, lx.Y1, lx.X2, lx.Y2, ly.X2, ly.Y2};
        const float want[] = {f.ox, f.oy, f.xx, f.xy, f.yx, f.yy};
        for (int i = 0; i < 6; ++i) EXPECT_NEAR(got[i], want[i], 1e-2) << name << " [" << i << "]";
        EXPECT_EQ(lx.X1, ly.X1) << name;  // the two lines always share the origin
        EXPECT_EQ(lx.Y1, ly.Y1) << name;
    }
};

TEST_F(AxisDragTest, OneHandleMovesAndTheOriginWinsThenTheXAxisEnd) {
    app.panel.orthogonal.value = 0;
    struct Case {
        const char* name;
        Frame frame;
        float x, y;
        Frame expected;
    };
    // In "origin over both ends" the pointer (1100, 4900) is within reach of all three handles and
    // only the origin moves; in "x end over y end" it is 50 twips from each end on both axes and
    // the x end moves. Each miss puts the pointer 240 twips from a handle, which is out of reach.
    const Case cases[] = {
        {"origin over both ends",
         {1000, 5000, 1200, 5000, 1000, 4800},
         1100,
         4900,
         {1100, 4900, 1200, 5000, 1000, 4800}},
        {"x end over y end",
         {1000, 5000, 3000, 3000, 3100, 2900},
         3050,
         2950,
         {1000, 5000, 3050, 2950, 3100, 2900}},
        {"y end", kFrame, 1100, 1100, {1000, 5000, 5000, 5000, 1100, 1100}},
        {"240 beside the origin", kFrame, 1240, 5000, kFrame},
        {"240 above the x end", kFrame, 5000, 4760, kFrame},
        {"240 below the y end", kFrame, 760, 1240, kFrame},
        {"nothing near", kFrame, 3000, 3000, kFrame},
    };
    for (const Case& c : cases) {
        set_frame(c.frame);
        // Set to 2 before each case so that a reset to 1 shows.
        app.state.next_handle = 2;
        drag_axes(app, 1, 0, c.x, c.y);
        expect_frame(c.expected, c.name);
        EXPECT_EQ(app.state.next_handle, 1) << c.name;  // hit or not
    }
}

TEST_F(AxisDragTest, AnXAxisEndDraggedCloseToTheOriginHandsTheDragToTheOrigin) {
    app.panel.orthogonal.value = 0;
    set_frame({1000, 5000, 1500, 5000, 1000, 1000});
    // The x end at 1300 moves first; the next pointer, 1150, is 150 twips from both the origin and
    // the x end, and the origin takes it.
    drag_axes(app, 1, 0, 1300, 5000);
    expect_frame({1000, 5000, 1300, 5000, 1000, 1000}, "x end");
    drag_axes(app, 1, 0, 1150, 5000);
    expect_frame({1150, 5000, 1300, 5000, 1000, 1000}, "origin");
}

TEST_F(AxisDragTest, ShiftAloneKeepsTheXAxisLevel) {
    app.panel.orthogonal.value = 0;
    const struct {
        int shift;
        float end_y;
    } cases[] = {{0, 4900}, {1, 5000}, {2, 4900}, {3, 4900}};
    for (const auto& c : cases) {
        set_frame(kFrame);
        drag_axes(app, 1, c.shift, 5050, 4900);
        EXPECT_EQ(app.image_window.x_axis.X2, 5050) << c.shift;
        EXPECT_EQ(app.image_window.x_axis.Y2, c.end_y) << c.shift;
    }
}

TEST_F(AxisDragTest, OrthogonalSwitchDecidesHowEachHandleMoves) {
    struct Case {
        const char* name;
        int orthogonal, button;
        float x, y;
        Frame expected;
    };
    // With the switch on the y end stays straight above the origin at the pointer's distance:
    // hypot(200, 3900) is about 3905.1, so its y is about 1094.9.
    const float r = std::hypot(200.0f, 3900.0f);  // pointer (1200, 1100) from the origin
    // With the switch off buttons 1 and 2 move a handle alike; with it on, a left drag of the
    // origin adds the pointer's offset (100, -100) to all three points.
    const Case cases[] = {
        {"origin, off, left", 0, 1, 1100, 4900, {1100, 4900, 5000, 5000, 1000, 1000}},
        {"origin, off, right", 0, 2, 1100, 4900, {1100, 4900, 5000, 5000, 1000, 1000}},
        {"origin, on, left: the frame moves whole", 1, 1, 1100, 4900, {1100, 4900, 5100, 4900, 1100, 900}},
        {"x end, off, left", 0, 1, 5000, 4800, {1000, 5000, 5000, 4800, 1000, 1000}},
        {"x end, off, right", 0, 2, 5000, 4800, {1000, 5000, 5000, 4800, 1000, 1000}},
        {"y end, off, left", 0, 1, 1200, 1100, {1000, 5000, 5000, 5000, 1200, 1100}},
        {"y end, off, right", 0, 2, 1200, 1100, {1000, 5000, 5000, 5000, 1200, 1100}},
        {"y end, on, left: only the length follows",
         1,
         1,
         1200,
         1100,
         {1000, 5000, 5000, 5000, 1000, 5000 - r}},
        {"y end, on, right", 1, 2, 1200, 1100, {1000, 5000, 5000, 5000, 1000, 5000 - r}},
    };
    for (const Case& c : cases) {
        set_frame(kFrame);
        app.panel.orthogonal.value = c.orthogonal;
        drag_axes(app, c.button, 0, c.x, c.y);
        expect_frame(c.expected, c.name);
    }
}

// Where the y axis is rebuilt, it stands square on the x axis, keeps its 4000 twips and its side.
TEST_F(AxisDragTest, OrthogonalRebuildsTheYAxisSquareWithItsLengthAndSide) {
    struct Case {
        const char* name;
        int button;
        float x, y;
        float ox, oy, xx, xy;  // expected x axis
    };
    // A right drag of the origin moves it and leaves the x-axis end in place; the y axis is then
    // rebuilt on the new x axis.
    const Case cases[] = {
        {"origin, right: the x axis turns about its end", 2, 1100, 4900, 1100, 4900, 5000, 5000},
        {"x end, left", 1, 5000, 4800, 1000, 5000, 5000, 4800},
        {"x end, right", 2, 5000, 4800, 1000, 5000, 5000, 4800},
    };
    for (const Case& c : cases) {
        set_frame(kFrame);
        app.panel.orthogonal.value = 1;
        drag_axes(app, c.button, 0, c.x, c.y);
        const Line& lx = app.image_window.x_axis;
        const Line& ly = app.image_window.y_axis;
        EXPECT_EQ(lx.X1, c.ox) << c.name;
        EXPECT_EQ(lx.Y1, c.oy) << c.name;
        EXPECT_EQ(lx.X2, c.xx) << c.name;
        EXPECT_EQ(lx.Y2, c.xy) << c.name;
        // The dot product over the x length is the y axis's part along x and must be 0; the cross
        // product for kFrame is 4000 * -4000 - 0 * 0, negative.
        const double ex = lx.X2 - lx.X1, ey = lx.Y2 - lx.Y1;
        const double vx = ly.X2 - ly.X1, vy = ly.Y2 - ly.Y1;
        EXPECT_NEAR((ex * vx + ey * vy) / std::hypot(ex, ey), 0, 1e-2) << c.name;
        EXPECT_NEAR(std::hypot(vx, vy), 4000, 1e-2) << c.name;
        EXPECT_LT(ex * vy - ey * vx, 0) << c.name;  // still above the x axis on the screen
    }
}

TEST_F(AxisDragTest, RulerDragsAnEndBeforeTheMidpointAndTheFirstEndBeforeTheSecond) {
    struct Case {
        const char* name;
        Line ruler;
        float x, y;
        Line expected;
    };
    // The midpoint (4000, 3000) with the pointer at (4100, 2900) shifts both ends by (100, -100).
    // In "both ends near" the pointer is 150 from the first end and 50 from the second, yet the
    // first end moves; in "end over midpoint" 2300 is 100 from both the midpoint 2200 and the
    // second end, and the end wins.
    const Case cases[] = {
        {"first end", {2000, 3000, 6000, 3000}, 2100, 3100, {2100, 3100, 6000, 3000}},
        {"second end", {2000, 3000, 6000, 3000}, 5900, 2900, {2000, 3000, 5900, 2900}},
        {"midpoint carries both ends", {2000, 3000, 6000, 3000}, 4100, 2900, {2100, 2900, 6100, 2900}},
        {"both ends near", {2000, 3000, 2200, 3000}, 2150, 3000, {2150, 3000, 2200, 3000}},
        {"end over midpoint", {2000, 3000, 2400, 3000}, 2300, 3000, {2000, 3000, 2300, 3000}},
        {"240 from the midpoint", {2000, 3000, 6000, 3000}, 4240, 3000, {2000, 3000, 6000, 3000}},
    };
    for (const Case& c : cases) {
        app.image_window.ruler = c.ruler;
        drag_ruler(app, 1, 0, c.x, c.y);
        EXPECT_EQ(app.image_window.ruler, c.expected) << c.name;
    }
}

// x values 0 to 10 and y values 0 to 1000 over two axes of 4000 twips each.
TEST_F(AxisDragTest, DistanceIsInGraphUnitsAndRefreshedByEveryRulerStep) {
    app.panel.axis_values[0].text = "0";
    app.panel.axis_values[1].text = "10";
    app.panel.axis_values[2].text = "0";
    app.panel.axis_values[3].text = "1000";
    // Sets the scale from the four axis values: 10 x units over 4000 twips is 400 twips a unit,
    // 1000 y units over 4000 is 4 twips a unit.
    compute_transform(app);
    // In the last case dx 300 is 0.75 of x and dy -400 is 100 of y, so the hypot is 100.0028;
    // whole results keep one decimal.
    const struct {
        Line ruler;
        const char* shown;
    } cases[] = {
        {{2000, 3000, 4000, 3000}, "5.0"},
        {{2000, 3000, 2000, 1000}, "500.0"},
        {{3000, 3000, 3000, 3000}, "0.0"},
        {{2000, 3000, 2300, 2600}, "100.0028"},
    };
    for (const auto& c : cases) {
        app.image_window.ruler = c.ruler;
        // A text no case expects, so an unchanged box would fail.
        app.panel.distance_box.text = "stale";
        drag_ruler(app, 1, 0, 7900, 100);  // far from the ruler: nothing moves, the box refreshes
        EXPECT_EQ(app.image_window.ruler, c.ruler);
        EXPECT_EQ(app.panel.distance_box.text, c.shown);
    }
}

}  // namespace
}  // namespace kurvex
