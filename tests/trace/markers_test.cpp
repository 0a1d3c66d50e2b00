// Scatter plots drawn here with their truth: a press on one marker finds every marker like it
// inside the plot, each at its centre within a fraction of a pixel, and nothing else.
#include "workspace/markers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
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
        expect_found(s, find_markers(s.canvas, r));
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
    expect_found(s, find_markers(s.canvas, press_on(line[2])));
    // A press on the line between markers finds no marker.
    const PixelPoint mid{(line[2].x + line[3].x) / 2, (line[2].y + line[3].y) / 2};
    MarkerRequest r = press_on(mid);
    r.start = mid;
    EXPECT_FALSE(find_markers(s.canvas, r).found);
}

// A filled area of the colour (a bar, a shaded band) holds no marker, at its edges or corners
// or inside.
TEST(FindMarkers, PassesOverAreasFilledWithTheColour) {
    Scatter s;
    for (int y = 200; y < 330; ++y)
        for (int x = 250; x < 450; ++x) s.canvas.at(x, y) = kBlue;
    for (const PixelPoint& p : places(40, 3, 18))
        if (p.x < 235 || p.y < 185) s.truth.push_back(p);
    for (const PixelPoint& p : s.truth) draw(s.canvas, Shape::Disc, p, 4.5, kBlue);
    expect_found(s, find_markers(s.canvas, press_on(s.truth[0])));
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
    expect_found(s, find_markers(s.canvas, press_on(s.truth[0])));
}

// A press on two discs that overlap deeply would give a template of the pair, and every pair's
// middle, where no marker is: the press is refused with a plain reason instead.
TEST(FindMarkers, APressOnAnOverlappingPairIsRefusedNotTakenForOneMarker) {
    Scatter s;
    std::vector<PixelPoint> pairs;
    for (int i = 0; i < 4; ++i) {
        const PixelPoint a{90.3 + 90 * i, 120.6 + 40 * i};
        pairs.push_back(a);
        pairs.push_back({a.x + 6.3, a.y + 3.5});  // radius 6, centres 7.2 apart
    }
    for (const PixelPoint& p : pairs) draw(s.canvas, Shape::Disc, p, 6, kBlack);
    const MarkerResult r = find_markers(s.canvas, press_on({pairs[0].x + 1, pairs[0].y + 1}));
    EXPECT_FALSE(r.found);
    EXPECT_NE(r.why.find("touches another of its colour"), std::string::npos) << r.why;
}

// A square marker of half side h, filled, its edges anti-aliased as the canvas draws discs.
void square(Canvas& canvas, PixelPoint c, double h, std::uint32_t color) {
    for (int y = int(c.y - h - 1); y <= int(c.y + h + 1); ++y)
        for (int x = int(c.x - h - 1); x <= int(c.x + h + 1); ++x) {
            double cover = 0;
            for (int j = 0; j < 4; ++j)
                for (int i = 0; i < 4; ++i)
                    cover += std::abs(x + (i + 0.5) / 4 - c.x) <= h && std::abs(y + (j + 0.5) / 4 - c.y) <= h ? 1.0 / 16 : 0;
            if (cover > 0) {
                std::uint32_t& p = canvas.at(x, y);
                std::uint32_t out = 0;
                for (int shift : {16, 8, 0}) {
                    const double a = (p >> shift) & 255, b = (color >> shift) & 255;
                    out |= std::uint32_t(std::lround(a + cover * (b - a))) << shift;
                }
                p = out;
            }
        }
}

// How a search did against the truth, as the chart-extraction contests count it: each true
// marker matched to at most one found within `reach`, the matched ones scoring 1 - (d / T)^2
// within T (1 % of the picture's smaller side), the sum over the larger of the two counts.
struct Tally {
    int truth = 0, found = 0, matched = 0, wrong = 0;
    double squares = 0, score = 0;
    double rms() const { return matched > 0 ? std::sqrt(squares / matched) : 0; }
    void add(const Tally& o) {
        truth += o.truth, found += o.found, matched += o.matched, wrong += o.wrong;
        squares += o.squares, score += o.score;
    }
};

Tally tally(const std::vector<PixelPoint>& truth, const std::vector<PixelPoint>& found, double reach) {
    Tally t;
    t.truth = int(truth.size()), t.found = int(found.size());
    const double limit = 0.01 * std::min(kWidth, kHeight);
    // The closest pairs first, each marker in at most one.
    struct Pair {
        double d;
        std::size_t i, j;
    };
    std::vector<Pair> pairs;
    for (std::size_t i = 0; i < truth.size(); ++i)
        for (std::size_t j = 0; j < found.size(); ++j) {
            const double d = std::hypot(truth[i].x - found[j].x, truth[i].y - found[j].y);
            if (d < reach) pairs.push_back({d, i, j});
        }
    std::sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) { return a.d < b.d; });
    std::vector<char> used_truth(truth.size(), 0), used_found(found.size(), 0);
    double score = 0;
    for (const Pair& p : pairs) {
        if (used_truth[p.i] || used_found[p.j]) continue;
        used_truth[p.i] = used_found[p.j] = 1;
        ++t.matched;
        t.squares += p.d * p.d;
        score += std::max(0.0, 1 - (p.d / limit) * (p.d / limit));
    }
    t.wrong = t.found - t.matched;
    t.score = score / std::max<double>(1, std::max(t.truth, t.found)) * t.truth;  // weighted by truth
    return t;
}

