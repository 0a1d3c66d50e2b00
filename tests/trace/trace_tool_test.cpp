// The Trace tool on a calibrated chart: a press fills the list with points along the curve,
// exactly as presses of "Add point" at those places would, evenly spaced in graph x, in one
// undo step; or says why it added none.
#include "support/points.h"
#include "workspace/trace_tool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>

#include "app/panel_commands.h"
#include "trace/chart_canvas.h"
#include "app/calibrated_chart.h"
#include "workspace/pointer_tools.h"
#include "app/tool_choice.h"
#include "workspace/calibration.h"

namespace kurvex::testing {
namespace {

// The fixture's chart is 640 x 480 pixels. The axes run from pixel (40, 440) to (600, 440) and
// up to (40, 40).
constexpr double kLeft = 40, kRight = 600, kBottom = 440, kTop = 40;

struct Axis {
    double lo, hi;
    bool log;
    double to_unit(double v) const {  // 0 at the start of the axis, 1 at its end
        return log ? (std::log10(v) - std::log10(lo)) / (std::log10(hi) - std::log10(lo))
                   : (v - lo) / (hi - lo);
    }
    double from_unit(double u) const {
        return log ? std::pow(10.0, std::log10(lo) + u * (std::log10(hi) - std::log10(lo)))
                   : lo + u * (hi - lo);
    }
};

class TraceToolTest : public CalibratedChartTest {
protected:
    Canvas canvas{640, 480};
    DrawnCurve curve;

    double kx() const { return app.image_window.picture.width / 640.0; }
    double ky() const { return app.image_window.picture.height / 480.0; }

    // Calibrates the axes and draws y = f(x) in graph units across the whole x axis.
    void chart(Axis x, Axis y, const std::function<double(double)>& f, std::uint32_t color = kBlue) {
        app.image_window.x_axis = {float(kLeft * kx()), float(kBottom * ky()), float(kRight * kx()),
                            float(kBottom * ky())};
        app.image_window.y_axis = {float(kLeft * kx()), float(kBottom * ky()), float(kLeft * kx()),
                            float(kTop * ky())};
        const std::string values[4] = {std::to_string(x.lo), std::to_string(x.hi), std::to_string(y.lo),
                                       std::to_string(y.hi)};
        for (int i = 0; i < 4; ++i) app.panel.axis_values[i].text = values[i];
        app.panel.log_scale[0].value = x.log;
        app.panel.log_scale[1].value = y.log;
        compute_transform(app);
        curve = sample_curve(
            [=](double px) {
                const double X = x.from_unit((px - kLeft) / (kRight - kLeft));
                return kBottom - y.to_unit(f(X)) * (kBottom - kTop);
            },
            kLeft, kRight);
        canvas.stroke(curve, 2, color);
        serve_picture();
    }

    void serve_picture() {
        platform.own_pixels = {640, 480, {}};
        for (std::uint32_t p : canvas.pixels()) platform.own_pixels.pixels.push_back(0xff000000u | p);
    }

    // A press of the Trace tool at a place in picture pixels, as one event.
    void trace_at(double px, double py) {
        app.history.before_event(app);
        picture_press(app, 1, 0, float(px * kx()), float(py * ky()));
        app.history.after_event(app, Gesture::Press);
    }

