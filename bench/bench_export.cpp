// The export without a window, in process: a full project (100 points, 41 control points) opened
// and both exports written, against the floor of writing the same two files alone. The time
// from the shell, process start included, is what tools/measure-export.sh measures.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "files/atomic_file.h"
#include "app/headless_export.h"

namespace kurvex {
namespace {

struct Folder {
    Folder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kurvex-bench-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
        std::ofstream dig(path / "full.dig", std::ios::binary);
        dig << "[dig file]\r\nfull.dig\r\n[image file]\r\n\r\n[reference axes]\r\n"
            << " 1000          9000 \r\n 15000         9000 \r\n 1000          1000 \r\n"
            << "[transformation parameter]\r\n0\r\n10\r\n0\r\n100\r\n"
            << " 1000          9000 \r\n 1             0 \r\n 0             1 \r\n"
            << " 7.14285714285714E-04          .0125 \r\n 0             0 \r\n"
            << "[image size]\r\n 9000          16000 \r\n 16000         9000 \r\n"
            << "[digitized coordinates]\r\n 101 \r\n";
        for (int k = 1; k <= 100; ++k) dig << ' ' << 1000 + 130 * k << "          " << 9000 - 61 * k << " \r\n";
        dig << "              \r\n[spline control point]\r\n 40 \r\n";
        for (int i = 0; i <= 40; ++i) dig << ' ' << 1000 + 330 * i << "          " << 5000 + (i % 7) * 300 << " \r\n";
        dig << "\r\n";
    }
    ~Folder() { std::filesystem::remove_all(path); }
    std::string file(const char* name) const { return (path / name).string(); }
    std::filesystem::path path;
};

void BM_ExportFullProject(benchmark::State& bench, int kind) {
    Folder folder;
    const ExportJob job{folder.file("full.dig"), folder.file("d.txt"), folder.file("s.txt"), kind};
    std::ostringstream err;
    for (auto _ : bench)
        if (run_headless_export(job, err) != 0) bench.SkipWithError("export failed");
}
BENCHMARK_CAPTURE(BM_ExportFullProject, cubic, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ExportFullProject, bspline, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ExportFullProject, tension, 2)->Unit(benchmark::kMillisecond);

// The floor: the same two files written as every export writes them (temporary file, flush, rename).
void BM_WriteTwoFilesOnly(benchmark::State& bench) {
    Folder folder;
    const ExportJob job{folder.file("full.dig"), folder.file("d.txt"), folder.file("s.txt"), 0};
    std::ostringstream err;
    run_headless_export(job, err);
    std::ifstream d(job.digitize->c_str(), std::ios::binary), s(job.spline->c_str(), std::ios::binary);
    const std::string dig((std::istreambuf_iterator<char>(d)), {}), spl((std::istreambuf_iterator<char>(s)), {});
    std::string error;
    for (auto _ : bench) {
        write_file_atomically(*job.digitize, dig, error);
        write_file_atomically(*job.spline, spl, error);
    }
}
BENCHMARK(BM_WriteTwoFilesOnly)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kurvex

BENCHMARK_MAIN();