// Scatter charts in the styles papers use, each pressed once on a marker: every kind of marker
// found with no false ones, centres within a quarter pixel RMS, and the contests' score.
TEST(FindMarkers, ScatterChartsOfEveryStyleAreFoundWithinAQuarterPixel) {
    enum class Kind { Disc, Ring, Plus, Square };
    struct Chart {
        std::string name;
        Kind kind;
        double size;       // radius, or half side
        bool line;         // a line of the colour through the markers, in order of x
        double touching;   // > 0: markers in pairs this far apart, in radii
        double noise;      // > 0: a noisy scan, through a JPEG of quality 75
    };
    const Chart charts[] = {
        {"filled discs", Kind::Disc, 4.5, false, 0, 0},
        {"small filled discs", Kind::Disc, 2.5, false, 0, 0},
        {"large filled discs", Kind::Disc, 8, false, 0, 0},
        {"hollow rings", Kind::Ring, 6, false, 0, 0},
        {"filled squares", Kind::Square, 4, false, 0, 0},
        {"plus signs", Kind::Plus, 5, false, 0, 0},
        {"discs on their line", Kind::Disc, 4.5, true, 0, 0},
        {"touching discs", Kind::Disc, 4.5, false, 2.0, 0},
        {"overlapping discs", Kind::Disc, 4.5, false, 1.5, 0},
        {"touching squares", Kind::Square, 4, false, 2.0, 0},
        {"discs on a noisy JPEG scan", Kind::Disc, 4.5, false, 0, 5},
        {"discs on their line, scanned", Kind::Disc, 4.5, true, 0, 5},
        {"rings on a noisy JPEG scan", Kind::Ring, 6, false, 0, 5},
        {"overlapping discs, scanned", Kind::Disc, 4.5, false, 1.7, 5},
    };
    Tally all;
    for (const Chart& k : charts) {
        SCOPED_TRACE(k.name);
        Canvas canvas(kWidth, kHeight);
        std::vector<PixelPoint> truth;
        if (k.touching > 0) {
            // A few markers alone (the one pressed among them), the rest in pairs.
            const std::vector<PixelPoint> at = places(24, 21, 8 * k.size);
            for (std::size_t i = 0; i < at.size(); ++i) {
                const PixelPoint p = at[i];
                const double a = std::fmod(p.x * 7.3, 3.14159);
                truth.push_back(p);
                if (i >= 4)
                    truth.push_back({p.x + k.touching * k.size * std::cos(a), p.y + k.touching * k.size * std::sin(a)});
            }
        } else {
            truth = places(36, 17, 4 * k.size + 4);
        }
        const std::uint32_t color = k.kind == Kind::Ring ? kRed : kBlue;
        if (k.line) {
            std::vector<PixelPoint> in_x = truth;
            std::sort(in_x.begin(), in_x.end(), [](const PixelPoint& a, const PixelPoint& b) { return a.x < b.x; });
            for (std::size_t i = 0; i + 1 < in_x.size(); ++i) canvas.stroke(polyline({in_x[i], in_x[i + 1]}), 1.5, color);
        }
        const auto mark = [&](PixelPoint p) {
            switch (k.kind) {
                case Kind::Disc: canvas.disc(p, k.size, color); break;
                case Kind::Ring: draw(canvas, Shape::Ring, p, k.size, color); break;
                case Kind::Plus: draw(canvas, Shape::Plus, p, k.size, color); break;
                case Kind::Square: square(canvas, p, k.size, color); break;
            }
        };
        for (const PixelPoint& p : truth) mark(p);
        mark({490, 14});  // the legend's, outside the plot
        if (k.noise > 0) {
            canvas.noise(k.noise);
            canvas.jpeg_round_trip(75);
        }
        MarkerRequest r = press_on(truth[0]);
        r.start = {truth[0].x + 0.6, truth[0].y + (k.kind == Kind::Ring ? k.size - 0.7 : 0.3)};
        const MarkerResult found = find_markers(canvas, r);
        ASSERT_TRUE(found.found) << found.why;
        const Tally t = tally(truth, found.centres, k.size);
        std::printf("%-32s found %2d/%2d  false %d  rms %.3f px  score %.3f\n", k.name.c_str(), t.matched, t.truth,
                    t.wrong, t.rms(), t.score / t.truth);
        EXPECT_GE(t.matched, 0.98 * t.truth);
        EXPECT_EQ(t.wrong, 0);
        EXPECT_LE(t.rms(), 0.25);
        all.add(t);
    }
    std::printf("%-32s found %d/%d  false %d  rms %.3f px  score %.3f\n", "all", all.matched, all.truth, all.wrong,
                all.rms(), all.score / all.truth);
    EXPECT_GE(all.matched, 0.98 * all.truth);
    EXPECT_EQ(all.wrong, 0);
    EXPECT_LE(all.rms(), 0.25);
    EXPECT_GE(all.score / all.truth, 0.95);
}

