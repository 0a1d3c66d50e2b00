/*
 * Checks log-scale calibration through the App: the fixture sets the axis lines, value texts and
 * log boxes, runs compute_transform, and the tests read app.state.transform through image_to_graph
 * and graph_to_image. They cover interpolation and round trips on four frame shapes, and refused
 * log values that keep the previous transform and mark their boxes. They also cover finite
 * readouts far outside wide ranges, the ruler's ratio and difference texts, round grid values, and
 * grid lines that sit where the live transform puts their values.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "state/axis_drag.h"
#include "state/calibration_grid.h"
#include "state/transform.h"
#include "support/fake_platform.h"
#include "workspace/calibration.h"
#include "app/main_window.h"

namespace kurvex {
namespace {

struct Frame {
    const char* name;
    float ox, oy, xx, xy, yx, yy;  // origin, x-axis end, y-axis end
};

// Upright, rotated by 30 degrees, sheared and mirrored.
const Frame kFrames[] = {
    {"upright", 1000, 5000, 6000, 5000, 1000, 1000},
    {"rotated", 1000, 5000, 1000 + 5000 * 0.8660254f, 5000 - 5000 * 0.5f, 1000 - 4000 * 0.5f,
     5000 - 4000 * 0.8660254f},
    {"sheared", 1000, 5000, 6000, 5000, 2500, 1000},
    {"mirrored", 1000, 1000, 6000, 1000, 1000, 5000},
};

class LogScaleTest : public ::testing::Test {
protected:
    testing::FakePlatform platform;
    App app{platform, platform};

    void calibrate(const Frame& f, const std::string& xs, const std::string& xe, const std::string& ys,
                   const std::string& ye, bool x_log, bool y_log) {
        // Both lines share the origin as their first end; the texts go x start, x end, y start, y
        // end.
        app.image_window.x_axis = {f.ox, f.oy, f.xx, f.xy};
        app.image_window.y_axis = {f.ox, f.oy, f.yx, f.yy};
        const std::string v[] = {xs, xe, ys, ye};
        for (int i = 0; i < 4; ++i) app.panel.axis_values[i].text = v[i];
        app.panel.log_scale[0].value = x_log;
        app.panel.log_scale[1].value = y_log;
        compute_transform(app);
    }
};

// The value at fraction t of the way from a to b: log10 interpolation on a log axis.
double between(double a, double b, double t, bool log_axis) {
    // For 1 to 1000 at t = 0.5 the log branch gives 10^(0 + 0.5 * 3) = 31.62..., where the linear
    // branch would give 500.5.
    return log_axis ? std::pow(10.0, std::log10(a) + t * (std::log10(b) - std::log10(a))) : a + t * (b - a);
}

// Within 1e-9 of the value on a log axis; on a linear axis within 1e-9 of the larger end, since
// a value near 0 between ends of 1e20 cannot be closer than the ends' rounding.
void expect_rel(double got, double want, double reference, const std::string& what) {
    // The 1e-12 term keeps an absolute floor when the reference is 0.
    EXPECT_LE(std::fabs(got - want), 1e-9 * reference + 1e-12) << what << ": " << got << " vs " << want;
}

TEST_F(LogScaleTest, InterpolatesLogarithmsOnEveryFrameAndRoundTrips) {
    struct Values {
        const char *xs, *xe, *ys, *ye;
    };
    // The sets include ends 40 decades apart and falling ends on both axes, 0.5 to 0.25 and 1e20
    // to 1e-20.
    const Values values[] = {{"1", "1000", "1", "1000"}, {"1e-20", "1e20", "3.5e-7", "2e9"}, {"0.5", "0.25", "1e20", "1e-20"}};
    const bool scales[][2] = {{true, false}, {false, true}, {true, true}};
    for (const Frame& f : kFrames)
        for (const Values& v : values)
            for (const auto& sc : scales) {
                calibrate(f, v.xs, v.xe, v.ys, v.ye, sc[0], sc[1]);
                const std::string what = std::string(f.name) + " " + v.xs + ".." + v.xe + " / " + v.ys + ".." + v.ye +
                                         (sc[0] ? " xlog" : "") + (sc[1] ? " ylog" : "");
                const AxisTransform t = app.state.transform;
                ASSERT_EQ(t.x_log, sc[0]) << what;
                ASSERT_EQ(t.y_log, sc[1]) << what;
                const double xs = std::stod(v.xs), xe = std::stod(v.xe), ys = std::stod(v.ys), ye = std::stod(v.ye);
                // A point at fractions (s, u) along the two axes, in and beyond the frame.
                for (const auto& [s, u] : {std::pair{0.0, 0.0}, {1.0, 0.0}, {0.0, 1.0}, {0.5, 0.5}, {0.3, 1.7}, {-0.4, 0.25}}) {
                    // The image point is the origin plus s times the x-axis vector plus u times
                    // the y-axis vector, so on a sheared frame it follows the slanted y line.
                    const double px = f.ox + s * (f.xx - f.ox) + u * (f.yx - f.ox);
                    const double py = f.oy + s * (f.xy - f.oy) + u * (f.yy - f.oy);
                    const GraphPoint g = image_to_graph(t, px, py);
                    const double wx = between(xs, xe, s, sc[0]), wy = between(ys, ye, u, sc[1]);
                    // Log axes are checked relative to the expected value, linear ones relative to
                    // the larger end.
                    expect_rel(g.X, wx, sc[0] ? wx : std::max(std::fabs(xs), std::fabs(xe)), what + " X");
                    expect_rel(g.Y, wy, sc[1] ? wy : std::max(std::fabs(ys), std::fabs(ye)), what + " Y");
                    // The inverse must exist for each of these calibrations and return the image
                    // point to a relative 1e-9.
                    const auto back = graph_to_image(t, g.X, g.Y);
                    ASSERT_TRUE(back) << what;
                    EXPECT_NEAR(back->x, px, 1e-9 * std::max(1.0, std::fabs(px))) << what;
                    EXPECT_NEAR(back->y, py, 1e-9 * std::max(1.0, std::fabs(py))) << what;
                }
            }
}

TEST_F(LogScaleTest, HalfwayUpALogAxisFrom1To1000Reads31Point6) {
    // In the upright frame the y axis runs from 5000 up to 1000, so y = 3000 is halfway: 10^1.5 =
    // 31.6227766 on 1..1000, while x = 1000 is the origin, X = 0.
    calibrate(kFrames[0], "0", "10", "1", "1000", false, true);
    const GraphPoint g = image_to_graph(app, 1000, 3000);
    EXPECT_NEAR(g.Y, 31.6227766, 1e-6);
    EXPECT_NEAR(g.X, 0, 1e-12);
}

TEST_F(LogScaleTest, RefusedLogCalibrationsKeepThePreviousTransformAndMarkTheBox) {
    struct Case {
        const char* name;
        const char* values[4];
        bool x_log, y_log;
        bool faulty[4];
    };
    const Case cases[] = {
        {"zero start on log y", {"0", "1", "0", "100"}, false, true, {false, false, true, false}},
        {"negative end on log x", {"1", "-10", "0", "1"}, true, false, {false, true, false, false}},
        {"text reads 0 on log x", {"abc", "10", "0", "1"}, true, false, {true, false, false, false}},
        {"equal ends on log y", {"0", "1", "5", "5.0"}, false, true, {false, false, true, true}},
        {"both axes at fault", {"-1", "10", "3", "3"}, true, true, {true, false, true, true}},
    };
    for (const Case& c : cases) {
        // Each case first calibrates good log-log values on the upright frame, then tries its own
        // values on the sheared frame; the transform must stay the earlier one.
        calibrate(kFrames[0], "1", "10", "1", "100", true, true);
        const AxisTransform before = app.state.transform;
        calibrate(kFrames[2], c.values[0], c.values[1], c.values[2], c.values[3], c.x_log, c.y_log);
        const AxisTransform after = app.state.transform;
        EXPECT_TRUE(before == after) << c.name;
        // A box counts as faulty when its fault text is non-empty: on a log axis the values not
        // above 0 are marked, and both ends when they are equal, while values on a linear axis,
        // even 0, stay unmarked.
        for (int i = 0; i < 4; ++i) EXPECT_EQ(!app.panel.axis_values[i].fault.empty(), c.faulty[i]) << c.name << " box " << i;
        // What the readouts show still comes from the kept transform, finite.
        const GraphPoint g = image_to_graph(app, 3000, 3000);
        EXPECT_TRUE(std::isfinite(g.X) && std::isfinite(g.Y)) << c.name;
    }
    // A calibration that works clears the marks.
    calibrate(kFrames[0], "1", "10", "1", "100", true, true);
    for (const TextBox& box : app.panel.axis_values) EXPECT_TRUE(box.fault.empty());
    // Equal ends stay allowed on a linear axis, as they always were (a zero scale).
    calibrate(kFrames[0], "1", "10", "5", "5", true, false);
    EXPECT_EQ(app.state.transform.y_scale, 0);
    EXPECT_FALSE(graph_to_image(app.state.transform, 2, 5)) << "a zero scale has no inverse";
}

TEST_F(LogScaleTest, FarBeyondAWideLogRangeTheReadoutStaysFinite) {
    // These ends span 600 decades; points a million twips out on either side must still read as
    // finite numbers.
    calibrate(kFrames[0], "1e-300", "1e300", "1", "1e300", true, true);
    for (const auto& [x, y] : {std::pair{1e6, -1e6}, {-1e6, 1e6}}) {
        const GraphPoint g = image_to_graph(app, x, y);
        EXPECT_TRUE(std::isfinite(g.X) && std::isfinite(g.Y)) << x << "," << y;
    }
}

TEST_F(LogScaleTest, TheRulerShowsRatiosOnLogAxesAndDifferencesOnLinearOnes) {
    // times is put before a log-axis reading, which shows the ratio of the two graph values rather
    // than a difference.
    const std::string times = "\xC3\x97";
    struct Case {
        bool x_log, y_log;
        float x1, y1, x2, y2;
        std::string text;
    };
    // Upright frame: x axis 5000 twips, y axis 4000 twips.
    const Case cases[] = {
        {false, true, 1000, 5000, 3500, 3000, "5.0, " + times + "31.62278"},  // half of 0..10, half of 1..1000
        {false, true, 3500, 3000, 1000, 5000, "5.0, " + times + "31.62278"},  // either way round
        {true, true, 1000, 5000, 6000, 5000, times + "1000.0, " + times + "1.0"},
        {true, false, 1000, 5000, 1000, 1000, times + "1.0, 1000.0"},
    };
    // In the first case the ruler runs from the origin to (3500, 3000): half the 5000-twip x axis
    // reads 5.0 on 0..10, and half the 4000-twip y axis is a ratio of 10^1.5 = 31.62278 on
    // 1..1000; reversed, it shows the same ratio, not its inverse.
    for (const Case& c : cases) {
        // Log axes get 1..1000, a linear x axis 0..10 and a linear y axis 0..1000.
        calibrate(kFrames[0], c.x_log ? "1" : "0", c.x_log ? "1000" : "10", c.y_log ? "1" : "0",
                  c.y_log ? "1000" : "1000", c.x_log, c.y_log);
        app.image_window.ruler = {c.x1, c.y1, c.x2, c.y2};
        show_distance(app);
        EXPECT_EQ(app.panel.distance_box.text, c.text);
    }
    // Both linear: the length in graph units, as always.
    calibrate(kFrames[0], "0", "10", "0", "1000", false, false);
    app.image_window.ruler = {1000, 5000, 1000, 1000};
    show_distance(app);
    EXPECT_EQ(app.panel.distance_box.text, "1000.0");
}

TEST_F(LogScaleTest, GridValuesAreRoundAndFiveToFifteenPerAxis) {
    struct Case {
        double lo, hi;
        bool log_axis;
        std::vector<std::string> labels;  // empty: only the count is checked
    };
    const Case cases[] = {
        {-0.3, 10.2, false, {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}},
        {0.013, 0.061, false, {"0.015", "0.020", "0.025", "0.030", "0.035", "0.040", "0.045", "0.050", "0.055", "0.060"}},
        {-0.1, 3.2, true, {"1", "2", "5", "10", "20", "50", "100", "200", "500", "1000"}},  // 1 .. ~1600
        {-7.5, 3.5, true, {"1E-07", "1E-06", "1E-05", "0.0001", "0.001", "0.01", "0.1", "1", "10", "100", "1000"}},
        {0.05, 1.1, true, {"2", "3", "4", "5", "6", "7", "8", "9", "10"}},
        {std::log10(2.0), std::log10(3.5), true, {"2.0", "2.2", "2.4", "2.6", "2.8", "3.0", "3.2", "3.4"}},
        {-25, 25, true, {}},
        {-1e7, 1e9, false, {}},
    };
    // On a log axis -0.1..3.2 covers about 0.79 to 1585 and gives 1, 2, 5 in each decade;
    // 0.05..1.1 covers about 1.12 to 12.6 and gives 2 to 10; log10(2)..log10(3.5), under a decade,
    // steps by 0.2; the last two cases check only the count.
    for (const Case& c : cases) {
        // lo and hi are in scaled units, which are log10 of the value on a log axis.
        const std::vector<GridValue> values = grid_values(c.lo, c.hi, c.log_axis);
        std::vector<std::string> labels;
        for (const GridValue& v : values) {
            labels.push_back(v.label);
            EXPECT_GE(v.scaled, c.lo);
            EXPECT_LE(v.scaled, c.hi);
            if (c.log_axis) {
                EXPECT_NEAR(v.scaled, std::log10(v.value), 1e-12);
            }
        }
        EXPECT_GE(values.size(), 5u) << c.lo << ".." << c.hi;
        EXPECT_LE(values.size(), 15u) << c.lo << ".." << c.hi;
        if (!c.labels.empty()) {
            EXPECT_EQ(labels, c.labels) << c.lo << ".." << c.hi;
        }
    }
}

TEST_F(LogScaleTest, GridLinesLieWhereGraphToImagePutsTheirValues) {
    // Every grid line end must stay within these picture bounds.
    app.image_window.picture.width = 7000;
    app.image_window.picture.height = 6000;
    app.frame.grid_checked = true;
    for (const Frame& f : kFrames) {
        calibrate(f, "0", "10", "1", "1000", false, true);
        // The grid follows the lines and boxes as they are, before any recompute.
        app.image_window.x_axis.X2 += 300;
        const AxisTransform live = *make_transform(app);
        const std::vector<GridLine> lines = calibration_grid(app);
        ASSERT_FALSE(lines.empty()) << f.name;
        for (const GridLine& g : lines) {
            EXPECT_GE(std::min({g.x1, g.x2, g.y1, g.y2}), -1e-6) << f.name;
            EXPECT_LE(std::max(g.x1, g.x2), 7000 + 1e-6) << f.name;
            EXPECT_LE(std::max(g.y1, g.y2), 6000 + 1e-6) << f.name;
            for (const auto& [x, y] : {std::pair{g.x1, g.y1}, {g.x2, g.y2}}) {
                const GraphPoint p = image_to_graph(live, x, y);
                // Lines of constant x are checked on X with a relative tolerance; the others lie
                // on the log y axis, so Y is checked as a ratio to the line's value.
                if (g.constant_x) {
                    EXPECT_NEAR(p.X, g.value, 1e-9 * std::max(1.0, std::fabs(g.value))) << f.name;
                } else {
                    EXPECT_NEAR(p.Y / g.value, 1, 1e-9) << f.name;
                }
            }
        }
    }
    // Off, or with values that cannot calibrate, there is no grid.
    app.panel.axis_values[2].text = "0";
    EXPECT_TRUE(calibration_grid(app).empty());
    app.panel.axis_values[2].text = "1";
    EXPECT_FALSE(calibration_grid(app).empty());
    menu_view_grid(app);
    EXPECT_TRUE(calibration_grid(app).empty());
}

}  // namespace
}  // namespace kurvex
