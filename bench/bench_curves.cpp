// The curve is regenerated on every pointer move while a control point is dragged, so one
// generation at the largest size (41 control points, 199 samples) has to fit easily in a frame.
#include <benchmark/benchmark.h>

#include <cmath>

#include "workspace/curve_driver.h"
#include "model/app.h"

namespace kurvex {
namespace {

struct Setup {
    int kind;
    int list_index = -1;  // B-spline order = 40 - list_index: -1 is 41, 1 is 40, 21 is 20, 37 is 4
    double tension = 10;
};

void BM_GenerateCurve(benchmark::State& bench, Setup setup) {
    // generate_curve asks nothing of the user and reads no picture.
    NoDialogs dialogs;
    NoPictures pictures;
    App app(dialogs, pictures);
    // A wavy row of 41 points across a large picture.
    for (int i = 0; i <= control_capacity; ++i) {
        app.state.control_x[i] = static_cast<float>(200 + 310 * i);
        app.state.control_y[i] = static_cast<float>(5000 + 1800 * std::sin(0.7 * i) + 40 * (i % 3));
    }
    app.state.last_control = control_capacity;
    app.state.curve_kind = setup.kind;
    app.state.tension = setup.tension;
    app.panel.bspline_orders.list_index = setup.list_index;

    bool up = false;
    for (auto _ : bench) {
        // Each drag step moves one point a little, as the move tool does.
        up = !up;
        app.state.control_y[20] += up ? 1.0f : -1.0f;
        generate_curve(app);
        benchmark::DoNotOptimize(app.state.curve_x.data());
        benchmark::DoNotOptimize(app.state.curve_y.data());
        benchmark::ClobberMemory();
    }
}

BENCHMARK_CAPTURE(BM_GenerateCurve, cubic, Setup{CubicSpline})->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_GenerateCurve, bspline_order41, Setup{BSpline, -1})->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_GenerateCurve, bspline_order4, Setup{BSpline, 37})->Unit(benchmark::kMicrosecond);
// Not part of the frame budget's set, shown for the record: orders just below the number of points
// have no Bezier shortcut and are the slowest.
BENCHMARK_CAPTURE(BM_GenerateCurve, bspline_order40, Setup{BSpline, 1})->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_GenerateCurve, bspline_order20, Setup{BSpline, 21})->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_GenerateCurve, tension_0_1, Setup{TensionSpline, -1, 0.1})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_GenerateCurve, tension_100, Setup{TensionSpline, -1, 100})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kurvex

BENCHMARK_MAIN();