// The picture around a press only, as a picture too large to hold whole gives it: anything
// farther is magenta, which no search may take for a marker.
class AroundPress : public PixelSource {
public:
    AroundPress(const PixelSource& picture, PixelPoint press) : picture_(picture), press_(press) {}
    int width() const override { return picture_.width(); }
    int height() const override { return picture_.height(); }
    std::uint32_t rgb(int x, int y) const override {
        const bool near = std::abs(x + 0.5 - press_.x) <= kMarkerReach && std::abs(y + 0.5 - press_.y) <= kMarkerReach;
        return near ? picture_.rgb(x, y) : 0xff00ffu;
    }

private:
    const PixelSource& picture_;
    PixelPoint press_;
};

RowReader rows_of(const PixelSource& picture, int stop_after = -1) {
    return [&picture, stop_after](const std::function<void(int, const std::uint32_t*)>& visit) -> std::string {
        std::vector<std::uint32_t> row(std::size_t(picture.width()));
        for (int y = 0; y < picture.height(); ++y) {
            if (y == stop_after) return "the file ends early";
            for (int x = 0; x < picture.width(); ++x) row[std::size_t(x)] = picture.rgb(x, y);
            visit(y, row.data());
        }
        return {};
    };
}

// Read in bands of a few dozen rows, a picture gives the markers it gives held whole, among them
// those that straddle a band's edge, joined by a line, touching, or on a scan.
TEST(FindMarkers, InBandsOfRowsFindsWhatTheWholePictureGives) {
    struct Case {
        std::string name;
        bool line, pairs, scan;
    };
    const Case cases[] = {
        {"discs on their line", true, false, false},
        {"touching discs", false, true, false},
        {"discs on a noisy JPEG scan", false, false, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Canvas canvas(kWidth, kHeight);
        std::vector<PixelPoint> truth = places(30, 9, 22);
        if (k.pairs)
            for (std::size_t i = 0; i < 10; ++i) truth.push_back({truth[i].x + 9, truth[i].y + 1.5});
        if (k.line) {
            std::vector<PixelPoint> in_x = truth;
            std::sort(in_x.begin(), in_x.end(), [](const PixelPoint& a, const PixelPoint& b) { return a.x < b.x; });
            for (std::size_t i = 0; i + 1 < in_x.size(); ++i) canvas.stroke(polyline({in_x[i], in_x[i + 1]}), 1.5, kBlue);
        }
        for (const PixelPoint& p : truth) canvas.disc(p, 4.5, kBlue);
        if (k.scan) {
            canvas.noise(5);
            canvas.jpeg_round_trip(75);
        }
        const MarkerRequest r = press_on(truth.back());
        const MarkerResult whole = find_markers(canvas, r);
        ASSERT_EQ(whole.centres.size(), truth.size()) << whole.why;
        std::string error;
        // Bands of 150 rows, less what each shares with the next: four bands over the plot.
        const MarkerResult banded =
            find_markers_in_rows(AroundPress(canvas, r.start), r, rows_of(canvas), 2 * 150 * 460, error);
        EXPECT_EQ(error, "");
        ASSERT_EQ(banded.centres.size(), whole.centres.size()) << banded.why;
        for (std::size_t i = 0; i < whole.centres.size(); ++i) {
            EXPECT_NEAR(banded.centres[i].x, whole.centres[i].x, 1e-9);
            EXPECT_NEAR(banded.centres[i].y, whole.centres[i].y, 1e-9);
        }
    }
    // A file that ends early, or too little room for a band of rows, finds nothing and says why.
    Canvas canvas(kWidth, kHeight);
    canvas.disc({200.3, 200.6}, 4.5, kBlue);
    const MarkerRequest r = press_on({200.3, 200.6});
    std::string error;
    EXPECT_FALSE(find_markers_in_rows(AroundPress(canvas, r.start), r, rows_of(canvas, 300), 1 << 20, error).found);
    EXPECT_EQ(error, "the file ends early");
    EXPECT_FALSE(find_markers_in_rows(AroundPress(canvas, r.start), r, rows_of(canvas), 2000, error).found);
    EXPECT_NE(error, "");
}

}  // namespace
}  // namespace kurvex::testing
