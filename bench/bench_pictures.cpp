// Loading a 6000 x 4500 picture of each format into a 1600 x 1000 box until the fitted picture is
// ready to paint, against the command-line tool that decodes the same file in full, in the same
// run: djpeg, pngtopnm, tifftopnm, bmptopnm, giftopnm, dwebp (netpbm, libjpeg-turbo-progs, webp).
// TIFF and BMP are also measured against a plain read of their rows (BM_PlainRowRead).
// The pictures are made by the bench itself. Runs on the display given (DISPLAY, e.g. Xvfb), or
// offscreen when there is none. At the end it prints, per format, the ratio of our load to the
// tool's decode: of the fastest iteration's wall time, and of the CPU time (ours: the whole
// process; the tool's: the child's), which a machine busy with other work disturbs less.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <tiffio.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QImage>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>

#include "bench_window.h"
#include "chart_pictures.h"
#include "decode/writers.h"
#include "qt/convert.h"
#include "qt/main_window.h"
#include "qt/picture_decoder.h"
#include "app/main_window.h"

namespace {

using kurvex::qt::MainWindow;

// The fastest iteration of each side, in milliseconds: wall and CPU time.
struct Best {
    double wall = 1e300, cpu = 1e300;
    void add(double w, double c) {
        wall = std::min(wall, w);
        cpu = std::min(cpu, c);
    }
};
std::map<std::string, Best> g_load, g_tool, g_plain;

double now_ms() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
double process_cpu_ms() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}
double children_cpu_ms() {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    auto ms = [](timeval t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    return ms(u.ru_utime) + ms(u.ru_stime);
}

QTemporaryDir& temp_dir() {
    static QTemporaryDir dir;
    return dir;
}

// The pictures, made once in a temporary folder, or taken from the folder KURVEX_BENCH_PICTURES
// names (made there by make_pictures) for repeated runs.
std::string picture(const char* ext) {
    if (const char* folder = std::getenv("KURVEX_BENCH_PICTURES"); folder && *folder)
        return std::string(folder) + "/chart-6000x4500." + ext;
    static const bool made = [] {
        kurvex::bench::make_pictures(temp_dir().path().toStdString(), 6000, 4500, "jpg,png,tif,bmp,gif,webp");
        return true;
    }();
    (void)made;
    return temp_dir().path().toStdString() + "/chart-6000x4500." + ext;
}

std::unique_ptr<MainWindow> make_window() {
    return kurvex::bench::make_bench_window(true);
}

void load(benchmark::State& state, const char* ext) {
    const std::string path = picture(ext);
    auto w = make_window();
    QImage target(1600, 1200, QImage::Format_RGB32);
    for (auto _ : state) {
        const double wall = now_ms(), cpu = process_cpu_ms();
        if (!kurvex::show_picture(w->app(), path)) state.SkipWithError("the picture did not load");
        w->sync();
        w->image_window()->picture()->render(&target);  // ready to paint
        benchmark::DoNotOptimize(target.bits());
        g_load[ext].add(now_ms() - wall, process_cpu_ms() - cpu);
    }
    state.counters["box_w"] = w->image_window()->picture()->width();
    state.counters["box_h"] = w->image_window()->picture()->height();
}

void tool(benchmark::State& state, const char* ext, const char* command) {
    const std::string path = picture(ext);
    const std::string cmd = std::string(command) + " '" + path + "' > /dev/null 2>&1";
    const std::string exists =
        "command -v " + std::string(command).substr(0, std::string(command).find(' ')) + " > /dev/null 2>&1";
    if (std::system(exists.c_str()) != 0) {
        state.SkipWithError("the command-line tool is not installed");
        return;
    }
    for (auto _ : state) {
        const double wall = now_ms(), cpu = children_cpu_ms();
        benchmark::DoNotOptimize(std::system(cmd.c_str()));
        g_tool[ext].add(now_ms() - wall, children_cpu_ms() - cpu);
    }
}

// A plain read of the same TIFF's and BMP's rows, nothing made of them: every strip of the TIFF
// through libtiff (decompressed, as a load reads it), every row of the BMP in the order a load
// shows them, each in one read of exactly its bytes (a stream's buffer would read some twice).
// The reference for the load of those two formats.
void plain_read(benchmark::State& state, const char* ext) {
    const std::string path = picture(ext);
    std::vector<unsigned char> buffer;
    for (auto _ : state) {
        const double wall = now_ms(), cpu = process_cpu_ms();
        if (std::string(ext) == "tif") {
            TIFF* tif = TIFFOpen(path.c_str(), "rm");
            if (!tif) state.SkipWithError("the TIFF did not open");
            buffer.resize(std::size_t(TIFFStripSize(tif)));
            for (tstrip_t s = 0; s < TIFFNumberOfStrips(tif); ++s)
                TIFFReadEncodedStrip(tif, s, buffer.data(), tmsize_t(buffer.size()));
            TIFFClose(tif);
        } else {
            // One read of exactly each row's bytes, from the top row of the picture down.
            const int fd = ::open(path.c_str(), O_RDONLY);
            unsigned char h[54];
            if (fd < 0 || ::pread(fd, h, 54, 0) != 54) state.SkipWithError("the BMP did not open");
            const auto le32 = [&](int at) { return std::uint32_t(h[at] | h[at + 1] << 8 | h[at + 2] << 16 | h[at + 3] << 24); };
            const long offset = long(le32(10)), width = long(le32(18)), height = long(le32(22));
            const long stride = (width * 3 + 3) / 4 * 4;
            buffer.resize(std::size_t(stride));
            for (long y = height - 1; y >= 0; --y)
                benchmark::DoNotOptimize(::pread(fd, buffer.data(), buffer.size(), offset + y * stride));
            ::close(fd);
        }
        benchmark::DoNotOptimize(buffer.data());
        g_plain[ext].add(now_ms() - wall, process_cpu_ms() - cpu);
    }
}

// Hostile pictures are refused quickly: a JPEG header declaring 65500 x 65500, and a valid
// 2000 x 1500 JPEG of 1135 scans (stopped at the 1000th).
void refuse(benchmark::State& state, const char* which) {
    const std::string path = temp_dir().path().toStdString() + "/hostile-" + which + ".jpg";
    const kurvex::testing::Picture p = kurvex::testing::pattern(2000, 1500);
    if (std::string(which) == "scans") {
        kurvex::testing::write_many_scan_jpeg(path, p);
    } else {
        kurvex::testing::write_jpeg(path, kurvex::testing::pattern(64, 48), false, true);
        std::vector<unsigned char> b = kurvex::testing::read_bytes(path);
        for (std::size_t i = 2; i + 8 < b.size(); ++i)
            if (b[i] == 0xff && b[i + 1] == 0xc2) {
                b[i + 5] = b[i + 7] = 0xff, b[i + 6] = b[i + 8] = 0xdc;  // 65500 x 65500
                break;
            }
        kurvex::testing::write_bytes(path, b);
    }
    for (auto _ : state) {
        const auto d =
            kurvex::qt::decode_picture(QString::fromStdString(path), [](QSize) { return QSize(1600, 1000); });
        if (d.error.isEmpty()) state.SkipWithError("the hostile picture was not refused");
    }
}

}  // namespace

