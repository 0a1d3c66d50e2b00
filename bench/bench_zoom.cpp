// Zoom, the magnifier and undo under load, on Qt's offscreen platform (unless QT_QPA_PLATFORM
// says otherwise), with the 6000 x 4500 JPEG in a 1600 x 1000 image window:
//  - BM_FittedRepaint: a full repaint of the fitted picture, the reference for the others;
//    BM_FittedUpdate the same repaint through the event loop, the reference for a scroll step;
//  - BM_ScrollStep400: zoomed to 4 times the picture's own pixels, one wheel step (three lines)
//    and the repaint it causes: sweep:0 down and up again within the band read, sweep:1 down the
//    whole picture and back to the top, what it moves into included: made from the picture's
//    planes in tiles (tiles_made_per_step, 64 x 64 own pixels each), which a view zoomed past
//    the picture's own size holds once they are read (planes_ready_ms after the zoom), or else
//    decoded in bands (band_reads_per_step);
//  - BM_PointerMove/magnifier:0 and :1: a pointer move over the fitted picture with no tool,
//    without and with the loupe following it (BM_LoupeRepaint: the loupe's own paint); the
//    loupe's colours are made from the picture's planes in tiles and kept, so moves back over an
//    area make none (tiles_made_per_move: how many were made, 16 KB each);
//  - BM_FirstLoupe/cached:1: the pointer jumps to another spot of the area the loupe has shown,
//    and the loupe is painted there; cached:0 jumps to a spot of the picture never shown before,
//    so every loupe makes its colours anew (from the picture's planes, which the loupe holds
//    once they are read: planes_ready_ms is how long that took after the loupe was turned on);
//  - BM_UndoStep: an undo or a redo of the last of 41 control points of a B-spline (the core's
//    step; the repaint it causes is the reference's kind of cost).
//  - BM_ZoomStepBelowOwn/level:1: on a 27 MP PNG (6000 x 4500) zoomed to 0.32 of its own pixels,
//    one zoom step in or out (between 0.32 and 0.4), from the step to the sharp picture painted
//    (a band at the box's own scale); the level kept from the first step below the own pixels
//    gives it. level:0 is the same with no level kept: each step's band is read from the file
//    once the zoom has settled (ratio_to_file_read, of the same run, is level:1 / level:0).
// Ratios are of figures of the same run.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <cmath>
#include <memory>

#include "bench_window.h"
#include "big_picture.h"
#include "app/curve_settings.h"
#include "qt/convert.h"
#include "qt/main_window.h"
#include "app/main_window.h"
#include "workspace/cursor.h"
#include "workspace/magnifier.h"
#include "workspace/pointer_tools.h"
#include "app/tool_choice.h"
#include "workspace/zoom.h"

