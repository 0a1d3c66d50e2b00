// The view under load, on Qt's offscreen platform:
//  - loading a 6000 x 4500 JPEG until the fitted picture is ready to paint in a 1600 x 1000 box,
//    against djpeg decoding the same file in full;
//  - one MoveControl drag step (handler, curve regeneration and the repaint it causes) and a pointer
//    move with no tool, against a bare repaint of the same widget;
//  - an axis drag step and a MoveControl drag step with the calibration grid off (grid:0) and on
//    (grid:1), at a pointer's pace: the grid follows the axes, so an axis drag redraws it whole at
//    the grid's frame rate.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <memory>

#include "bench_window.h"
#include "big_picture.h"
#include "app/curve_settings.h"
#include "qt/convert.h"
#include "qt/main_window.h"
#include "state/calibration_grid.h"
#include "app/main_window.h"
#include "workspace/cursor.h"
#include "workspace/pointer_tools.h"
#include "app/tool_choice.h"
#include "workspace/rescale.h"

namespace {

using kurvex::bench::big_jpeg;
using kurvex::qt::MainWindow;

std::unique_ptr<MainWindow> make_window() {
    return kurvex::bench::make_bench_window(false);
}

void BM_LoadImage(benchmark::State& state) {
    const std::string path = big_jpeg().toStdString();
    auto w = make_window();
    QImage target(1600, 1200, QImage::Format_RGB32);
    for (auto _ : state) {
        kurvex::show_picture(w->app(), path);
        w->sync();
        // Ready to paint: the picture area renders its fitted picture once.
        w->image_window()->picture()->render(&target);
        benchmark::DoNotOptimize(target.bits());
    }
    state.counters["box_w"] = w->image_window()->picture()->width();
    state.counters["box_h"] = w->image_window()->picture()->height();
}
BENCHMARK(BM_LoadImage)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_DjpegFullDecode(benchmark::State& state) {
    const std::string cmd = "djpeg -outfile /dev/null '" + big_jpeg().toStdString() + "'";
    if (std::system("command -v djpeg >/dev/null 2>&1") != 0) {
        state.SkipWithError("djpeg is not installed (libjpeg-turbo-progs)");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(std::system(cmd.c_str()));
}
BENCHMARK(BM_DjpegFullDecode)->Unit(benchmark::kMillisecond)->Iterations(5);

struct DragScene {
    std::unique_ptr<MainWindow> w = make_window();
    kurvex::qt::PictureArea* area = nullptr;
    DragScene() {
        kurvex::App& app = w->app();
        kurvex::show_picture(app, big_jpeg().toStdString());
        area = w->image_window()->picture();
        // The picture area dragged to 1600 x 1000 pixels, as a corner drag and its release would.
        app.image_window.picture.width = kurvex::qt::to_twips(1600);
        app.image_window.picture.height = kurvex::qt::to_twips(1000);
        kurvex::image_window_release(app);
        w->sync();
        // 41 control points along a wave, B-spline with no order chosen (order 41).
        const float W = app.image_window.picture.width, H = app.image_window.picture.height;
        kurvex::choose_tool(app, kurvex::AddControl);
        for (int i = 0; i <= kurvex::control_capacity; ++i)
            kurvex::picture_press(app, 1, 0, W * (0.05f + 0.9f * i / 40),
                                       H * (0.5f + 0.3f * std::sin(i * 0.5f)));
        app.panel.curve_kinds.list_index = kurvex::BSpline;
        kurvex::curve_kind_chosen(app);
        kurvex::choose_tool(app, kurvex::MoveControl);
        w->sync();
        // Let the picture settle at its new size, as it does a moment after a real resize.
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 400) QApplication::processEvents(QEventLoop::AllEvents, 50);
        area->repaint();
    }
    void settle() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        QApplication::processEvents();
    }
};

DragScene& scene() {
    // Left to the end of the process: the window must not outlive the application object.
    static DragScene* s = new DragScene;
    return *s;
}

void BM_BareRepaint(benchmark::State& state) {
    DragScene& s = scene();
    for (auto _ : state) s.area->repaint();
}
BENCHMARK(BM_BareRepaint)->Unit(benchmark::kMicrosecond);

void BM_MoveControlDragStep(benchmark::State& state) {
    DragScene& s = scene();
    kurvex::App& app = s.w->app();
    kurvex::choose_tool(app, kurvex::MoveControl);
    const int i = 20;
    bool flip = false;
    for (auto _ : state) {
        const float x = app.state.control_x[i] + (flip ? 60.f : -60.f);
        const float y = app.state.control_y[i] + (flip ? 45.f : -45.f);
        flip = !flip;
        kurvex::picture_pointer_move(app, 1, 0, x, y);
        s.w->sync();
        s.settle();  // the repaint the step caused
    }
}

// Where a drag step's time goes: handler, model-to-widget sync, and the repaint it causes.
void BM_DragParts(benchmark::State& state) {
    DragScene& s = scene();
    kurvex::App& app = s.w->app();
    kurvex::choose_tool(app, kurvex::MoveControl);
    bool flip = false;
    double t_handler = 0, t_sync = 0, t_settle = 0;
    QElapsedTimer t;
    for (auto _ : state) {
        const float x = app.state.control_x[20] + (flip ? 60.f : -60.f);
        const float y = app.state.control_y[20] + (flip ? 45.f : -45.f);
        flip = !flip;
        t.start();
        kurvex::picture_pointer_move(app, 1, 0, x, y);
        t_handler += t.nsecsElapsed();
        t.start();
        s.w->sync();
        t_sync += t.nsecsElapsed();
        t.start();
        s.settle();
        t_settle += t.nsecsElapsed();
    }
    state.counters["handler_us"] = t_handler / 1000 / state.iterations();
    state.counters["sync_us"] = t_sync / 1000 / state.iterations();
    state.counters["settle_us"] = t_settle / 1000 / state.iterations();
}

