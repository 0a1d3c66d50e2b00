// Scatter plots drawn here with their truth: a press on one marker finds every marker like it
// inside the plot, each at its centre within a fraction of a pixel, and nothing else.
#include "workspace/markers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "trace/chart_canvas.h"

namespace kurvex::testing {
namespace {

constexpr int kWidth = 500, kHeight = 400;
const std::vector<PixelPoint> kPlot{{40, 360}, {480, 360}, {480, 30}, {40, 30}};

// A marker of each kind, drawn centred at c.
enum class Shape { Disc, Ring, Plus, Cross };

void draw(Canvas& canvas, Shape shape, PixelPoint c, double r, std::uint32_t color) {
    switch (shape) {
        case Shape::Disc:
            canvas.disc(c, r, color);
            break;
        case Shape::Ring:
            canvas.ring(c, r, 1.5, color, kWhite);
            break;
        case Shape::Plus:
            canvas.stroke(polyline({{c.x - r, c.y}, {c.x + r, c.y}}), 1.5, color);
            canvas.stroke(polyline({{c.x, c.y - r}, {c.x, c.y + r}}), 1.5, color);
            break;
        case Shape::Cross:
            canvas.stroke(polyline({{c.x - r * 0.7, c.y - r * 0.7}, {c.x + r * 0.7, c.y + r * 0.7}}), 1.5, color);
            canvas.stroke(polyline({{c.x - r * 0.7, c.y + r * 0.7}, {c.x + r * 0.7, c.y - r * 0.7}}), 1.5, color);
            break;
    }
}

struct Scatter {
    Canvas canvas{kWidth, kHeight};
    std::vector<PixelPoint> truth;  // the markers to be found
};

// Markers at places apart from each other, at fractional centres.
std::vector<PixelPoint> places(int n, unsigned seed, double apart) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> x(60, 460), y(50, 340);
    std::vector<PixelPoint> out;
    while (int(out.size()) < n) {
        const PixelPoint p{x(rng), y(rng)};
        bool clear = true;
        for (const PixelPoint& q : out) clear = clear && std::hypot(p.x - q.x, p.y - q.y) >= apart;
        if (clear) out.push_back(p);
    }
    return out;
}

void expect_found(const Scatter& s, const MarkerResult& r, double rms_limit = 0.25) {
    ASSERT_TRUE(r.found) << r.why;
    EXPECT_EQ(r.centres.size(), s.truth.size());
    double sum = 0;
    int matched = 0;
    for (const PixelPoint& t : s.truth) {
        double best = 1e300;
        for (const PixelPoint& c : r.centres) best = std::min(best, std::hypot(c.x - t.x, c.y - t.y));
        EXPECT_LT(best, 1.0) << "marker at " << t.x << "," << t.y << " not found";
        if (best < 1.0) sum += best * best, ++matched;
    }
    for (const PixelPoint& c : r.centres) {
        double best = 1e300;
        for (const PixelPoint& t : s.truth) best = std::min(best, std::hypot(c.x - t.x, c.y - t.y));
        EXPECT_LT(best, 1.0) << "a marker found at " << c.x << "," << c.y << " where none is";
    }
    ASSERT_GT(matched, 0);
    EXPECT_LE(std::sqrt(sum / matched), rms_limit);
}

MarkerRequest press_on(const PixelPoint& p) {
    MarkerRequest r;
    r.start = {p.x + 1, p.y};
    r.pick_radius = 3;
    r.area = kPlot;
    return r;
}

TEST(FindMarkers, FindsEveryMarkerOfTheKindPressedAtItsCentre) {
    struct Case {
        std::string name;
        Shape shape;
        double radius;
        double noise;  // a scan's
    };
    const Case cases[] = {
        {"filled discs", Shape::Disc, 4.5, 0},
        {"hollow rings", Shape::Ring, 5, 0},
        {"plus signs", Shape::Plus, 5, 0},
        {"filled discs on a noisy JPEG scan", Shape::Disc, 4.5, 6},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Scatter s;
        s.truth = places(40, 11, 4 * k.radius);
        for (const PixelPoint& p : s.truth) draw(s.canvas, k.shape, p, k.radius, kBlue);
        // The same marker in the legend, outside the plot, is no data.
        draw(s.canvas, k.shape, {490, 15}, k.radius, kBlue);
        if (k.noise > 0) {
            s.canvas.noise(k.noise);
            s.canvas.jpeg_round_trip(80);
        }
        MarkerRequest r = press_on(s.truth[3]);
        r.start = {s.truth[3].x, s.truth[3].y + (k.shape == Shape::Ring ? 4.5 : 1)};
        expect_found(s, find_markers(s.canvas, r), k.noise > 0 ? 0.3 : 0.25);
    }
}

// Markers of the colour pressed but of another shape, and markers of another colour, are not
// taken; a line of the colour through the markers is no marker either.
TEST(FindMarkers, TakesNeitherOtherShapesNorTheLineThroughThem) {
    Scatter s;
    std::vector<PixelPoint> all = places(30, 5, 20);
    std::sort(all.begin(), all.end(), [](const PixelPoint& a, const PixelPoint& b) { return a.x < b.x; });
    // The data markers, joined by a line of their colour.
    std::vector<PixelPoint> line;
    for (std::size_t i = 0; i < all.size(); i += 2) line.push_back(all[i]);
    for (std::size_t i = 0; i + 1 < line.size(); ++i) s.canvas.stroke(polyline({line[i], line[i + 1]}), 1.5, kRed);
    for (const PixelPoint& p : line) draw(s.canvas, Shape::Disc, p, 4.5, kRed);
    s.truth = line;
    for (std::size_t i = 1; i < all.size(); i += 2) {
        const bool ring = i % 4 == 1;
        draw(s.canvas, ring ? Shape::Ring : Shape::Disc, all[i], 4.5, ring ? kRed : kGreen);
    }
    // The line pulls each centre a little towards where it leaves the marker.
    expect_found(s, find_markers(s.canvas, press_on(line[2])), 0.3);
    // A press on the line between markers finds no marker.
    const PixelPoint mid{(line[2].x + line[3].x) / 2, (line[2].y + line[3].y) / 2};
    MarkerRequest r = press_on(mid);
    r.start = mid;
    EXPECT_FALSE(find_markers(s.canvas, r).found);
}

// Markers that touch or overlap a little are each found at their own centre.
TEST(FindMarkers, SeparatesTouchingMarkers) {
    Scatter s;
    for (int i = 0; i < 6; ++i) {
        const PixelPoint a{80.3 + 60 * i, 100.6 + 30 * i};
        const PixelPoint b{a.x + 8.6 + 0.3 * i, a.y + 1.2};  // discs of radius 4.5: touching and overlapping
        s.truth.push_back(a);
        s.truth.push_back(b);
    }
    for (const PixelPoint& p : s.truth) draw(s.canvas, Shape::Disc, p, 4.5, kBlack);
    // The neighbour's edge pulls each centre towards it a little.
    expect_found(s, find_markers(s.canvas, press_on(s.truth[0])), 0.5);
}

}  // namespace
}  // namespace kurvex::testing