int main(int argc, char** argv) {
    kurvex::bench::take_huge_pages_switch(argc, argv);
    if (qEnvironmentVariableIsEmpty("DISPLAY")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const struct {
        const char* ext;
        const char* tool;
    } formats[] = {{"jpg", "djpeg -outfile /dev/null"},
                   {"png", "pngtopnm"},
                   {"tif", "tifftopnm"},
                   {"bmp", "bmptopnm"},
                   {"gif", "giftopnm"},
                   {"webp", "dwebp -ppm -o /dev/null"}};
    for (const auto& f : formats) {
        benchmark::RegisterBenchmark((std::string("BM_Load/") + f.ext).c_str(), load, f.ext)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(5);
        benchmark::RegisterBenchmark((std::string("BM_ToolFullDecode/") + f.ext).c_str(), tool, f.ext, f.tool)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(5);
    }
    for (const char* ext : {"tif", "bmp"})
        benchmark::RegisterBenchmark((std::string("BM_PlainRowRead/") + ext).c_str(), plain_read, ext)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(5);
    for (const char* which : {"header", "scans"})
        benchmark::RegisterBenchmark((std::string("BM_Refuse/") + which).c_str(), refuse, which)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf(
        "\nLoad of 6000 x 4500 into the window / the tool's full decode (fastest iteration of each):\n");
    for (const auto& f : formats) {
        if (!g_load.count(f.ext) || !g_tool.count(f.ext)) continue;
        const Best l = g_load[f.ext], t = g_tool[f.ext];
        std::printf("  %-5s wall %6.1f / %6.1f ms = %.2fx   cpu %6.1f / %6.1f ms = %.2fx   (%s)\n", f.ext,
                    l.wall, t.wall, l.wall / t.wall, l.cpu, t.cpu, l.cpu / t.cpu, f.tool);
    }
    std::printf("\nLoad of 6000 x 4500 / a plain read of its rows (strips for TIFF, rows for BMP), fastest of each:\n");
    for (const char* ext : {"tif", "bmp"}) {
        if (!g_load.count(ext) || !g_plain.count(ext)) continue;
        const Best l = g_load[ext], r = g_plain[ext];
        std::printf("  %-5s wall %6.1f / %6.1f ms = %.2fx   cpu %6.1f / %6.1f ms = %.2fx\n", ext, l.wall, r.wall,
                    l.wall / r.wall, l.cpu, r.cpu, l.cpu / r.cpu);
    }
    return 0;
}
