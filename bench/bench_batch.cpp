// `kurvex batch` over sixteen 1600 x 1200 JPEG charts calibrated by a template, each traced once:
//  - BM_Batch/1 and BM_Batch/2: the whole run at one and at two pictures at once (counter
//    speedup on /2: the time of /1 divided by its own, both from this run);
//  - BM_Djpeg: djpeg decoding every picture once, the reference for the time per picture at one
//    at once (counter ratio_to_djpeg on BM_Batch/1 once BM_Djpeg has run; run it first).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "app/batch_picture.h"
#include "decode/file_pictures.h"
#include "app/main_window.h"
#include "app/project_file.h"
#include "app/startup.h"
#include "decode/writers.h"
#include "workspace/calibration.h"

namespace {

namespace fs = std::filesystem;

constexpr int kPictures = 16, kW = 1600, kH = 1200;

// A chart: white with a little noise, black axes, grey grid, and a blue curve three pixels wide
// (a different one in each picture).
void draw(const std::string& path, int k) {
    kurvex::testing::write_jpeg_rows(path, kW, kH, 90, [&](int y, unsigned char* rgb) {
        for (int x = 0; x < kW; ++x) {
            const unsigned noise = unsigned((x * 7 + y * 13 + k) % 9);
            unsigned char r = static_cast<unsigned char>(246 + noise), g = r, b = r;
            if (x % 160 == 0 || y % 120 == 0) r = g = b = 180;
            if (x == 100 || y == 1100) r = g = b = 0;
            const double cy = 600 - (300 + 10 * k) * std::sin((x - 100) / 1400.0 * 6.283);
            if (x >= 100 && x <= 1500 && std::fabs(y - cy) < 1.6 + 0.002 * std::fabs(std::cos((x - 100) / 1400.0 * 6.283)) * 300) {
                r = 20, g = 40, b = 220;
            }
            rgb[3 * x] = r, rgb[3 * x + 1] = g, rgb[3 * x + 2] = b;
        }
    });
}

struct Set {
    fs::path dir = fs::temp_directory_path() / "kurvex-bench-batch";
    double one_seconds = 0, djpeg_seconds = 0;
    Set() {
        fs::create_directories(dir / "in");
        for (int k = 0; k < kPictures; ++k) {
            const fs::path p = dir / "in" / ("chart-" + std::to_string(k + 10) + ".jpg");
            if (!fs::exists(p)) draw(p.string(), k);
        }
        // The template: axes from (100, 1100) to (1500, 1100) and up to (100, 100), x from 0 to 1
        // and y from -1 to 1.
        kurvex::NoDialogs dialogs;
        kurvex::decode::FilePictures pictures;
        kurvex::App t(dialogs, pictures);
        kurvex::start_program(t, kurvex::StartOptions{.banner = false, .preferences_file = false});
        const std::string first = (dir / "in" / "chart-10.jpg").string();
        kurvex::show_picture(t, first, false);
        t.state.image_file = first;
        const double kx = t.state.ref_width / kW, ky = t.state.ref_height / kH;
        t.image_window.x_axis = {float(100 * kx), float(1100 * ky), float(1500 * kx), float(1100 * ky)};
        t.image_window.y_axis = {float(100 * kx), float(1100 * ky), float(100 * kx), float(100 * ky)};
        const char* values[] = {"0", "1", "-1", "1"};
        for (int i = 0; i < 4; ++i) t.panel.axis_values[std::size_t(i)].text = values[i];
        kurvex::compute_transform(t);
        kurvex::write_project_file(t, (dir / "template.dig").string());
    }
    int run(int jobs) {
        std::ostringstream out, err;
        // Every curve crosses y = 0 at x = 0.5.
        return kurvex::run_batch_command({"--template", (dir / "template.dig").string(), "--trace", "0.5,0:curve",
                                          (dir / "in").string(), "-j", std::to_string(jobs), "--out",
                                          (dir / ("out-" + std::to_string(jobs))).string()},
                                         "kurvex-pdf-page", out, err, false);
    }
};

Set& set() {
    static Set* s = new Set;
    return *s;
}

double seconds_since(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

void BM_Djpeg(benchmark::State& state) {
    Set& s = set();
    double total = 0;
    long n = 0;
    for (auto _ : state) {
        const auto t = std::chrono::steady_clock::now();
        for (const auto& e : fs::directory_iterator(s.dir / "in"))
            if (std::system(("djpeg -outfile /dev/null '" + e.path().string() + "'").c_str()) != 0)
                state.SkipWithError("djpeg failed");
        total += seconds_since(t);
        ++n;
    }
    s.djpeg_seconds = total / double(std::max(1L, n));
}

void BM_Batch(benchmark::State& state) {
    Set& s = set();
    const int jobs = int(state.range(0));
    double total = 0;
    long n = 0;
    for (auto _ : state) {
        const auto t = std::chrono::steady_clock::now();
        const int status = s.run(jobs);
        total += seconds_since(t);
        ++n;
        if (status != 0) state.SkipWithError("a picture was not done");
    }
    const double per_run = total / double(std::max(1L, n));
    if (jobs == 1) {
        s.one_seconds = per_run;
        if (s.djpeg_seconds > 0) state.counters["ratio_to_djpeg"] = per_run / s.djpeg_seconds;
    } else if (s.one_seconds > 0) {
        state.counters["speedup"] = s.one_seconds / per_run;
    }
}

}  // namespace

BENCHMARK(BM_Djpeg)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Batch)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