namespace {

using kurvex::qt::MainWindow;
using kurvex::qt::to_twips;

using kurvex::bench::settle;
using kurvex::bench::wait;

struct Scene {
    std::unique_ptr<MainWindow> w = std::make_unique<MainWindow>();
    kurvex::qt::PictureArea* area = nullptr;
    QScrollArea* scroll = nullptr;
    Scene() {
        w->platform().intercept_message = [](const std::string&, const std::string&) {};
        w->resize(1900, 1250);
        w->start(QSize(1900, 1250));
        w->show();
        kurvex::App& app = w->app();
        app.image_window.window.width = to_twips(1600);
        app.image_window.window.height = to_twips(1000);
        w->sync();
        kurvex::show_picture(app, kurvex::bench::big_jpeg().toStdString());
        w->sync();
        area = w->image_window()->picture();
        scroll = w->image_window()->scroll_area();
        fit();
    }
    kurvex::App& app() { return w->app(); }
    // Forgets the bands read so far, so that each figure counts its own reads.
    void forget_bands() {
        kurvex::show_picture(app(), kurvex::bench::big_jpeg().toStdString());
        w->sync();
        fit();
    }
    void fit() {
        float x = 0, y = 0;
        kurvex::zoom_fit(app(), x, y);
        w->sync();
        wait(300);
        area->repaint();
    }
    // The box at `times` the picture's own pixels, scrolled to the top left. Past the picture's
    // own size a JPEG's planes are read in the background: waits for them, and keeps how long
    // they took.
    void zoom_to(double times) {
        float x = 0, y = 0;
        kurvex::zoom_picture(app(), times * app().image_window.picture.own_width / app().image_window.picture.width, x, y);
        QElapsedTimer t;
        t.start();
        w->sync();
        wait(300);
        while (times >= 1 && !area->planes() && t.elapsed() < 5000) QApplication::processEvents(QEventLoop::AllEvents, 2);
        planes_ms = double(t.nsecsElapsed()) / 1e6;
        scroll->horizontalScrollBar()->setValue(0);
        scroll->verticalScrollBar()->setValue(0);
        settle();
    }
    void move(QPointF at) {
        QMouseEvent e(QEvent::MouseMove, at, area->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(area, &e);
        settle();
    }
    // Turned on, the loupe reads a JPEG's planes in the background: waits for them, and keeps
    // how long they took.
    void magnifier(bool on) {
        if (app().frame.magnifier_checked != on) kurvex::menu_view_magnifier(app());
        QElapsedTimer t;
        t.start();
        w->sync();
        settle();
        while (on && !area->planes() && t.elapsed() < 5000) QApplication::processEvents(QEventLoop::AllEvents, 2);
        planes_ms = double(t.nsecsElapsed()) / 1e6;
    }
    double planes_ms = 0;
};

Scene& scene() {
    // Left to the end of the process: the window must not outlive the application object.
    static Scene* s = new Scene;
    return *s;
}

const std::string& big_png() {
    static QTemporaryDir dir;
    static const std::string path = [] {
        kurvex::bench::make_pictures(dir.path().toStdString(), 6000, 4500, "png");
        return dir.path().toStdString() + "/chart-6000x4500.png";
    }();
    return path;
}

double g_step_with_level_ms = 0;

void BM_ZoomStepBelowOwn(benchmark::State& state) {
    const bool level = state.range(0) != 0;
    const auto w = kurvex::bench::make_bench_window(false);
    kurvex::App& a = w->app();
    if (!kurvex::show_picture(a, big_png())) {
        state.SkipWithError("the picture did not load");
        return;
    }
    w->sync();
    wait(300);
    kurvex::qt::PictureArea* area = w->image_window()->picture();
    area->keep_level(level);
    // The scale a zoomed paint reads its band at (as the view works it out).
    const auto sharp = [&] {
        const double fx = 6000.0 / area->width(), fy = 4500.0 / area->height();
        return !area->zoom_band().empty() && area->zoom_band().scale() == std::min(1.0, 1 / std::max(fx, fy));
    };
    const auto step = [&](double factor) {
        float x = 0, y = 0;
        kurvex::zoom_picture(a, factor, x, y);
        w->sync();
        QElapsedTimer t;
        t.start();
        do
            settle();
        while (!sharp() && t.elapsed() < 10000);
        return double(t.nsecsElapsed()) / 1e6;
    };
    while (a.image_window.picture.width < 0.3 * a.image_window.picture.own_width) step(kurvex::kZoomStep);
    bool in = true;
    double total = 0;
    for (auto _ : state) {
        const double ms = step(in ? kurvex::kZoomStep : 1 / kurvex::kZoomStep);
        if (!sharp()) state.SkipWithError("the sharp picture did not come");
        total += ms;
        in = !in;
    }
    const double mean = total / double(state.iterations());
    state.counters["to_sharp_ms"] = mean;
    if (level)
        g_step_with_level_ms = mean;
    else if (g_step_with_level_ms > 0)
        state.counters["ratio_to_file_read"] = g_step_with_level_ms / mean;
}

void BM_FittedRepaint(benchmark::State& state) {
    Scene& s = scene();
    s.fit();
    for (auto _ : state) s.area->repaint();
    state.counters["box_w"] = s.area->width();
    state.counters["box_h"] = s.area->height();
}

// The same repaint as the window does it: asked for, then done by the event loop, as a scroll
// step's repaint is; the like-for-like reference for BM_ScrollStep400.
void BM_FittedUpdate(benchmark::State& state) {
    Scene& s = scene();
    s.fit();
    settle();
    for (auto _ : state) {
        s.area->update();
        settle();
    }
}
void BM_ScrollStep400(benchmark::State& state) {
    Scene& s = scene();
    s.magnifier(false);
    s.forget_bands();
    s.zoom_to(4);
    QScrollBar* bar = s.scroll->verticalScrollBar();
    const int step = bar->singleStep() * QApplication::wheelScrollLines();
    s.scroll->horizontalScrollBar()->setValue(s.scroll->horizontalScrollBar()->maximum() / 2);
    settle();
    const int reads = s.area->zoom_band().decodes();
    const auto tiles = [&] { return s.area->tiles() ? double(s.area->tiles()->tiles_made()) : 0.0; };
    const double made = tiles();
    const double planes_ms = s.planes_ms;
    const bool sweep = state.range(0) != 0;
    bar->setValue(bar->maximum() / 2);
    settle();
    int dir = 1;
    for (auto _ : state) {
        if (sweep) {
            bar->setValue(bar->value() >= bar->maximum() ? 0 : bar->value() + step);
        } else {
            // Down and up again within the band read at the start.
            dir = -dir;
            bar->setValue(bar->value() + dir * step);
        }
        settle();
    }
    state.counters["box_w"] = s.area->width();
    state.counters["step_px"] = step;
    state.counters["band_reads_per_step"] = double(s.area->zoom_band().decodes() - reads) / double(state.iterations());
    state.counters["tiles_made_per_step"] = (tiles() - made) / double(state.iterations());
    state.counters["planes_ready_ms"] = planes_ms;
    s.fit();
}

void BM_PointerMove(benchmark::State& state) {
    Scene& s = scene();
    s.app().state.edit_mode = kurvex::NoTool;
    s.forget_bands();
    s.magnifier(state.range(0) != 0);
    // Back and forth along 260 pixels of the fitted picture (about 1000 own pixels), a few pixels
    // a move, from the middle.
    double x = 530, dx = 7;
    s.move(QPointF(x, 450));
    const int reads = s.area->loupe_band().decodes();
    const int paints = s.w->image_window()->loupe()->paints();
    const auto tiles = [&] { return s.area->tiles() ? double(s.area->tiles()->tiles_made()) : 0.0; };
    const double made = tiles();
    for (auto _ : state) {
        if (x + dx > 660 || x + dx < 400) dx = -dx;
        x += dx;
        s.move(QPointF(x, 450 + 40 * std::sin(x / 50)));
    }
    state.counters["band_reads_per_move"] = double(s.area->loupe_band().decodes() - reads) / double(state.iterations());
    state.counters["paints_per_move"] = double(s.w->image_window()->loupe()->paints() - paints) / double(state.iterations());
    state.counters["tiles_made_per_move"] = (tiles() - made) / double(state.iterations());
    state.counters["loupe_shown"] = s.w->image_window()->loupe()->isVisible();
    s.magnifier(false);
}

void BM_FirstLoupe(benchmark::State& state) {
    Scene& s = scene();
    s.app().state.edit_mode = kurvex::NoTool;
    s.forget_bands();
    s.magnifier(true);
    const bool cached = state.range(0) != 0;
    // Spots of the band read around the first (bands are 2048 own pixels, about 540 box pixels,
    // a side; these are at most 120 box pixels apart), or far corners of the picture.
    const QPointF near[] = {{530, 450}, {470, 400}, {590, 500}, {480, 500}, {580, 400}};
    // Each far spot more than a tile (64 own pixels, 17 box pixels) from every other.
    const auto far = [](std::size_t i) { return QPointF(60 + double(i * 173 % 1200), 60 + double(i * 97 % 850)); };
    s.move(cached ? near[0] : far(0));
    const double made = s.area->tiles() ? double(s.area->tiles()->tiles_made()) : 0.0;
    const int reads = s.area->loupe_band().decodes();
    const int paints = s.w->image_window()->loupe()->paints();
    std::size_t i = 0;
    for (auto _ : state) {
        ++i;
        // The loupe paints itself where it goes, within the move (paints_per_loupe).
        s.move(cached ? near[i % std::size(near)] : far(i));
    }
    state.counters["band_reads_per_loupe"] = double(s.area->loupe_band().decodes() - reads) / double(state.iterations());
    state.counters["planes_ready_ms"] = s.planes_ms;
    if (s.area->tiles())
        state.counters["tiles_made_per_loupe"] = (double(s.area->tiles()->tiles_made()) - made) / double(state.iterations());
    state.counters["planes_held"] = bool(s.area->planes());
    state.counters["paints_per_loupe"] = double(s.w->image_window()->loupe()->paints() - paints) / double(state.iterations());
    state.counters["loupe_shown"] = s.w->image_window()->loupe()->isVisible();
    s.magnifier(false);
}

// Where a magnifier move's time goes: the loupe painted where it is, with nothing else.
void BM_LoupeRepaint(benchmark::State& state) {
    Scene& s = scene();
    s.forget_bands();
    s.magnifier(true);
    s.move(QPointF(530, 450));
    s.move(QPointF(531, 450));
    for (auto _ : state) s.w->image_window()->loupe()->repaint();
    s.magnifier(false);
}

void BM_UndoStep(benchmark::State& state) {
    Scene& s = scene();
    kurvex::App& app = s.app();
    const float W = app.image_window.picture.width, H = app.image_window.picture.height;
    kurvex::choose_tool(app, kurvex::AddControl);
    app.panel.curve_kinds.list_index = kurvex::BSpline;
    kurvex::curve_kind_chosen(app);
    // Each point added as the window adds it, as one step of the history.
    for (int i = 0; i <= kurvex::control_capacity; ++i) {
        app.history.before_event(app);
        kurvex::picture_press(app, 1, 0, W * (0.05f + 0.9f * i / 40), H * (0.5f + 0.3f * std::sin(i * 0.5f)));
        app.history.after_event(app, kurvex::Gesture::Single);
    }
    s.w->sync();
    settle();
    if (!app.history.can_undo()) {
        state.SkipWithError("nothing to undo");
        return;
    }
    bool undo = true;
    for (auto _ : state) {
        if (undo)
            app.history.undo(app);
        else
            app.history.redo(app);
        undo = !undo;
    }
    state.counters["control_points"] = app.state.last_control + 1;
}

}  // namespace

int main(int argc, char** argv) {
    kurvex::bench::take_huge_pages_switch(argc, argv);
    // Offscreen unless told otherwise (QT_QPA_PLATFORM=xcb with a display runs it on X).
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::RegisterBenchmark("BM_FittedRepaint", BM_FittedRepaint)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_FittedUpdate", BM_FittedUpdate)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_ScrollStep400", BM_ScrollStep400)->ArgName("sweep")->Arg(0)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_ScrollStep400", BM_ScrollStep400)->ArgName("sweep")->Arg(1)->Unit(benchmark::kMicrosecond)->Iterations(600);
    benchmark::RegisterBenchmark("BM_PointerMove", BM_PointerMove)->ArgName("magnifier")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_FirstLoupe", BM_FirstLoupe)->ArgName("cached")->Arg(1)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_FirstLoupe", BM_FirstLoupe)->ArgName("cached")->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(10);
    benchmark::RegisterBenchmark("BM_LoupeRepaint", BM_LoupeRepaint)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_UndoStep", BM_UndoStep)->Unit(benchmark::kMicrosecond);
    for (const int level : {1, 0})
        benchmark::RegisterBenchmark("BM_ZoomStepBelowOwn", BM_ZoomStepBelowOwn)
            ->ArgName("level")
            ->Arg(level)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(10)
            ->UseRealTime();
    // The reference again at the end, so that drift in the machine's load shows as a spread.
    benchmark::RegisterBenchmark("BM_FittedRepaint", BM_FittedRepaint)->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
