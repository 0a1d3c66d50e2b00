// A trace across a 6000 x 4500 JPEG chart, and a marker search over a scatter plot of that size,
// from the press to the filled table in the window,
// against djpeg decoding the same file in full, in the same run: the trace's time is divided by
// a djpeg run made between its iterations (counter ratio_to_djpeg, of the clock), the median
// iteration's processor time of each side is given (cpu_ms, djpeg_cpu_ms: this process's every
// thread, djpeg's own) with their ratio (cpu_ratio_to_djpeg), and the memory the trace
// takes beyond what the window held before is read from the peak resident size (peak_extra_MB).
// The same for a 20000 x 15000 PNG of the chart (BM_TraceLargePng, ratio_to_pngtopnm), which a
// trace reads in rows, and of the scatter plot (BM_MarkersLargePng), which a marker search reads
// in bands of rows.
// Runs on the display given (DISPLAY, e.g. Xvfb), or offscreen when there is none.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <time.h>

#include <QApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <functional>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "bench_window.h"
#include "decode/writers.h"
#include "qt/convert.h"
#include "qt/main_window.h"
#include "state/transform.h"
#include "app/main_window.h"
#include "workspace/pointer_tools.h"
#include "app/tool_choice.h"
#include "workspace/calibration.h"

namespace {

// A chart drawn at 6000 x 4500 and the same chart at any scale: every length grows with it.
struct ChartSize {
    int width, height;
    double scale() const { return width / 6000.0; }
    double left() const { return 300 * scale(); }
    double right() const { return 5700 * scale(); }
    double top() const { return 300 * scale(); }
    double bottom() const { return 4200 * scale(); }
    double curve_y(double x) const {
        return scale() * (2250 - 1500 * std::sin(2 * std::numbers::pi * x / (4000 * scale())));
    }
};

// A chart as a scan gives it: white paper with a little noise, grey grid lines, the axes, and a
// blue curve six pixels wide (at 6000 x 4500) with soft edges. Written row by row, as a JPEG or,
// with png set, as a PNG.
// One pixel of a chart's row, its channels blended in doubles.
void put_pixel(unsigned char* row, int x, double r, double g, double b) {
    row[std::size_t(x) * 3] = static_cast<unsigned char>(r);
    row[std::size_t(x) * 3 + 1] = static_cast<unsigned char>(g);
    row[std::size_t(x) * 3 + 2] = static_cast<unsigned char>(b);
}

// Writes a drawn chart as a PNG or as a JPEG of quality 90, and gives its path.
std::string write_chart(const std::string& path, int w, int h, bool png,
                        const std::function<void(int y, unsigned char* row)>& row_of) {
    if (png)
        kurvex::testing::write_png_rows(path, w, h, 1, row_of);
    else
        kurvex::testing::write_jpeg_rows(path, w, h, 90, row_of);
    return path;
}

// The paper of a drawn chart, pixel by pixel in reading order: a little noise, the axes in near
// black and the grid in grey.
class ChartPaper {
public:
    explicit ChartPaper(const ChartSize& c)
        : c_(c), grid_x_(int(540 * c.scale())), grid_y_(int(390 * c.scale())), half_axis_(3 * c.scale()),
          grid_width_(3 * c.scale()) {}
    double grey(int x, int y) {
        noise_ = noise_ * 1103515245u + 12345u;
        const bool axis = (std::abs(x - c_.left()) < half_axis_ && y >= c_.top() && y <= c_.bottom()) ||
                          (std::abs(y - c_.bottom()) < half_axis_ && x >= c_.left() && x <= c_.right());
        if (axis) return 20;
        if ((x - int(c_.left())) % grid_x_ < grid_width_ || (y - int(c_.top())) % grid_y_ < grid_width_) return 170;
        return 250 + double((noise_ >> 16) % 7) - 3;
    }

private:
    const ChartSize& c_;
    int grid_x_, grid_y_;
    double half_axis_, grid_width_;
    unsigned noise_ = 12345;
};

std::string make_chart(const std::string& dir, const ChartSize& c, bool png) {
    const int w = c.width, h = c.height;
    const double s = c.scale();
    const std::string path = dir + "/trace-" + std::to_string(w) + "x" + std::to_string(h) + (png ? ".png" : ".jpg");
    std::vector<double> fy(static_cast<std::size_t>(w)), slope(static_cast<std::size_t>(w));
    for (int x = 0; x < w; ++x) {
        fy[std::size_t(x)] = c.curve_y(x + 0.5);
        slope[std::size_t(x)] = (c.curve_y(x + 1) - c.curve_y(x)) / 1;
    }
    const double half_line = 3.5 * s;
    ChartPaper paper(c);
    const auto row_of = [&](int y, unsigned char* row) {
        for (int x = 0; x < w; ++x) {
            double r = paper.grey(x, y), g = r, b = r;
            if (x >= c.left() && x <= c.right()) {
                const double d = std::abs(y + 0.5 - fy[std::size_t(x)]) /
                                 std::sqrt(1 + slope[std::size_t(x)] * slope[std::size_t(x)]);
                const double cover = std::clamp(half_line - d, 0.0, 1.0);
                r += cover * (31 - r), g += cover * (119 - g), b += cover * (180 - b);
            }
            put_pixel(row, x, r, g, b);
        }
    };
    return write_chart(path, w, h, png, row_of);
}

// A scatter plot on the same paper: filled blue discs 28 pixels across (at 6000 x 4500), ten
// rows of twenty inside the plot, and one more in a legend outside it.
std::vector<std::pair<double, double>> scatter_centres(const ChartSize& c) {
    std::vector<std::pair<double, double>> out;
    for (int i = 0; i < 20; ++i)
        for (int j = 0; j < 10; ++j)
            out.push_back({c.left() + (200 + 260 * i + 37 * (j % 3)) * c.scale(), c.top() + (250 + 360 * j + 11 * (i % 5)) * c.scale()});
    return out;
}

std::string make_scatter(const std::string& dir, const ChartSize& c, bool png = false) {
    const int w = c.width, h = c.height;
    const double s = c.scale(), radius = 14 * s;
    const std::string path = dir + "/markers-" + std::to_string(w) + "x" + std::to_string(h) + (png ? ".png" : ".jpg");
    auto centres = scatter_centres(c);
    centres.push_back({c.right() + 150 * s, c.top() - 150 * s});  // the legend's
    // The discs that reach each row.
    std::vector<std::vector<std::pair<double, double>>> rows(static_cast<std::size_t>(h));
    for (const auto& p : centres)
        for (int y = int(p.second - radius - 1); y <= int(p.second + radius + 1); ++y)
            if (y >= 0 && y < h) rows[std::size_t(y)].push_back(p);
    ChartPaper paper(c);
    const auto row_of = [&](int y, unsigned char* row) {
        for (int x = 0; x < w; ++x) {
            double r = paper.grey(x, y), g = r, b = r;
            for (const auto& p : rows[std::size_t(y)]) {
                const double d = std::hypot(x + 0.5 - p.first, y + 0.5 - p.second);
                const double cover = std::clamp(radius + 0.5 - d, 0.0, 1.0);
                r += cover * (31 - r), g += cover * (119 - g), b += cover * (180 - b);
            }
            put_pixel(row, x, r, g, b);
        }
    };
    return write_chart(path, w, h, png, row_of);
}

QTemporaryDir& temp_dir() {
    static QTemporaryDir dir;
    return dir;
}

constexpr ChartSize kChart{6000, 4500}, kLargeChart{20000, 15000};

// TRACE_JPEG names a folder to keep the 6000 x 4500 chart in between runs (made there when
// missing).
const std::string& chart() {
    static const std::string path = [] {
        if (!qEnvironmentVariableIsSet("TRACE_JPEG")) return make_chart(temp_dir().path().toStdString(), kChart, false);
        const std::string folder = qEnvironmentVariable("TRACE_JPEG").toStdString();
        const std::string kept = folder + "/trace-6000x4500.jpg";
        return std::ifstream(kept).good() ? kept : make_chart(folder, kChart, false);
    }();
    return path;
}

// The large chart as a PNG: held whole at its own size it would take 900 MB, so a trace reads it
// in rows (TRACE_CHART names one made before, to save the minute of writing it).
const std::string& large_chart() {
    static const std::string path = qEnvironmentVariableIsSet("TRACE_CHART")
                                        ? qEnvironmentVariable("TRACE_CHART").toStdString()
                                        : make_chart(temp_dir().path().toStdString(), kLargeChart, true);
    return path;
}

double seconds_of(const std::string& command) {
    const auto t0 = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Processor time in seconds, user and system: this process's (every thread), and its finished
// children's (a command run through the shell counts the shell too, a millisecond or so).
double process_cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}
double children_cpu_seconds() {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    const auto s = [](timeval t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
    return s(u.ru_utime) + s(u.ru_stime);
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// A press from the press to the filled table on `size`'s chart at `path`, against `decoder`
// decoding the file in full (its time between iterations gives ratio_to_<decoder_name>): of the
// Trace tool on the curve, or with `markers` of the Markers tool on the first marker.
void trace_bench(benchmark::State& state, const std::string& path, const ChartSize& size, const std::string& decoder,
                 const std::string& decoder_name, bool markers = false) {
    const std::string decode = decoder + " '" + path + "' > /dev/null 2>&1";
    if (std::system(("command -v " + decoder.substr(0, decoder.find(' ')) + " > /dev/null 2>&1").c_str()) != 0) {
        state.SkipWithError((decoder + " is not installed").c_str());
        return;
    }
    const auto window = kurvex::bench::make_bench_window(true);
    kurvex::qt::MainWindow& w = *window;
    kurvex::App& app = w.app();
    if (!kurvex::show_picture(app, path)) {
        state.SkipWithError("the picture did not load");
        return;
    }
    const double kx = app.image_window.picture.width / size.width, ky = app.image_window.picture.height / size.height;
    app.image_window.x_axis = {float(size.left() * kx), float(size.bottom() * ky), float(size.right() * kx),
                        float(size.bottom() * ky)};
    app.image_window.y_axis = {float(size.left() * kx), float(size.bottom() * ky), float(size.left() * kx),
                        float(size.top() * ky)};
    const char* values[] = {"0", "10", "0", "100"};
    for (int i = 0; i < 4; ++i) app.panel.axis_values[i].text = values[i];
    kurvex::compute_transform(app);
    kurvex::choose_tool(app, markers ? kurvex::Markers : kurvex::Trace);
    w.sync();
    QApplication::processEvents();

    double traced = 0, decoded = 0;
    std::vector<double> traced_cpu, decoded_cpu;
    long extra_kb = 0;
    const double press_x = markers ? scatter_centres(size)[0].first : 1000 * size.scale();
    const double press_y = markers ? scatter_centres(size)[0].second : size.curve_y(press_x);
    const std::size_t expected = markers ? scatter_centres(size).size() : 100;
    for (auto _ : state) {
        state.PauseTiming();
        app.state.series.edit_current().points.clear();  // the same trace each time
        const double children_before = children_cpu_seconds();
        decoded += seconds_of("exec " + decode);
        decoded_cpu.push_back(children_cpu_seconds() - children_before);
        const long before = kurvex::bench::status_kib("VmRSS:");
        std::ofstream("/proc/self/clear_refs") << "5";  // restarts the peak resident size
        const auto t0 = std::chrono::steady_clock::now();
        const double cpu0 = process_cpu_seconds();
        state.ResumeTiming();

        app.history.before_event(app);
        kurvex::picture_press(app, 1, 0, float(press_x * kx), float(press_y * ky));
        app.history.after_event(app, kurvex::Gesture::Press);
        w.sync();  // the table and the markers as shown
        QApplication::processEvents();

        state.PauseTiming();
        traced_cpu.push_back(process_cpu_seconds() - cpu0);
        traced += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        extra_kb = std::max(extra_kb, kurvex::bench::status_kib("VmHWM:") - before);
        if (app.state.series.current().points.size() != expected) {
            state.SkipWithError(app.panel.hint_box.text.c_str());
            break;
        }
        state.ResumeTiming();
    }
    state.counters["ratio_to_" + decoder_name] = traced / decoded;
    state.counters[decoder_name + "_ms"] = 1000 * decoded / double(state.iterations());
    // Processor time, which other work on a busy machine disturbs less than the clock: the median
    // iteration of each side, and their ratio.
    state.counters["cpu_ms"] = 1000 * median(traced_cpu);
    state.counters[decoder_name + "_cpu_ms"] = 1000 * median(decoded_cpu);
    state.counters["cpu_ratio_to_" + decoder_name] = median(traced_cpu) / median(decoded_cpu);
    state.counters["peak_extra_MB"] = double(extra_kb) / 1024;
}

void BM_TracePressToTable(benchmark::State& state) {
    trace_bench(state, chart(), kChart, "djpeg -outfile /dev/null", "djpeg");
}

// The Markers tool on a scatter plot of the same size, against the same djpeg.
void BM_MarkersPressToTable(benchmark::State& state) {
    static const std::string path = make_scatter(temp_dir().path().toStdString(), kChart);
    trace_bench(state, path, kChart, "djpeg -outfile /dev/null", "djpeg", true);
}

// A scatter plot of the large chart's size, searched in bands of rows as they are read: the
// memory beyond what the window held is a band's shares, not the picture (MARKERS_CHART names
// one made before).
void BM_MarkersLargePng(benchmark::State& state) {
    static const std::string path = qEnvironmentVariableIsSet("MARKERS_CHART")
                                        ? qEnvironmentVariable("MARKERS_CHART").toStdString()
                                        : make_scatter(temp_dir().path().toStdString(), kLargeChart, true);
    trace_bench(state, path, kLargeChart, "pngtopnm", "pngtopnm", true);
}

// The large chart, read in rows: the memory beyond what the window held is the kept pixels of
// the curve's colour and a few rows, not the picture.
void BM_TraceLargePng(benchmark::State& state) {
    trace_bench(state, large_chart(), kLargeChart, "pngtopnm", "pngtopnm");
}

}  // namespace

int main(int argc, char** argv) {
    kurvex::bench::take_huge_pages_switch(argc, argv);
    if (qEnvironmentVariableIsEmpty("DISPLAY")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::RegisterBenchmark("BM_TracePressToTable/6000x4500.jpg", BM_TracePressToTable)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5)
        ->UseRealTime();
    benchmark::RegisterBenchmark("BM_MarkersPressToTable/6000x4500.jpg", BM_MarkersPressToTable)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5)
        ->UseRealTime();
    benchmark::RegisterBenchmark("BM_MarkersLargePng/20000x15000.png", BM_MarkersLargePng)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->UseRealTime();
    benchmark::RegisterBenchmark("BM_TraceLargePng/20000x15000.png", BM_TraceLargePng)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->UseRealTime();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
