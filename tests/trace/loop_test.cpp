// A curve that turns back in x, followed as one path when the user asks: a circle, a hysteresis
// loop and an S on its side, each against its truth; its points in path order, evenly along its
// length, none off the curve. Through the window, the points go into the series in that order.
#include "workspace/loop_trace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

#include "app/calibrated_chart.h"
#include "app/panel_commands.h"
#include "app/tool_choice.h"
#include "support/points.h"
#include "trace/chart_canvas.h"
#include "workspace/calibration.h"
#include "workspace/pointer_tools.h"

namespace kurvex::testing {
namespace {

constexpr double kPi = std::numbers::pi;

// A curve given by its parameter over [0, 1], densely sampled in that order.
struct Truth {
    std::vector<PixelPoint> samples;
    bool closed = false;
    explicit Truth(const std::function<PixelPoint(double)>& at, bool is_closed) : closed(is_closed) {
        for (int i = 0; i <= 40000; ++i) samples.push_back(at(i / 40000.0));
    }
    // The curve to draw: the samples, ordered by x as the canvas wants them.
    DrawnCurve drawn() const {
        DrawnCurve c;
        c.points = samples;
        std::sort(c.points.begin(), c.points.end(), [](const PixelPoint& a, const PixelPoint& b) { return a.x < b.x; });
        c.x0 = c.points.front().x, c.x1 = c.points.back().x;
        return c;
    }
    // The nearest sample to p: its parameter (0..1) and its distance.
    std::pair<double, double> nearest(const PixelPoint& p) const {
        double best = 1e300;
        std::size_t at = 0;
        for (std::size_t i = 0; i < samples.size(); ++i) {
            const double d = std::hypot(samples[i].x - p.x, samples[i].y - p.y);
            if (d < best) best = d, at = i;
        }
        return {double(at) / double(samples.size() - 1), best};
    }
};

struct Case {
    const char* name;
    Truth truth;
    double press;  // the parameter pressed at
};

std::vector<Case> cases() {
    return {
        {"circle", Truth([](double t) { return PixelPoint{320 + 150 * std::cos(2 * kPi * t), 240 + 150 * std::sin(2 * kPi * t)}; }, true),
         0.3},
        // Magnetisation against field: two branches joined at rounded tips where x turns back.
        {"hysteresis loop",
         Truth([](double t) {
             const double a = 2 * kPi * t;
             return PixelPoint{320 + 220 * std::cos(a), 240 - 150 * std::tanh(1.5 * std::cos(a - 0.6)) / std::tanh(1.5)};
         }, true),
         0.55},
        {"S on its side",
         Truth([](double t) {
             const double u = 2 * t - 1;  // -1..1 down the picture
             return PixelPoint{320 + 260 * (u * u * u - 0.75 * u), 240 + 180 * u};
         }, false),
         0.5},
    };
}

TEST(LoopTrace, FollowsTheWholePathInOrderAndNeverOffTheCurve) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        Canvas canvas(640, 480);
        canvas.stroke(c.truth.drawn(), 2, kBlue);
        TraceRequest request;
        const std::size_t k = std::size_t(c.press * double(c.truth.samples.size() - 1));
        request.start = {c.truth.samples[k].x + 0.4, c.truth.samples[k].y - 0.3};
        request.area = {{10, 10}, {630, 10}, {630, 470}, {10, 470}};
        const LoopTrace traced = trace_loop(canvas, request);
        ASSERT_TRUE(traced.found);
        EXPECT_EQ(traced.closed, c.truth.closed);
        EXPECT_TRUE(traced.breaks.empty());
        EXPECT_NEAR(traced.thickness, 2, 0.6);

        const std::vector<PixelPoint> points = loop_points(traced, TraceSpacing::EvenX, 100);
        ASSERT_EQ(points.size(), 100u);
        std::vector<double> along;
        for (const PixelPoint& p : points) {
            const auto [t, d] = c.truth.nearest(p);
            EXPECT_LE(d, 0.75) << "at (" << p.x << ", " << p.y << ")";
            along.push_back(t);
        }
        // In path order: the parameter moves one way all along (round once for a closed curve).
        const double first_step = std::remainder(along[1] - along[0], 1.0);
        int turns = 0;
        for (std::size_t i = 1; i < along.size(); ++i) {
            const double step = c.truth.closed ? std::remainder(along[i] - along[i - 1], 1.0) : along[i] - along[i - 1];
            EXPECT_GT(step * first_step, 0) << "point " << i;
            turns += step * first_step < 0;
        }
        EXPECT_EQ(turns, 0);
        // Evenly along the path's length.
        std::vector<double> gaps;
        for (std::size_t i = 1; i < points.size(); ++i)
            gaps.push_back(std::hypot(points[i].x - points[i - 1].x, points[i].y - points[i - 1].y));
        if (c.truth.closed) gaps.push_back(std::hypot(points.front().x - points.back().x, points.front().y - points.back().y));
        const double mean = std::accumulate(gaps.begin(), gaps.end(), 0.0) / double(gaps.size());
        for (std::size_t i = 0; i < gaps.size(); ++i) EXPECT_NEAR(gaps[i], mean, 0.12 * mean) << i;
        // The whole curve: a closed one all round, an open one from end to end.
        if (!c.truth.closed) {
            const double lo = std::min(along.front(), along.back()), hi = std::max(along.front(), along.back());
            EXPECT_LT(lo, 0.02);
            EXPECT_GT(hi, 0.98);
        }
    }
}