void BM_PointerMoveNoTool(benchmark::State& state) {
    DragScene& s = scene();
    kurvex::App& app = s.w->app();
    app.state.edit_mode = kurvex::NoTool;
    float x = 1000;
    for (auto _ : state) {
        x = x > 20000 ? 1000 : x + 45;
        kurvex::picture_pointer_move(app, 0, 0, x, 5000);
        s.w->sync();
        s.settle();
    }
}

// A drag at a pointer's pace: one step every 8 ms, as a mouse reporting 125 times a second gives,
// with the event loop running between steps as in the window. The grid follows a drag at most 15
// times a second on a timer, so about one step in eight is followed by a grid frame, as in a real
// drag; steps run back to back would see one in a hundred. The figure is the processor time a step
// costs, all of it: the handler, the repaint it causes and any grid frame the event loop ran before
// the next step; waiting for the next step costs none.
class PointerPace {
public:
    static constexpr qint64 kStepNs = 8'000'000;
    explicit PointerPace(benchmark::State& state) : state_(state) { clock_.start(); }
    // Runs the event loop until the next step is due and records the step's processor time.
    void step_done() {
        next_ += kStepNs;
        const qint64 left_ms = (next_ - clock_.nsecsElapsed()) / 1'000'000;
        if (left_ms > 0) {
            QEventLoop loop;
            QTimer::singleShot(int(left_ms), Qt::PreciseTimer, &loop, &QEventLoop::quit);
            loop.exec();
        }
        QApplication::processEvents();
        const double now = cpu_seconds();
        state_.SetIterationTime(now - cpu_);
        cpu_ = now;
    }

private:
    static double cpu_seconds() {
        timespec ts{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
        return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
    }
    benchmark::State& state_;
    QElapsedTimer clock_;
    qint64 next_ = 0;
    double cpu_ = cpu_seconds();
};

// Out and back along a path 40 steps long, 4 pixels a step (500 pixels a second): the number of
// 4-pixel steps from the start after `step` steps. Every run takes the same path from the same place.
float sweep(int step) {
    return float(step % 80 < 40 ? step % 80 : 80 - step % 80);
}

// The x-axis end dragged with "Orthogonal" on, so both axes move every step; the y axis on a log
// scale from 1 to 1000.
void BM_AxisDragStep(benchmark::State& state) {
    DragScene& s = scene();
    kurvex::App& app = s.w->app();
    app.frame.grid_checked = state.range(0) != 0;
    app.panel.axis_values[2].text = "1";
    app.panel.axis_values[3].text = "1000";
    app.panel.log_scale[1].value = 1;
    kurvex::choose_tool(app, kurvex::Axis);
    s.w->sync();
    s.settle();
    static const float x0 = app.image_window.x_axis.X2, y0 = app.image_window.x_axis.Y2;
    int step = 0;
    PointerPace pace(state);
    for (auto _ : state) {
        const float d = sweep(++step);
        kurvex::picture_pointer_move(app, 1, 0, x0 + 60 * d, y0 + 30 * d);
        s.w->sync();
        s.settle();
        pace.step_done();
    }
    state.counters["grid_lines"] = static_cast<double>(kurvex::calibration_grid(app).size());
    kurvex::choose_tool(app, kurvex::MoveControl);
    app.frame.grid_checked = false;
    s.w->sync();
    s.settle();
}

void BM_MoveControlDragStepGrid(benchmark::State& state) {
    DragScene& s = scene();
    kurvex::App& app = s.w->app();
    app.frame.grid_checked = state.range(0) != 0;
    kurvex::choose_tool(app, kurvex::MoveControl);
    s.w->sync();
    s.settle();
    static const float x0 = app.state.control_x[20], y0 = app.state.control_y[20];
    int step = 0;
    PointerPace pace(state);
    for (auto _ : state) {
        const float d = sweep(++step);
        kurvex::picture_pointer_move(app, 1, 0, x0 + 60 * d, y0 + 45 * d);
        s.w->sync();
        s.settle();
        pace.step_done();
    }
    app.frame.grid_checked = false;
    s.w->sync();
    s.settle();
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::RegisterBenchmark("BM_MoveControlDragStep", BM_MoveControlDragStep)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_DragParts", BM_DragParts)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_PointerMoveNoTool", BM_PointerMoveNoTool)->Unit(benchmark::kMicrosecond);
    // Off and on alternate, twice, so that drift in the machine's load shows as a spread.
    for (int i = 0; i < 2; ++i) {
        // 240 steps (three times out and back) at the pointer's pace take two seconds, with about
        // 29 grid frames.
        for (auto* b :
             {benchmark::RegisterBenchmark("BM_AxisDragStep", BM_AxisDragStep),
              benchmark::RegisterBenchmark("BM_MoveControlDragStepGrid", BM_MoveControlDragStepGrid)})
            b->ArgName("grid")
                ->Arg(0)
                ->Arg(1)
                ->Unit(benchmark::kMicrosecond)
                ->UseManualTime()
                ->Iterations(240);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
