// A project of 20 series x 10 000 points (200 000 in all), in the window on a 6000 x 4500 JPEG:
//  - BM_BareRepaint: a full repaint of the fitted picture with every series hidden, the reference;
//  - BM_DragStep: one point dragged by a step with every series drawn, the event and the repaint
//    it causes (counter ratio_to_bare, from the reference measured first in the same run);
//  - BM_UndoStep: undo and redo of a single-point edit (counter ratio_to_bare);
//  - BM_HistoryMemory: 500 single-point edits as undo steps, and the resident memory they add
//    (counter added_mb);
//  - BM_OpenAndExport: the headless export opening the project and writing every series as CSV,
//    long and wide, in one iteration.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <cmath>
#include <filesystem>
#include <sstream>

#include "app/headless_export.h"
#include "app/main_window.h"
#include "app/project_file.h"
#include "app/series_commands.h"
#include "app/tool_choice.h"
#include "bench_window.h"
#include "big_picture.h"
#include "qt/main_window.h"
#include "workspace/calibration.h"
#include "workspace/document_frame.h"
#include "workspace/markers_tables.h"
#include "workspace/pointer_tools.h"
#include "workspace/zoom.h"

namespace {

using kurvex::qt::MainWindow;

// Twenty curves of ten thousand points each, 200 000 in all; kPoints also bounds the point indices
// chosen in BM_HistoryMemory, so (i * 37) % kPoints stays within 0 to 9 999.
constexpr int kSeries = 20;
constexpr int kPoints = 10000;

using kurvex::bench::settle;
using kurvex::bench::wait;

// One window shared by every benchmark, with the big JPEG calibrated from 0 to 10 and 0 to 100 and
// filled with the series; bare_us stays 0 until BM_BareRepaint sets it, and while it is 0 the
// ratio_to_bare counters are left out.
struct Scene {
    std::unique_ptr<MainWindow> w = kurvex::bench::make_bench_window(false);
    kurvex::qt::PictureArea* area = nullptr;
    double bare_us = 0;
    Scene() {
        kurvex::App& app = w->app();
        kurvex::show_picture(app, kurvex::bench::big_jpeg().toStdString());
        w->sync();
        float x = 0, y = 0;
        kurvex::zoom_fit(app, x, y);
        const char* values[] = {"0", "10", "0", "100"};
        for (int i = 0; i < 4; ++i) app.panel.axis_values[std::size_t(i)].text = values[i];
        kurvex::compute_transform(app);
        // Points span 5 % to 95 % of the frame's width and, since the sine term runs from 0.05 to
        // 0.95, 14 % to 86 % of its height; point 5000 sits at half the width.
        const double W = kurvex::frame_width(app), H = kurvex::frame_height(app);
        // Twenty curves across the picture, each of ten thousand points.
        for (int s = 0; s < kSeries; ++s) {
            // The first series is the one the app already holds; each later one is added before
            // its points are pushed through edit_current().
            if (s > 0) kurvex::new_series(app, "series " + std::to_string(s + 1));
            kurvex::PointList& points = app.state.series.edit_current().points;
            for (int i = 0; i < kPoints; ++i) {
                const double t = double(i) / kPoints;
                const double px = W * (0.05 + 0.9 * t);
                const double py = H * (0.1 + 0.8 * (0.5 + 0.45 * std::sin(6.28 * t + s * 0.3)));
                points.push_back(kurvex::new_point(app, float(px), float(py)));
            }
        }
        kurvex::show_current_series(app);
        kurvex::choose_tool(app, kurvex::AddPoint);
        w->sync();
        area = w->image_window()->picture();
        wait(300);
        area->repaint();
    }
    kurvex::App& app() { return w->app(); }
    // Shows or hides every series by choosing each in turn, then leaves the last one chosen, so
    // the drag, undo and history benchmarks all edit series 20.
    void shown(bool on) {
        for (std::size_t i = 0; i < app().state.series.count(); ++i) {
            app().state.series.choose(i);
            kurvex::show_series(app(), on);
        }
        app().state.series.choose(app().state.series.count() - 1);
        w->sync();
        settle();
    }
};

// The wall time of one iteration so far, in microseconds, from the clock started with the loop.
QElapsedTimer step_clock;
long steps = 0;
double per_step_us(const benchmark::State&) { return double(step_clock.nsecsElapsed()) / 1e3 / double(std::max(1L, steps)); }

Scene& scene() {
    // Built on first use, before any timed loop starts, so loading the picture and making 200 000
    // points are never timed.
    static Scene* s = new Scene;  // left to the end of the process, like the application
    return *s;
}

// Runs first in registration order, so bare_us is set before the ratios are taken; the series are
// shown again afterwards so later benchmarks draw them all.
void BM_BareRepaint(benchmark::State& state) {
    Scene& s = scene();
    s.shown(false);
    QElapsedTimer t;
    long n = 0;
    t.start();
    for (auto _ : state) {
        s.area->repaint();
        ++n;
    }
    s.bare_us = double(t.nsecsElapsed()) / 1e3 / double(std::max(1L, n));
    s.shown(true);
}

void BM_DragStep(benchmark::State& state) {
    Scene& s = scene();
    kurvex::App& app = s.app();
    // Point 5000 of the current series lies mid-curve. It is turned into box coordinates and then
    // pixels, so the press lands on it.
    const kurvex::SeriesPoint p = app.state.series.current().points[5000];
    const kurvex::ImagePoint at = kurvex::to_box(app, p.x, p.y);
    const QPointF start(kurvex::qt::to_px(at.x), kurvex::qt::to_px(at.y));
    QMouseEvent press(QEvent::MouseButtonPress, start, s.area->mapToGlobal(start), Qt::LeftButton, Qt::LeftButton,
                      Qt::ControlModifier);
    QApplication::sendEvent(s.area, &press);
    settle();
    bool flip = false;
    steps = 0;
    step_clock.start();
    for (auto _ : state) {
        ++steps;
        // Alternates between (-3, -2) and (+3, +2) from the start, so the point swings around its
        // place instead of drifting across the picture.
        const QPointF to = start + QPointF(flip ? 3 : -3, flip ? 2 : -2);
        flip = !flip;
        QMouseEvent move(QEvent::MouseMove, to, s.area->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                         Qt::ControlModifier);
        QApplication::sendEvent(s.area, &move);
        settle();
    }
    QMouseEvent release(QEvent::MouseButtonRelease, start, s.area->mapToGlobal(start), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(s.area, &release);
    settle();
    state.counters["points"] = double(app.state.series.total_points());
    // Each step's event and repaint, divided by one bare repaint.
    if (s.bare_us > 0) state.counters["ratio_to_bare"] = per_step_us(state) / s.bare_us;
}

void BM_UndoStep(benchmark::State& state) {
    Scene& s = scene();
    kurvex::App& app = s.app();
    // A single-point edit, moving point 100 thirty units right, recorded as one undo step between
    // before_event and after_event.
    app.history.before_event(app);
    kurvex::select_point(app, 100);
    kurvex::move_selected_point(app, app.state.series.current().points[100].x + 30,
                                app.state.series.current().points[100].y);
    app.history.after_event(app, kurvex::Gesture::Single);
    bool undo = true;
    steps = 0;
    step_clock.start();
    for (auto _ : state) {
        ++steps;
        // Undo and redo alternate, so an odd number of iterations leaves the edit undone.
        if (undo)
            app.history.undo(app);
        else
            app.history.redo(app);
        undo = !undo;
    }
    if (s.bare_us > 0) state.counters["ratio_to_bare"] = per_step_us(state) / s.bare_us;
}

void BM_HistoryMemory(benchmark::State& state) {
    Scene& s = scene();
    kurvex::App& app = s.app();
    long added_kb = 0;
    for (auto _ : state) {
        // Resident memory read before and after 500 recorded edits; Iterations(1) gives one
        // reading. For example, i = 300 selects point 11 100 % 10 000 = 1 100.
        const long before = kurvex::bench::status_kib("VmRSS:");
        for (int i = 0; i < 500; ++i) {
            app.history.before_event(app);
            kurvex::select_point(app, long((i * 37) % kPoints));
            const kurvex::SeriesPoint& p = app.state.series.current().points[std::size_t(app.state.selected_point)];
            kurvex::move_selected_point(app, p.x + 15, p.y);
            app.history.after_event(app, kurvex::Gesture::Single);
        }
        added_kb = kurvex::bench::status_kib("VmRSS:") - before;
    }
    state.counters["added_mb"] = double(added_kb) / 1024.0;
}

void BM_OpenAndExport(benchmark::State& state) {
    Scene& s = scene();
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "kurvex-bench-series";
    std::filesystem::create_directories(dir);
    const std::string project = (dir / "series.dig").string();
    // Writes the scene as it stands after the earlier benchmarks, edits included.
    if (!kurvex::write_project_file(s.app(), project)) {
        state.SkipWithError("the project could not be written");
        return;
    }
    for (auto _ : state) {
        std::ostringstream err;
        // Both layouts are exported in every iteration; err collects the messages of both, and the
        // whole text becomes the skip message.
        for (kurvex::CsvLayout layout : {kurvex::CsvLayout::Long, kurvex::CsvLayout::Wide}) {
            kurvex::ExportJob job;
            job.project = project;
            job.csv = (dir / (layout == kurvex::CsvLayout::Long ? "long.csv" : "wide.csv")).string();
            job.csv_layout = layout;
            if (kurvex::run_headless_export(job, err) != 0) state.SkipWithError(err.str().c_str());
        }
    }
    // Taken before the folder, project included, is removed.
    state.counters["file_mb"] = double(std::filesystem::file_size(project)) / 1048576.0;
    std::filesystem::remove_all(dir);
}

}  // namespace

int main(int argc, char** argv) {
    // Offscreen unless a platform was chosen, so the benchmark runs without a display.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Order matters: BM_BareRepaint must come before BM_DragStep and BM_UndoStep, which divide by
    // its bare_us.
    benchmark::RegisterBenchmark("BM_BareRepaint", BM_BareRepaint)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_DragStep", BM_DragStep)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_UndoStep", BM_UndoStep)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_HistoryMemory", BM_HistoryMemory)->Unit(benchmark::kMillisecond)->Iterations(1);
    benchmark::RegisterBenchmark("BM_OpenAndExport", BM_OpenAndExport)->Unit(benchmark::kMillisecond)->Iterations(3);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
