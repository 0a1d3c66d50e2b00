/*
 * Checks compute_transform through the App: the fixture sets two axis lines from one origin and
 * the four value texts, and the tests read image points through image_to_graph. They cover frames
 * of every shape, unchanged readings when the whole picture is rotated, and degenerate frames and
 * bad values that keep the previous calibration. They also check when typed values get committed
 * and how the orthogonal box squares the y axis.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "state/transform.h"
#include "support/fake_platform.h"
#include "app/tool_choice.h"
#include "workspace/calibration.h"
#include "app/axis_values.h"

namespace kurvex {
namespace {

struct Frame {
    float ox, oy, xx, xy, yx, yy;  // origin, x-axis end, y-axis end
};

class TransformTest : public ::testing::Test {
protected:
    testing::FakePlatform platform;
    App app{platform, platform};

    // Both lines share the origin as their first end.
    void set_axes(const Frame& f) {
        app.image_window.x_axis = {f.ox, f.oy, f.xx, f.xy};
        app.image_window.y_axis = {f.ox, f.oy, f.yx, f.yy};
    }
    void set_values(const char* xs, const char* xe, const char* ys, const char* ye) {
        app.panel.axis_values[0].text = xs;
        app.panel.axis_values[1].text = xe;
        app.panel.axis_values[2].text = ys;
        app.panel.axis_values[3].text = ye;
    }
    // Reads through the app, so the result follows the last committed transform, not the texts as
    // typed.
    GraphPoint at(double x, double y) { return image_to_graph(app, x, y); }
};

struct MappingCase {
    const char* name;
    Frame frame;
    const char* values[4];
    double x, y;     // image position
    double X, Y;     // expected graph position
};

TEST_F(TransformTest, MapsFramesOfEveryShape) {
    // In the horizontal frame x runs 1000 to 3000 for 0..10 and y runs 3000 up to 1000 for 0..5,
    // so (2000, 2000) is (5, 2.5); in the sheared frame (750, 500) is the origin (0, 1000) plus
    // half of (500, -1000) plus half of (1000, 0), giving (0.5, 0.5).
    const MappingCase cases[] = {
        {"horizontal", {1000, 3000, 3000, 3000, 1000, 1000}, {"0", "10", "0", "5"}, 2000, 2000, 5, 2.5},
        {"horizontal origin", {1000, 3000, 3000, 3000, 1000, 1000}, {"0", "10", "0", "5"}, 1000, 3000, 0, 0},
        {"sheared y end", {0, 1000, 1000, 1000, 500, 0}, {"0", "1", "0", "1"}, 500, 0, 0, 1},
        {"sheared far corner", {0, 1000, 1000, 1000, 500, 0}, {"0", "1", "0", "1"}, 1500, 0, 1, 1},
        {"sheared x end", {0, 1000, 1000, 1000, 500, 0}, {"0", "1", "0", "1"}, 1000, 1000, 1, 0},
        {"sheared y-parallel line", {0, 1000, 1000, 1000, 500, 0}, {"0", "1", "0", "1"}, 750, 500, 0.5, 0.5},
        // y axis below the x axis on the screen: a mirrored chart
        {"mirrored y end", {1000, 1000, 3000, 1000, 1000, 3000}, {"0", "1", "0", "1"}, 1000, 3000, 0, 1},
        {"mirrored point", {1000, 1000, 3000, 1000, 1000, 3000}, {"0", "1", "0", "1"}, 2000, 2000, 0.5, 0.5},
        {"falling scales", {1000, 3000, 3000, 3000, 1000, 1000}, {"10", "0", "5", "-5"}, 2000, 2000, 5, 0},
        {"offset values", {1000, 3000, 3000, 3000, 1000, 1000}, {"100", "200", "-1", "1"}, 3000, 1000, 200, 1},
    };
    for (const auto& c : cases) {
        set_axes(c.frame);
        set_values(c.values[0], c.values[1], c.values[2], c.values[3]);
        compute_transform(app);
        const GraphPoint g = at(c.x, c.y);
        EXPECT_NEAR(g.X, c.X, 1e-9) << c.name;
        EXPECT_NEAR(g.Y, c.Y, 1e-9) << c.name;
    }
}

TEST_F(TransformTest, RotatingTheWholePictureKeepsGraphCoordinates) {
    const double ox = 1000, oy = 3000;
    // Rotates a point about the origin (1000, 3000) by deg degrees.
    auto rotate = [&](double x, double y, double deg) {
        const double a = deg * M_PI / 180, dx = x - ox, dy = y - oy;
        // Counter-clockwise on the screen, where y grows downward.
        return std::pair{ox + dx * std::cos(a) + dy * std::sin(a), oy - dx * std::sin(a) + dy * std::cos(a)};
    };
    set_values("0", "10", "0", "5");
    // (0, 0) and (4000, 500) lie outside the frame, so readings beyond the axes are checked too.
    const double points[][2] = {{2000, 2000}, {1234, 2777}, {4000, 500}, {0, 0}};
    set_axes({1000, 3000, 3000, 3000, 1000, 1000});
    compute_transform(app);
    std::vector<GraphPoint> before;
    for (auto& p : points) before.push_back(at(p[0], p[1]));

    for (double deg : {30.0, -30.0, 135.0}) {
        auto [xx, xy] = rotate(3000, 3000, deg);
        auto [yx, yy] = rotate(1000, 1000, deg);
        set_axes({float(ox), float(oy), float(xx), float(xy), float(yx), float(yy)});
        compute_transform(app);
        for (std::size_t i = 0; i < std::size(points); ++i) {
            auto [rx, ry] = rotate(points[i][0], points[i][1], deg);
            const GraphPoint g = at(rx, ry);
            EXPECT_NEAR(g.X, before[i].X, 1e-3) << deg;  // the axis ends are held in single precision
            EXPECT_NEAR(g.Y, before[i].Y, 1e-3) << deg;
        }
    }
}

TEST_F(TransformTest, DegenerateFramesKeepThePreviousTransformAndLines) {
    set_values("0", "10", "0", "5");
    set_axes({1000, 3000, 3000, 3000, 1000, 1000});
    compute_transform(app);
    // The whole state is kept so each degenerate attempt can be compared with it.
    const AppState good = app.state;
    const Frame degenerate[] = {
        {1000, 3000, 1000, 3000, 1000, 1000},  // x axis of zero length
        {1000, 3000, 3000, 3000, 1000, 3000},  // y axis of zero length
        {1000, 3000, 3000, 3000, 2000, 3000},  // y axis along the x axis
        {1000, 3000, 3000, 3000, 0, 3000},     // y axis along the x axis, pointing back
    };
    // Each frame has a zero-length axis or a y axis along the x line; the transform's x_scale,
    // skew_csc and origin_x must stay as they were.
    for (const Frame& f : degenerate) {
        set_axes(f);
        compute_transform(app);
        EXPECT_EQ(app.state.transform.x_scale, good.transform.x_scale);
        EXPECT_EQ(app.state.transform.skew_csc, good.transform.skew_csc);
        EXPECT_EQ(app.state.transform.origin_x, good.transform.origin_x);
        const Line before_y = app.image_window.y_axis;
        app.panel.orthogonal.value = 1;
        orthogonal_toggled(app);  // squaring a degenerate frame leaves the lines alone
        EXPECT_EQ(app.image_window.y_axis, before_y);
        EXPECT_TRUE(std::isfinite(app.image_window.y_axis.X2) && std::isfinite(app.image_window.y_axis.Y2));
    }
}

TEST_F(TransformTest, AxisValuesThatAreNotWholeNumbersKeepTheCalibration) {
    set_axes({1000, 3000, 3000, 3000, 1000, 1000});
    set_values("0", "10", "0", "5");
    compute_transform(app);
    const AxisTransform good = app.state.transform;
    // Read by their leading number these would be 0, 10, 0 and 5 without a word.
    set_values(" 1e999", "10 apples", "abc", "5E0x");
    compute_transform(app);
    EXPECT_TRUE(app.state.transform == good);
    // Every box, not only the first, is marked faulty, while the transform stays as good.
    for (const TextBox& box : app.panel.axis_values) EXPECT_FALSE(box.fault.empty()) << box.text;
    // Values whose difference overflows would put infinities in every readout: kept out.
    set_values("-1e308", "1e308", "0", "1");
    // 2e308 is beyond the largest double, about 1.8e308, so the difference overflows; x_scale must
    // still come out finite.
    compute_transform(app);
    EXPECT_TRUE(std::isfinite(app.state.transform.x_scale));
}

TEST_F(TransformTest, TypedValuesWaitForTheNextRecompute) {
    set_axes({1000, 3000, 3000, 3000, 1000, 1000});
    set_values("0", "1", "0", "1");
    compute_transform(app);
    app.panel.axis_values[1].text = "10";
    // The text says 10, but the x end still reads 1 because nothing has committed the change.
    EXPECT_NEAR(at(3000, 3000).X, 1, 1e-12);
    axis_value_key(app, 1, 65, 0);  // any key but Enter leaves the transform alone
    EXPECT_NEAR(at(3000, 3000).X, 1, 1e-12);
    choose_tool(app, Axis);  // choosing the axis tool does not commit the axes
    EXPECT_NEAR(at(3000, 3000).X, 1, 1e-12);
    // Choosing AddPoint commits the typed values, so the x end now reads 10.
    choose_tool(app, AddPoint);
    EXPECT_NEAR(at(3000, 3000).X, 10, 1e-12);
    app.panel.axis_values[1].text = "20";
    axis_value_key(app, 1, 13, 1);  // Enter with any shift state
    EXPECT_NEAR(at(3000, 3000).X, 20, 1e-12);
}

TEST_F(TransformTest, OrthogonalSquaresTheYAxisAtItsLengthOnItsSide) {
    for (float side : {1.0f, -1.0f}) {
        // x axis rising at an angle, y axis slanted off the perpendicular
        set_axes({1000, 3000, 3000, 2000, 1500, 3000 - side * 2000});
        set_values("0", "1", "0", "1");
        app.panel.orthogonal.value = 0;
        orthogonal_toggled(app);
        // The reference readout and y line are taken with the orthogonal box off.
        const GraphPoint before = at(2222, 1111);
        const Line y_before = app.image_window.y_axis;
        const double len_before = std::hypot(y_before.X2 - y_before.X1, y_before.Y2 - y_before.Y1);

        app.panel.orthogonal.value = 1;
        orthogonal_toggled(app);
        const Line& lx = app.image_window.x_axis;
        const Line& ly = app.image_window.y_axis;
        const double ex = lx.X2 - lx.X1, ey = lx.Y2 - lx.Y1, vx = ly.X2 - ly.X1, vy = ly.Y2 - ly.Y1;
        // A dot product near 0, within 1% of the x axis length, means the axes are perpendicular;
        // the y length must match within 0.01.
        EXPECT_NEAR(ex * vx + ey * vy, 0, 1e-2 * std::hypot(ex, ey));
        EXPECT_NEAR(std::hypot(vx, vy), len_before, 1e-2);
        const double cross_before = ex * (y_before.Y2 - y_before.Y1) - ey * (y_before.X2 - y_before.X1);
        // The cross product with the x axis keeps its sign, so the y axis stays on the side it
        // started on.
        EXPECT_GT((ex * vy - ey * vx) * cross_before, 0) << "stays on the same side";
        // Squaring moves only the y axis; the x axis keeps its ends.
        EXPECT_EQ(lx.X1, 1000);
        EXPECT_EQ(lx.X2, 3000);
        // The readout follows the squared axis only at the next recompute.
        EXPECT_DOUBLE_EQ(at(2222, 1111).X, before.X);
        compute_transform(app);
        EXPECT_NE(at(2222, 1111).X, before.X);
    }
}

}  // namespace
}  // namespace kurvex
