// How often the axes proposed from a picture's pixels are right (not a benchmark: prints the
// figures once). Draws a set of charts with known axes (drawn_charts.h), as clean PNG exports and
// as JPEG scans, proposes each one's axes as `kurvex --propose-axes` does, and sorts every axis:
//   correct   offered as good, and every tick's value within 0.1 % of the axis's span
//   doubtful  marked doubtful, or not found (split by whether its values were right)
//   WRONG     offered as good with a tick's value off by more than that
// The bars: at least 90 % correct, and no axis wrong without being marked doubtful.
//
//   raster_axes_probe [--seed N] [--count N] [--only TEXT] [--keep DIR] [--verbose]
// --count charts (each twice: clean and scanned; 30 by default), --only those whose name holds
// TEXT, --keep writes the pictures into DIR and leaves them there. Exit status 1 when a bar is
// missed.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "app/ocr_words.h"
#include "drawn_charts.h"

namespace {

using namespace kurvex;

double value_along(const AxisProposal& a, double px, double py) {
    const double dx = a.p2.x - a.p1.x, dy = a.p2.y - a.p1.y;
    const double f = ((px - a.p1.x) * dx + (py - a.p1.y) * dy) / (dx * dx + dy * dy);
    return a.fit.log ? std::pow(10.0, std::log10(a.v1) + f * (std::log10(a.v2) - std::log10(a.v1)))
                     : a.v1 + f * (a.v2 - a.v1);
}

enum class Verdict { Correct, DoubtfulRight, DoubtfulWrong, NotFound, Wrong };
const char* name_of(Verdict v) {
    switch (v) {
    case Verdict::Correct: return "correct";
    case Verdict::DoubtfulRight: return "doubtful (values right)";
    case Verdict::DoubtfulWrong: return "doubtful (values wrong)";
    case Verdict::NotFound: return "not found";
    case Verdict::Wrong: return "WRONG, not marked doubtful";
    }
    return "";
}

// The worst error of the proposal's values at the true ticks, as a share of the axis's span (in
// decades on a log axis).
double worst_error(const AxisProposal& a, const std::vector<bench::TrueTick>& ticks, bool log) {
    const auto t = [&](double v) { return log ? std::log10(v) : v; };
    const double span = std::fabs(t(ticks.back().value) - t(ticks.front().value));
    double worst = 0;
    for (const bench::TrueTick& tick : ticks) {
        const double got = value_along(a, tick.px, tick.py);
        if (!std::isfinite(got) || (log && !(got > 0))) return INFINITY;
        worst = std::max(worst, std::fabs(t(got) - t(tick.value)) / span);
    }
    return worst;
}

Verdict judge(const std::optional<AxisProposal>& a, const std::vector<bench::TrueTick>& ticks, bool log, double& worst) {
    worst = INFINITY;
    if (!a || !a->fit.found) return Verdict::NotFound;
    worst = a->fit.log == log ? worst_error(*a, ticks, log) : INFINITY;
    const bool right = worst <= 0.001;
    if (a->fit.doubtful) return right ? Verdict::DoubtfulRight : Verdict::DoubtfulWrong;
    return right ? Verdict::Correct : Verdict::Wrong;
}

}  // namespace

int main(int argc, char** argv) {
    unsigned seed = 1;
    int count = 30;
    std::string only, keep;
    bool verbose = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--seed" && i + 1 < argc) seed = unsigned(std::atoi(argv[++i]));
        else if (a == "--count" && i + 1 < argc) count = std::atoi(argv[++i]);
        else if (a == "--only" && i + 1 < argc) only = argv[++i];
        else if (a == "--keep" && i + 1 < argc) keep = argv[++i];
        else if (a == "--verbose") verbose = true;
        else {
            std::fprintf(stderr, "usage: raster_axes_probe [--seed N] [--count N] [--only TEXT] [--keep DIR] [--verbose]\n");
            return 2;
        }
    }
    namespace fs = std::filesystem;
    const fs::path dir = keep.empty() ? fs::temp_directory_path() / ("kurvex-axes-probe-" + std::to_string(::getpid()))
                                      : fs::path(keep);
    fs::create_directories(dir);
    int tally[5] = {};
    int tally_scan[5] = {};
    int axes = 0, scan_axes = 0;
    double seconds = 0;
    int index = 0;
    for (const bench::DrawnChart& c : bench::chart_set(seed, count)) {
        ++index;
        if (!only.empty() && c.name.find(only) == std::string::npos) continue;
        char file[32];
        std::snprintf(file, sizeof file, "chart-%03d.%s", index - 1, c.scan.jpeg ? "jpg" : "png");
        const std::string path = (dir / file).string();
        const bench::DrawnTruth truth = bench::draw_chart(c, path);
        std::string why;
        const auto start = std::chrono::steady_clock::now();
        const Proposal p = propose_from_picture(path, why);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        for (const auto& [axis, ticks, log, label] : {std::tuple{&p.x, &truth.x, c.x.log, "x"}, std::tuple{&p.y, &truth.y, c.y.log, "y"}}) {
            double worst = 0;
            const Verdict v = judge(*axis, *ticks, log, worst);
            ++tally[int(v)];
            ++axes;
            if (c.scan.jpeg) ++tally_scan[int(v)], ++scan_axes;
            if (v != Verdict::Correct || verbose) {
                std::printf("%s  %s axis: %s", file, label, name_of(v));
                if (std::isfinite(worst) && v != Verdict::NotFound) std::printf(" (worst %.3f %%)", 100 * worst);
                std::printf("  [%s]", c.name.c_str());
                if (*axis) std::printf("  %s", (*axis)->fit.note.c_str());
                std::printf("\n");
                if (*axis && (verbose || v != Verdict::Correct)) {
                    std::printf("    read:");
                    for (const LabelledTick& t : (*axis)->evidence.ticks) std::printf(" '%s'@%.1f,%.1f", t.label.c_str(), t.at.x, t.at.y);
                    std::printf("\n    truth:");
                    for (const bench::TrueTick& t : *ticks)
                        std::printf(" %g@%.1f,%.1f->%.4g", t.value, t.px, t.py, value_along(**axis, t.px, t.py));
                    std::printf("\n");
                }
            }
        }
    }
    if (keep.empty()) fs::remove_all(dir);
    if (axes == 0) {
        std::printf("no chart chosen\n");
        return 2;
    }
    std::printf("\nseed %u: %d axes of %d pictures (%d of them scanned), %.1f s reading\n", seed, axes, axes / 2,
                scan_axes / 2, seconds);
    for (int v = 0; v < 5; ++v)
        std::printf("  %-28s %3d  (%5.1f %%)   scans %3d\n", name_of(Verdict(v)), tally[v], 100.0 * tally[v] / axes,
                    tally_scan[v]);
    const bool bars = tally[int(Verdict::Correct)] * 10 >= axes * 9 && tally[int(Verdict::Wrong)] == 0;
    std::printf("bars (90 %% correct, none wrong without doubt): %s\n", bars ? "met" : "MISSED");
    return bars ? 0 : 1;
}
