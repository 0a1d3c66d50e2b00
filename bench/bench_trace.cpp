// A trace across a 6000 x 4500 JPEG chart, from the press to the filled table in the window,
// against djpeg decoding the same file in full, in the same run: the trace's time is divided by
// a djpeg run made between its iterations (counter ratio_to_djpeg), and the memory the trace
// takes beyond what the window held before is read from the peak resident size (peak_extra_MB).
// Runs on the display given (DISPLAY, e.g. Xvfb), or offscreen when there is none.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "bench_window.h"
#include "chart_writers.h"
#include "qt/convert.h"
#include "qt/main_window.h"
#include "state/transform.h"
#include "ui/main_window.h"
#include "workspace/pointer_tools.h"
#include "workspace/tool_choice.h"

namespace {

constexpr int kW = 6000, kH = 4500;
constexpr double kLeft = 300, kRight = 5700, kTop = 300, kBottom = 4200;

double curve_y(double x) {
    return 2250 - 1500 * std::sin(2 * std::numbers::pi * x / 4000);
}

// A chart as a scan gives it: white paper with a little noise, grey grid lines, the axes, and a
// blue curve six pixels wide with soft edges. Written row by row.
std::string make_chart(const std::string& dir) {
    const std::string path = dir + "/trace-6000x4500.jpg";
    std::vector<double> fy(kW), slope(kW);
    for (int x = 0; x < kW; ++x) {
        fy[std::size_t(x)] = curve_y(x + 0.5);
        slope[std::size_t(x)] = (curve_y(x + 1) - curve_y(x)) / 1;
    }
    unsigned noise = 12345;
    kurvex::bench::jpeg_rows(path, kW, kH, [&](int y, unsigned char* row) {
        for (int x = 0; x < kW; ++x) {
            noise = noise * 1103515245u + 12345u;
            double r = 250 + double((noise >> 16) % 7) - 3, g = r, b = r;
            const bool axis = (std::abs(x - kLeft) < 3 && y >= kTop && y <= kBottom) ||
                              (std::abs(y - kBottom) < 3 && x >= kLeft && x <= kRight);
            if (axis)
                r = g = b = 20;
            else if ((x - int(kLeft)) % 540 < 3 || (y - int(kTop)) % 390 < 3)
                r = g = b = 170;
            if (x >= kLeft && x <= kRight) {
                const double d = std::abs(y + 0.5 - fy[std::size_t(x)]) /
                                 std::sqrt(1 + slope[std::size_t(x)] * slope[std::size_t(x)]);
                const double cover = std::clamp(3.5 - d, 0.0, 1.0);
                r += cover * (31 - r), g += cover * (119 - g), b += cover * (180 - b);
            }
            row[std::size_t(x) * 3] = static_cast<unsigned char>(r);
            row[std::size_t(x) * 3 + 1] = static_cast<unsigned char>(g);
            row[std::size_t(x) * 3 + 2] = static_cast<unsigned char>(b);
        }
    });
    return path;
}

QTemporaryDir& temp_dir() {
    static QTemporaryDir dir;
    return dir;
}

const std::string& chart() {
    static const std::string path = make_chart(temp_dir().path().toStdString());
    return path;
}

double seconds_of(const std::string& command) {
    const auto t0 = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_TracePressToTable(benchmark::State& state) {
    const std::string path = chart();
    const std::string djpeg = "djpeg -outfile /dev/null '" + path + "' > /dev/null 2>&1";
    if (std::system("command -v djpeg > /dev/null 2>&1") != 0) {
        state.SkipWithError("djpeg is not installed");
        return;
    }
    const auto window = kurvex::bench::make_bench_window(true);
    kurvex::qt::MainWindow& w = *window;
    kurvex::App& app = w.app();
    if (!kurvex::loadimage(app, path)) {
        state.SkipWithError("the picture did not load");
        return;
    }
    const double kx = app.form1.Picture1.width / kW, ky = app.form1.Picture1.height / kH;
    app.form1.Line_x = {float(kLeft * kx), float(kBottom * ky), float(kRight * kx), float(kBottom * ky)};
    app.form1.Line_y = {float(kLeft * kx), float(kBottom * ky), float(kLeft * kx), float(kTop * ky)};
    const char* values[] = {"0", "10", "0", "100"};
    for (int i = 0; i < 4; ++i) app.Form2.Text4[i].text = values[i];
    kurvex::compute_transform(app);
    kurvex::Option1_Click(app, kurvex::Trace);
    w.sync();
    QApplication::processEvents();

    double traced = 0, decoded = 0;
    long extra_kb = 0;
    for (auto _ : state) {
        state.PauseTiming();
        app.state.next_digitized_row = 1;  // room for a whole trace each time
        decoded += seconds_of(djpeg);
        const long before = kurvex::bench::status_kib("VmRSS:");
        std::ofstream("/proc/self/clear_refs") << "5";  // restarts the peak resident size
        const auto t0 = std::chrono::steady_clock::now();
        state.ResumeTiming();

        app.history.before_event(app);
        kurvex::Picture1_MouseDown(app, 1, 0, float(1000 * kx), float(curve_y(1000) * ky));
        app.history.after_event(app, kurvex::Gesture::Press);
        w.sync();  // the table and the markers as shown
        QApplication::processEvents();

        state.PauseTiming();
        traced += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        extra_kb = std::max(extra_kb, kurvex::bench::status_kib("VmHWM:") - before);
        if (app.state.next_digitized_row != 101) state.SkipWithError(app.Form2.Text3.text.c_str());
        state.ResumeTiming();
    }
    state.counters["ratio_to_djpeg"] = traced / decoded;
    state.counters["djpeg_ms"] = 1000 * decoded / double(state.iterations());
    state.counters["peak_extra_MB"] = double(extra_kb) / 1024;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::RegisterBenchmark("BM_TracePressToTable/6000x4500.jpg", BM_TracePressToTable)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5)
        ->UseRealTime();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