    int points() const { return int(testing::point_count(app)); }
    PixelPoint pixel_of(int k) const {
        return {testing::point(app, k).x / kx(), testing::point(app, k).y / ky()};
    }
    double y_at(double px) const {
        for (const auto& p : curve.points)
            if (p.x >= px) return p.y;
        return curve.points.back().y;
    }
};

TEST_F(TraceToolTest, FillsTheListAlongTheCurveEvenlyInGraphX) {
    struct Case {
        const char* name;
        Axis x, y;
        std::function<double(double)> f;
    };
    const Case cases[] = {
        {"sine", {0, 10, false}, {-1, 1, false}, [](double X) { return 0.8 * std::sin(X); }},
        {"exponential on a log y axis",
         {0, 10, false},
         {1, 1000, true},
         [](double X) { return 2 * std::exp(0.55 * X); }},
        {"on a log x axis",
         {1, 1000, true},
         {0, 100, false},
         [](double X) { return 50 + 30 * std::sin(std::log(X)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        canvas = Canvas(640, 480);
        clear_points(app);
        chart(c.x, c.y, c.f);
        choose_tool(app, Trace);
        EXPECT_EQ(app.panel.hint_box.text, "Trace a curve by its colour");
        trace_at(300, y_at(300) + 1);
        ASSERT_EQ(points(), 100);
        EXPECT_EQ(app.panel.hint_box.text, "Trace: 100 points added along the curve.");
        const AxisTransform t = app.state.transform;
        double step = 0;
        for (int k = 1; k <= 100; ++k) {
            EXPECT_LE(curve.distance(pixel_of(k)), 0.5) << "point " << k;
            const double sx = image_to_scaled(t, testing::point(app, k).x,
                                              testing::point(app, k).y)
                                  .X;
            const double prev = k > 1 ? image_to_scaled(t, testing::point(app, k - 1).x,
                                                        testing::point(app, k - 1).y)
                                            .X
                                      : sx;
            if (k == 2) step = sx - prev;
            if (k > 2) {
                EXPECT_NEAR(sx - prev, step, 1e-4 * std::abs(step)) << "evenly spaced, point " << k;
            }
        }
        // The ends of the trace reach across at least 95 % of the curve's extent.
        EXPECT_GE((pixel_of(100).x - pixel_of(1).x) / (kRight - kLeft), 0.95);
    }
}

TEST_F(TraceToolTest, GivesWhatClicksAtThosePlacesGive) {
    chart({0, 10, false}, {0, 100, false}, [](double X) { return 50 + 40 * std::sin(X); });
    choose_tool(app, Trace);
    trace_at(200, y_at(200));
    ASSERT_GT(points(), 50);

    FakePlatform other_platform;
    App clicked(other_platform, other_platform);
    other_platform.pictures["chart.jpg"] = PictureInfo{true, 9600, 7200, {}};
    clicked.frame.window = app.frame.window;
    start_program(clicked);
    other_platform.open_answers.push_back("chart.jpg");
    menu_load_image(clicked);
    clicked.image_window.x_axis = app.image_window.x_axis;
    clicked.image_window.y_axis = app.image_window.y_axis;
    clicked.panel.axis_values = app.panel.axis_values;
    compute_transform(clicked);
    choose_tool(clicked, AddPoint);
    for (int k = 1; k <= points(); ++k)
        picture_press(clicked, 1, 0, testing::point(app, k).x,
                           testing::point(app, k).y);
    EXPECT_EQ(clicked.panel.point_table, app.panel.point_table);
    EXPECT_EQ(clicked.state.series, app.state.series);
}

TEST_F(TraceToolTest, OneUndoTakesBackTheWholeTrace) {
    chart({0, 10, false}, {0, 100, false}, [](double X) { return 50 + 40 * std::sin(X); });
    choose_tool(app, AddPoint);
    app.history.before_event(app);
    picture_press(app, 1, 0, 1000, 1000);
    app.history.after_event(app, Gesture::Press);
    const Grid one_point = app.panel.point_table;
    choose_tool(app, Trace);
    trace_at(300, y_at(300));
    ASSERT_EQ(points(), 101);  // the one clicked and a hundred from the trace
    EXPECT_EQ(app.history.undo_text(), "Undo Trace");
    app.history.undo(app);
    EXPECT_EQ(points(), 1);
    EXPECT_EQ(app.panel.point_table, one_point);
    app.history.redo(app);
    EXPECT_EQ(points(), 101);
}

TEST_F(TraceToolTest, SaysWhyItAddsNothing) {
    chart({0, 10, false}, {0, 100, false}, [](double X) { return 50 + 40 * std::sin(X); });
    choose_tool(app, Trace);
    const std::size_t banner = platform.messages.size();
    const std::string undo = app.history.undo_text();  // the picture's load

    trace_at(300, y_at(300) + 60);  // on the white well away from the curve
    EXPECT_EQ(points(), 0);
    EXPECT_EQ(app.panel.hint_box.text, "no pixels of this colour here");
    EXPECT_EQ(app.history.undo_text(), undo);

    app.panel.axis_values[1].text = app.panel.axis_values[0].text;  // x axis from 0 to 0: no scale
    compute_transform(app);
    trace_at(300, y_at(300));
    EXPECT_EQ(points(), 0);
    EXPECT_NE(app.panel.hint_box.text.find("not calibrated"), std::string::npos);
    app.panel.axis_values[1].text = "10";
    compute_transform(app);

    // The picture's pixels cannot be allocated: said, and nothing added.
    platform.out_of_memory = true;
    trace_at(300, y_at(300));
    EXPECT_EQ(points(), 0);
    EXPECT_EQ(app.panel.hint_box.text, "Trace: the picture cannot be read (there is not enough memory to read the picture).");
    platform.out_of_memory = false;

    // No hundred-point stop: a second trace adds a hundred more to the series.
    trace_at(300, y_at(300));
    trace_at(300, y_at(300));
    EXPECT_EQ(testing::point_count(app), 200u);
    EXPECT_EQ(app.panel.hint_box.text, "Trace: 100 points added along the curve.");
    EXPECT_EQ(platform.messages.size(), banner) << "no message box: the hint box says it";
}

TEST_F(TraceToolTest, ToleranceBoxReadsWithinItsRange) {
    const std::pair<const char*, double> cases[] = {{"30", 30},
                                                    {"12.5", 12.5},
                                                    {"", kDefaultTraceTolerance},
                                                    {"abc", kDefaultTraceTolerance},
                                                    {"0", kDefaultTraceTolerance},
                                                    {"500", 100},
                                                    {"0.2", 1}};
    for (auto [text, want] : cases) {
        app.panel.trace_tolerance.text = text;
        EXPECT_EQ(trace_tolerance(app), want) << text;
    }
}

// A stretch of a strongly curved part hidden under another series, too long to bridge: no points
// there, and the hint names the x range it could not follow, to the digit a pixel tells apart.
TEST_F(TraceToolTest, NamesTheMissingRangePlainly) {
    const auto f = [](double X) { return 2 + X * X; };
    chart({0, 10, false}, {0, 100, false}, f);
    const auto px = [](double X) { return kLeft + X / 10 * (kRight - kLeft); };
    const auto py = [&](double p) { return kBottom - f((p - kLeft) / (kRight - kLeft) * 10) / 100 * (kBottom - kTop); };
    canvas.stroke(sample_curve(py, px(6.0), px(6.6)), 8, kOrange);
    serve_picture();
    choose_tool(app, Trace);
    trace_at(px(3), py(px(3)));
    ASSERT_GT(points(), 50);
    const std::string& said = app.panel.hint_box.text;
    const std::string lead = "The curve could not be followed from x = ";
    const std::size_t at = said.find(lead);
    ASSERT_NE(at, std::string::npos) << said;
    double from = 0, to = 0;
    char tail[64] = {};
    ASSERT_EQ(std::sscanf(said.c_str() + at + lead.size(), "%lf to %lf%63[^\n]", &from, &to, tail), 3) << said;
    EXPECT_EQ(std::string(tail), ", so no points were added there.");
    // Two decimals: a pixel is 0.018 of x here.
    for (double v : {from, to}) EXPECT_EQ(std::abs(v * 100 - std::round(v * 100)) < 1e-9, true) << said;
    EXPECT_NEAR(from, 6.0, 0.1);
    EXPECT_NEAR(to, 6.6, 0.1);
    for (int k = 1; k <= points(); ++k) {
        const PixelPoint p = pixel_of(k);
        EXPECT_LE(curve.distance(p), 1.0) << k;
        EXPECT_FALSE(p.x > px(from) + 0.5 && p.x < px(to) - 0.5) << "point " << k << " in the hidden stretch";
    }
}

// A curve that stops inside the plot: the hint says where the trace ended, so that the rest of
// the plot is not taken for followed; one that leaves through the plot's edge says nothing more.
TEST_F(TraceToolTest, SaysWhereATraceEndsInsideThePlot) {
    const auto f = [](double X) { return 20 + 6 * X; };
    chart({0, 10, false}, {0, 100, false}, f);
    const auto px = [](double X) { return kLeft + X / 10 * (kRight - kLeft); };
    const auto py = [&](double p) { return kBottom - f((p - kLeft) / (kRight - kLeft) * 10) / 100 * (kBottom - kTop); };
    serve_picture();
    choose_tool(app, Trace);
    trace_at(px(3), py(px(3)));
    EXPECT_EQ(app.panel.hint_box.text.find("The trace ended"), std::string::npos) << app.panel.hint_box.text;

    app.history.undo(app);
    canvas.stroke(sample_curve(py, px(6.0), px(10.5)), 12, kWhite);  // the curve ends at x = 6
    serve_picture();
    trace_at(px(3), py(px(3)));
    const std::string& said = app.panel.hint_box.text;
    const std::size_t at = said.find("The trace ended at x = ");
    ASSERT_NE(at, std::string::npos) << said;
    EXPECT_NEAR(std::atof(said.c_str() + at + 23), 6.0, 0.2) << said;  // the white stroke's round end
    EXPECT_NE(said.find(", inside the plot: if the curve goes on, press on it beyond."), std::string::npos) << said;
}

}  // namespace
}  // namespace kurvex::testing
