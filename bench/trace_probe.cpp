// Accuracy of a trace on a picture made elsewhere (not a benchmark: prints the figures once).
//   trace_probe <picture> <true curve: a text file of "x y" lines in pixels, in order of x> <start x> <start
//   y>
// Prints how far the traced centre line and 100 points resampled from it lie from the true curve,
// measured across it (the distance to the nearest place on the curve), and what share of the
// curve's x extent they cover. Exit status 1 when the bar (0.5 pixels, 95 %) is missed.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "decode/picture.h"
#include "workspace/trace.h"

namespace {

class Picture : public kurvex::PixelSource {
public:
    int w = 0, h = 0;
    std::vector<std::uint32_t> rgb_;
    int width() const override { return w; }
    int height() const override { return h; }
    std::uint32_t rgb(int x, int y) const override {
        return rgb_[std::size_t(y) * std::size_t(w) + std::size_t(x)];
    }
};

// The distance from p to the polyline.
double distance(const std::vector<kurvex::PixelPoint>& line, const kurvex::PixelPoint& p) {
    double best = 1e300;
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
        const auto a = line[i], b = line[i + 1];
        const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
        const double t = len2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0, 1.0) : 0;
        best = std::min(best, std::hypot(a.x + t * dx - p.x, a.y + t * dy - p.y));
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: trace_probe picture curve.txt start_x start_y\n");
        return 2;
    }
    const auto header = kurvex::decode::read_header(argv[1]);
    if (!header.ok()) {
        std::fprintf(stderr, "%s\n", header.error.c_str());
        return 2;
    }
    Picture pic;
    pic.w = int(header.width), pic.h = int(header.height);
    pic.rgb_.resize(std::size_t(pic.w) * std::size_t(pic.h));
    const std::string error = kurvex::decode::stream_rows(argv[1], {}, [&](int y, const std::uint32_t* row) {
        for (int x = 0; x < pic.w; ++x)
            pic.rgb_[std::size_t(y) * std::size_t(pic.w) + std::size_t(x)] = row[x] & 0xffffff;
    });
    if (!error.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    std::vector<kurvex::PixelPoint> truth;
    std::ifstream in(argv[2]);
    for (double x, y; in >> x >> y;) truth.push_back({x, y});
    kurvex::TraceRequest request;
    request.start = {std::atof(argv[3]), std::atof(argv[4])};
    request.pick_radius = 3;
    const kurvex::TraceResult r = kurvex::trace_curve(pic, request);
    if (!r.found) {
        std::printf("%s: nothing found\n", argv[1]);
        return 1;
    }
    double worst_line = 0, worst_points = 0, sum = 0;
    for (const auto& p : r.line) {
        worst_line = std::max(worst_line, distance(truth, p));
        if (std::getenv("TRACE_PROBE_SHOW") && distance(truth, p) > 0.5)
            std::printf("  off: %.2f %.2f by %.3f\n", p.x, p.y, distance(truth, p));
    }
    const auto points = kurvex::resample_line(r.line, 100, [](const kurvex::PixelPoint& p) { return p.x; });
    for (const auto& p : points) {
        const double d = distance(truth, p);
        worst_points = std::max(worst_points, d);
        sum += d;
    }
    const double covered = (r.line.back().x - r.line.front().x) / (truth.back().x - truth.front().x);
    std::printf(
        "%-40s line: %zu columns, worst %.3f px | 100 points: worst %.3f px, mean %.3f px | covers %.1f %%\n",
        argv[1], r.line.size(), worst_line, worst_points, sum / double(points.size()), 100 * covered);
    return worst_points <= 0.5 && covered >= 0.95 ? 0 : 1;
}