// Through the window: with "Follow loops" on, a press puts the circle's points into the series
// in path order, even when the series is otherwise kept as made; off, the trace stops where the
// curve turns back in x, as it always has.
// A dashed circle: the path jumps each gap between dashes and still comes round; no point lies in
// a gap, and every point is on the curve.
TEST(LoopTrace, JumpsTheGapsOfADashedLoopWithNoPointsInThem) {
    const Truth circle = cases()[0].truth;
    DrawnCurve dashed;
    dashed.points = circle.samples;  // in the order of the path, for the dashes
    dashed.x0 = 170, dashed.x1 = 470;
    Canvas canvas(640, 480);
    canvas.stroke(dashed, 2, kBlue, true, 14, 7);
    TraceRequest request;
    request.start = {470, 240.5};
    const LoopTrace traced = trace_loop(canvas, request);
    ASSERT_TRUE(traced.found);
    EXPECT_TRUE(traced.closed);
    EXPECT_GT(traced.breaks.size(), 30u);  // 2 pi 150 / 21: about 45 gaps
    const std::vector<PixelPoint> points = loop_points(traced, TraceSpacing::EvenX, 300);
    ASSERT_GT(points.size(), 200u);
    for (const PixelPoint& p : points) {
        const auto [t, d] = circle.nearest(p);
        EXPECT_LE(d, 0.75);
        // Along the circle from its start, where the dashes began: in a dash, not in a gap.
        const double s = t * 2 * kPi * 150;
        EXPECT_LT(std::fmod(s, 21.0), 14.0 + 1.0) << "at " << s << " along the circle";
    }
}

// The hysteresis loop on a noisy scan saved as a JPEG: still followed once round, on the curve.
TEST(LoopTrace, FollowsALoopOnANoisyScan) {
    const Truth loop = cases()[1].truth;
    Canvas canvas(640, 480);
    canvas.stroke(loop.drawn(), 2.5, kRed);
    canvas.noise(6);
    canvas.jpeg_round_trip(75);
    TraceRequest request;
    request.start = {loop.samples[22000].x, loop.samples[22000].y};
    const LoopTrace traced = trace_loop(canvas, request);
    ASSERT_TRUE(traced.found);
    EXPECT_TRUE(traced.closed);
    const std::vector<PixelPoint> points = loop_points(traced, TraceSpacing::EvenX, 100);
    ASSERT_EQ(points.size(), 100u);
    double worst = 0;
    for (const PixelPoint& p : points) worst = std::max(worst, loop.nearest(p).second);
    EXPECT_LE(worst, 1 + 2.5 / 4);
}

class LoopTraceInTheWindow : public CalibratedChartTest {};

TEST_F(LoopTraceInTheWindow, PointsGoInPathOrder) {
    const double kx = app.image_window.picture.width / 640.0, ky = app.image_window.picture.height / 480.0;
    app.image_window.x_axis = {float(40 * kx), float(440 * ky), float(600 * kx), float(440 * ky)};
    app.image_window.y_axis = {float(40 * kx), float(440 * ky), float(40 * kx), float(40 * ky)};
    compute_transform(app);
    Canvas canvas(640, 480);
    canvas.stroke(cases()[0].truth.drawn(), 2, kBlue);
    platform.own_pixels = {640, 480, {}};
    for (std::uint32_t p : canvas.pixels()) platform.own_pixels.pixels.push_back(0xff000000u | p);

    const auto press = [&] {
        clear_points(app);
        choose_tool(app, Trace);
        app.history.before_event(app);
        picture_press(app, 1, 0, float(470 * kx), float(240 * ky));
        app.history.after_event(app, Gesture::Press);
        return int(point_count(app));
    };
    EXPECT_LT(press(), 100);  // without it, half way round at most: the curve turns back in x
    app.panel.follow_loops.value = 1;
    ASSERT_EQ(press(), 100);
    EXPECT_EQ(app.panel.hint_box.text, "Trace: 100 points added along the curve in the order of its path, once round.");
    EXPECT_EQ(app.state.series.current().order, PointOrder::AsMade);
    EXPECT_EQ(app.history.undo_text(), "Undo Trace");
    std::vector<double> steps;
    double previous = 0;
    for (int k = 1; k <= 100; ++k) {
        const PixelPoint p{point(app, k).x / kx, point(app, k).y / ky};
        EXPECT_NEAR(std::hypot(p.x - 320, p.y - 240), 150, 0.75) << k;
        const double angle = std::atan2(p.y - 240, p.x - 320);
        if (k > 1) steps.push_back(std::remainder(angle - previous, 2 * kPi));
        previous = angle;
    }
    for (double step : steps) EXPECT_NEAR(step, steps.front(), 0.15 * std::abs(steps.front()));
}

}  // namespace
}  // namespace kurvex::testing
