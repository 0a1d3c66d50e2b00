#include "workspace/trace.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <memory>
#include <string>

namespace kurvex {

namespace {

struct Rgbf {
    double r = 0, g = 0, b = 0;
};

Rgbf unpack(std::uint32_t c) {
    return {double((c >> 16) & 255), double((c >> 8) & 255), double(c & 255)};
}

struct Lab {
    double L = 0, a = 0, b = 0;
};

// sRGB to linear light, by table with interpolation (blends give fractional values).
double linear(double v) {
    static const std::array<double, 257> table = [] {
        std::array<double, 257> t{};
        for (int i = 0; i < 257; ++i) {
            const double c = std::min(i, 255) / 255.0;
            t[std::size_t(i)] = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        }
        return t;
    }();
    v = std::clamp(v, 0.0, 255.0);
    const int i = int(v);
    const double f = v - i;
    return table[std::size_t(i)] + f * (table[std::size_t(i) + 1] - table[std::size_t(i)]);
}

double lab_f_exact(double t) {
    return t > 216.0 / 24389.0 ? std::cbrt(t) : (24389.0 / 27.0 * t + 16.0) / 116.0;
}

// The cube root of Lab by table with interpolation: the trace converts many colours.
double lab_f(double t) {
    constexpr int kSteps = 4096;
    static const std::array<double, kSteps + 2> table = [] {
        std::array<double, kSteps + 2> f{};
        for (int i = 0; i < kSteps + 2; ++i) f[std::size_t(i)] = lab_f_exact(double(i) / kSteps);
        return f;
    }();
    if (t < 0.02 || t > 1) return lab_f_exact(t);  // steep near 0: exactly there
    const double x = t * kSteps;
    const int i = int(x);
    return table[std::size_t(i)] + (x - i) * (table[std::size_t(i) + 1] - table[std::size_t(i)]);
}

Lab to_lab(const Rgbf& c) {
    const double r = linear(c.r), g = linear(c.g), b = linear(c.b);
    const double x = (0.4124564 * r + 0.3575761 * g + 0.1804375 * b) / 0.95047;
    const double y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
    const double z = (0.0193339 * r + 0.1191920 * g + 0.9503041 * b) / 1.08883;
    const double fx = lab_f(x), fy = lab_f(y), fz = lab_f(z);
    return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

double distance(const Lab& p, const Lab& q) {
    return std::sqrt((p.L - q.L) * (p.L - q.L) + (p.a - q.a) * (p.a - q.a) + (p.b - q.b) * (p.b - q.b));
}

// A colour in luma and weakened chroma. Linear in RGB, so a pixel that a line covers in part
// lies on the segment from the background to the line's colour; the chroma counts less because
// JPEG keeps it at half resolution and smears it across a thin line.
std::array<double, 3> luma_chroma(const Rgbf& c) {
    constexpr double k = 0.35;
    return {0.299 * c.r + 0.587 * c.g + 0.114 * c.b, k * (-0.168736 * c.r - 0.331264 * c.g + 0.5 * c.b),
            k * (0.5 * c.r - 0.418688 * c.g - 0.081312 * c.b)};
}

// What a pixel is to the curve: `share` is how much of the curve's colour it holds (0 the
// background, 1 the curve); a member is within the tolerance of the blend with that share, a
// core member holds at least half of the curve's colour. A pixel of another colour (a crossing
// curve, a grid line in grey under a coloured curve) is far from every blend and no member.
class ColourModel {
public:
    ColourModel(const Rgbf& background, const Rgbf& line, double tolerance)
        : bg_(background), line_(line), tolerance_(tolerance) {
        const auto b = luma_chroma(background), l = luma_chroma(line);
        for (int i = 0; i < 3; ++i) {
            bg_lc_[std::size_t(i)] = b[std::size_t(i)];
            d_[std::size_t(i)] = l[std::size_t(i)] - b[std::size_t(i)];
        }
        d2_ = d_[0] * d_[0] + d_[1] * d_[1] + d_[2] * d_[2];
    }

    struct Class {
        double share = 0;
        bool member = false, core = false;
    };

    static constexpr double kFringe = 0.15;

    Class classify(std::uint32_t packed) const {
        // Charts repeat their few colours: the answers are kept by colour.
        Slot& slot = cache_[(packed ^ (packed >> 11) ^ (packed >> 19)) & (kSlots - 1)];
        if (slot.key == packed) return slot.value;
        slot.key = packed;
        slot.value = classify_anew(packed);
        return slot.value;
    }

private:
    Class classify_anew(std::uint32_t packed) const {
        Class out;
        if (d2_ <= 0) return out;
        const Rgbf c = unpack(packed);
        const auto lc = luma_chroma(c);
        double dot = 0;
        for (int i = 0; i < 3; ++i) dot += (lc[std::size_t(i)] - bg_lc_[std::size_t(i)]) * d_[std::size_t(i)];
        out.share = dot / d2_;
        if (out.share < kFringe) return out;
        const double t = std::min(out.share, 1.0);
        const Rgbf blend{bg_.r + t * (line_.r - bg_.r), bg_.g + t * (line_.g - bg_.g),
                         bg_.b + t * (line_.b - bg_.b)};
        // Pale blends hold little of the curve's colour and have less room to vary: the
        // tolerance applies in full from half the curve's colour up, in proportion below.
        out.member = distance(to_lab(c), to_lab(blend)) <= tolerance_ * std::clamp(out.share * 2, 0.0, 1.0);
        out.core = out.member && out.share >= 0.5;
        return out;
    }

    struct Slot {
        std::uint32_t key = 0xffffffffu;  // no colour has the top byte set
        Class value;
    };
    static constexpr std::size_t kSlots = 1 << 14;
    mutable std::vector<Slot> cache_ = std::vector<Slot>(kSlots);
    Rgbf bg_, line_;
    double tolerance_;
    std::array<double, 3> bg_lc_{}, d_{};
    double d2_ = 0;
};

// What a trace keeps of a picture read in rows: for each pixel that holds something of the
// curve's colour (a member, or a share of at least kKept) its class in a byte: the share in 1/127
// steps and whether it is a member. Every other pixel holds nothing of it (a share
// of a few hundredths counts only where a run bridges a single missing pixel). Rows come top to
// bottom; each row's stretches of kept pixels are runs.
class CurveMap {
public:
    static constexpr double kKept = 0.05;
    CurveMap(int width, int height, std::size_t max_bytes)
        : width_(width), height_(height), max_bytes_(std::min<std::size_t>(max_bytes, 0xffffffffu)),
          row_first_(std::size_t(height) + 1, 0) {}

    void add_row(int y, const std::uint32_t* rgb, const ColourModel& model) {
        if (full_ || y < next_row_ || y >= height_) return;
        while (next_row_ < y) row_first_[std::size_t(++next_row_)] = runs_.size();
        for (int x = 0; x < width_;) {
            const ColourModel::Class c = model.classify(rgb[x]);
            if (!c.member && c.share < kKept) {
                ++x;
                continue;
            }
            Stretch run{std::uint32_t(x), 0, std::uint32_t(classes_.size())};
            for (; x < width_; ++x) {
                const ColourModel::Class k = model.classify(rgb[x]);
                if (!k.member && k.share < kKept) break;
                classes_.push_back(encode(k));
                ++run.count;
            }
            runs_.push_back(run);
        }
        row_first_[std::size_t(++next_row_)] = runs_.size();
        if (bytes() > max_bytes_) {
            full_ = true;
            std::deque<Stretch>().swap(runs_);
            std::deque<std::uint8_t>().swap(classes_);
        }
    }
    bool full() const { return full_; }
    bool complete() const { return !full_ && next_row_ == height_; }
    std::size_t bytes() const {
        return runs_.size() * sizeof(Stretch) + classes_.size() + row_first_.size() * sizeof(std::size_t);
    }

    ColourModel::Class at(int x, int y) const {
        if (y < 0 || y >= next_row_) return {};
        const auto first = runs_.begin() + std::ptrdiff_t(row_first_[std::size_t(y)]);
        const auto last = runs_.begin() + std::ptrdiff_t(row_first_[std::size_t(y) + 1]);
        // The last run that starts at or before x.
        auto it = std::upper_bound(first, last, std::uint32_t(x),
                                   [](std::uint32_t v, const Stretch& r) { return v < r.x; });
        if (it == first) return {};
        --it;
        if (std::uint32_t(x) >= it->x + it->count) return {};
        return decode(classes_[it->at + (std::uint32_t(x) - it->x)]);
    }

private:
    struct Stretch {
        std::uint32_t x, count;
        std::uint32_t at;  // its first class in classes_ (there are far fewer than 2^32)
    };
    // A core member holds at least half of the colour: 63.5 / 127 rounds up, so the share in
    // 127ths still tells it.
    static std::uint8_t encode(const ColourModel::Class& c) {
        const int q = int(std::lround(std::clamp(c.share, 0.0, 1.0) * 127));
        return std::uint8_t(q | (c.member ? 0x80 : 0));
    }
    static ColourModel::Class decode(std::uint8_t b) {
        ColourModel::Class c;
        c.share = (b & 0x7f) / 127.0;
        c.member = (b & 0x80) != 0;
        c.core = c.member && c.share >= 0.5;
        return c;
    }
    int width_, height_;
    std::size_t max_bytes_;
    // In blocks rather than one growing array: no copy of the whole, and no spare half, as it grows.
    std::vector<std::size_t> row_first_;  // each row's first run; one more than the rows
    std::deque<Stretch> runs_;
    std::deque<std::uint8_t> classes_;
    int next_row_ = 0;
    bool full_ = false;
};

// The picture seen along the walk: `a` the column (or row) the walk steps through, `b` the
// place across it. With a map, the walk sees the picture through it alone.
struct Walkway {
    const PixelSource& picture;
    bool transposed;
    const CurveMap* map = nullptr;
    int along() const { return transposed ? picture.height() : picture.width(); }
    int across() const { return transposed ? picture.width() : picture.height(); }
    std::uint32_t at(int a, int b) const { return transposed ? picture.rgb(b, a) : picture.rgb(a, b); }
    ColourModel::Class classify(const ColourModel& model, int a, int b) const {
        if (map) return transposed ? map->at(b, a) : map->at(a, b);
        return model.classify(at(a, b));
    }
};

// Pixels lo..hi (inclusive) across one column that belong to the curve.
struct Run {
    int lo = 0, hi = 0;
    double centre = 0;  // the weighted centre, in pixels (a pixel b spans [b, b + 1))
    double area = 0;    // the sum of the shares: the line's extent in this column
    int extent() const { return hi - lo + 1; }
    double distance_to(double place) const {
        if (place < lo) return lo - place;
        if (place > hi + 1) return place - (hi + 1);
        return 0;
    }
};

// The runs of column a that reach into [lo, hi]; a run cut by the window is followed to its end,
// up to `longest` pixels beyond it.
std::vector<Run> runs_in(const Walkway& w, const ColourModel& model, int a, int lo, int hi, int longest) {
    std::vector<Run> runs;
    lo = std::max(lo, 0);
    hi = std::min(hi, w.across() - 1);
    if (lo > hi || a < 0 || a >= w.along()) return runs;
    std::vector<ColourModel::Class> cls;
    cls.reserve(std::size_t(hi - lo + 1));
    for (int b = lo; b <= hi; ++b) cls.push_back(w.classify(model, a, b));
    // Follow a run across the window's ends.
    if (cls.front().member) {
        std::vector<ColourModel::Class> above;
        for (int b = lo - 1; b >= 0 && b >= lo - longest; --b) {
            const auto c = w.classify(model, a, b);
            if (!c.member) break;
            above.push_back(c);
        }
        lo -= int(above.size());
        cls.insert(cls.begin(), above.rbegin(), above.rend());
    }
    if (cls.back().member) {
        for (int b = hi + 1; b < w.across() && b <= hi + longest; ++b) {
            const auto c = w.classify(model, a, b);
            if (!c.member) break;
            cls.push_back(c);
            ++hi;
        }
    }
    const int n = int(cls.size());
    int i = 0;
    while (i < n) {
        if (!cls[std::size_t(i)].member) {
            ++i;
            continue;
        }
        // A member stretch; a single pixel that misses (noise) does not split it.
        int j = i;
        while (j + 1 < n &&
               (cls[std::size_t(j + 1)].member || (j + 2 < n && cls[std::size_t(j + 2)].member &&
                                                   cls[std::size_t(j + 2)].core && cls[std::size_t(j)].core)))
            ++j;
        int first_core = -1, last_core = -1;
        for (int k = i; k <= j; ++k)
            if (cls[std::size_t(k)].core) {
                if (first_core < 0) first_core = k;
                last_core = k;
            }
        if (first_core >= 0) {
            // The soft edge of a drawn line is a pixel or two; beyond that, pale pixels belong to
            // something else (a grey grid line along a black curve).
            Run r;
            const int from = std::max(i, first_core - 2), to = std::min(j, last_core + 2);
            double sum = 0, moment = 0;
            for (int k = from; k <= to; ++k) {
                const double share = std::clamp(cls[std::size_t(k)].share, 0.0, 1.0);
                sum += share;
                moment += share * (lo + k + 0.5);
            }
            r.lo = lo + from;
            r.hi = lo + to;
            r.area = sum;
            r.centre = sum > 0 ? moment / sum : (r.lo + r.hi + 1) / 2.0;
            runs.push_back(r);
        }
        i = j + 1;
    }
    return runs;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
    return v[v.size() / 2];
}

struct Placed {
    double a = 0, c = 0;  // along (the column's centre) and across
    bool whole = true;    // the line crosses this column whole: its centre is a place on the curve
    double area = 0;      // how much of the line the column holds
};

// Least squares line through the last few places: the place expected at `a` and the slope.
void predict(const std::vector<Placed>& recent, double a, double& place, double& slope) {
    const std::size_t n = recent.size();
    if (n == 1) {
        place = recent[0].c;
        slope = 0;
        return;
    }
    double sa = 0, sc = 0;
    for (const auto& p : recent) sa += p.a, sc += p.c;
    const double ma = sa / double(n), mc = sc / double(n);
    double saa = 0, sac = 0;
    for (const auto& p : recent) saa += (p.a - ma) * (p.a - ma), sac += (p.a - ma) * (p.c - mc);
    slope = saa > 0 ? sac / saa : 0;
    place = mc + slope * (a - ma);
}

struct Walk {
    const Walkway& w;
    const ColourModel& model;
    PixelPoint u;  // the x direction in (along, across)
    double thickness;
};

// Steps from the start column in direction dir (+1 or -1) and returns the places found, in the
// order of the steps.
std::vector<Placed> walk(const Walk& k, int a_start, const Run& start, int dir, double& width) {
    const Walkway& w = k.w;
    std::vector<Placed> placed;
    std::vector<Placed> recent{{a_start + 0.5, start.centre}};
    std::vector<double> widths{k.thickness};
    bool first_width = true;
    Run previous = start;
    int last_a = a_start;
    double last_x = (a_start + 0.5) * k.u.x + start.centre * k.u.y;
    const int longest = std::max(40, w.across() / 4);
    for (int a = a_start + dir; a >= 0 && a < w.along(); a += dir) {
        const double w0 = median(widths);
        const int gap = std::abs(a - last_a) - 1;
        // A gap longer than a few line widths is the curve's end.
        const int bridge = int(std::clamp(5 * w0, 10.0, 48.0));
        if (gap > bridge) break;
        double place = 0, slope = 0;
        predict(recent, a + 0.5, place, slope);
        const double s = std::abs(slope);
        const double expected = w0 * std::sqrt(1 + slope * slope) + s;
        const double margin = 1.5 + 0.5 * w0 + (gap + 1) * (0.5 + 0.25 * s);
        const int lo = int(std::floor(place - expected / 2 - margin));
        const int hi = int(std::ceil(place + expected / 2 + margin));
        const std::vector<Run> runs = runs_in(w, k.model, a, lo, hi, longest);
        const Run* best = nullptr;
        for (const Run& r : runs) {
            if (r.distance_to(place) > margin + expected / 2) continue;
            if (!best || r.distance_to(place) < best->distance_to(place) ||
                (r.distance_to(place) == best->distance_to(place) &&
                 std::abs(r.centre - place) < std::abs(best->centre - place)))
                best = &r;
        }
        bool take = best != nullptr;
        if (take) {
            // Much longer than the line: something drawn over it, or a line of the same colour
            // across it; taken only when it joins the last run, as the steep part of a curve
            // does. (A run thinner than the line, partly hidden, still guides the walk; it gives
            // no point, see below.)
            const bool joined = gap == 0 && best->hi >= previous.lo - 1 && best->lo <= previous.hi + 1;
            const double usual = std::max(3 * expected, expected + 6);
            if (best->extent() > usual && !(joined && best->extent() <= longest)) take = false;
        }
        if (take) {
            // The curve turns back in x: stop there.
            const double x = (a + 0.5) * k.u.x + best->centre * k.u.y;
            if ((x - last_x) * dir * (k.u.x >= 0 ? 1 : -1) <= 0) break;
            last_x = x;
            placed.push_back({a + 0.5, best->centre, true, best->area});
            // A run with much more than the line (a marker drawn over it) keeps the walk going
            // but does not steer it: its centre is the marker's.
            const bool covered =
                widths.size() >= 3 && best->area > 1.6 * w0 * std::sqrt(1 + slope * slope) + 1;
            if (!covered) recent.push_back(placed.back());
            if (recent.size() > 6) recent.erase(recent.begin());
            double place_now = 0, slope_now = 0;
            predict(recent, a + 0.5, place_now, slope_now);
            // The width is the median over the last columns, markers and hidden parts
            // included: they are few. The area under the press counts only until the walk has
            // measured a few columns (the press may be on a marker).
            if (first_width && placed.size() >= 3) widths.erase(widths.begin()), first_width = false;
            widths.push_back(best->area / std::sqrt(1 + slope_now * slope_now));
            if (widths.size() > 15) widths.erase(widths.begin());
            previous = *best;
            last_a = a;
        }
    }
    width = median(widths);
    return placed;
}

// The colour that covers most of a border: the one closest to all the others.
Rgbf background_of(const std::vector<std::uint32_t>& border) {
    std::vector<Lab> labs;
    labs.reserve(border.size());
    for (auto c : border) labs.push_back(to_lab(unpack(c)));
    std::size_t best = 0;
    double best_sum = 1e300;
    for (std::size_t i = 0; i < labs.size(); ++i) {
        double sum = 0;
        for (std::size_t j = 0; j < labs.size() && sum < best_sum; ++j) sum += distance(labs[i], labs[j]);
        if (sum < best_sum) best_sum = sum, best = i;
    }
    return border.empty() ? Rgbf{255, 255, 255} : unpack(border[best]);
}

std::uint32_t pack(const Rgbf& c) {
    auto byte = [](double v) { return std::uint32_t(std::clamp(std::lround(v), 0L, 255L)); };
    return (byte(c.r) << 16) | (byte(c.g) << 8) | byte(c.b);
}

// From the colours picked: the run under the press, and the walks both ways from it.
TraceResult follow(const Walkway& w, const ColourModel& model, const TraceRequest& request, int a0, int b0, int reach,
                   double across0, TraceResult result) {
    const bool transposed = w.transposed;
    // The run under the press, or in the nearest column within reach that has one.
    Run start;
    int a_start = -1;
    for (int step = 0; step <= reach && a_start < 0; ++step)
        for (int a : {a0 - step, a0 + step}) {
            const auto runs =
                runs_in(w, model, a, b0 - reach - 1, b0 + reach + 1, std::max(40, w.across() / 4));
            for (const Run& r : runs)
                if (a_start < 0 || r.distance_to(across0) < start.distance_to(across0))
                    start = r, a_start = a;
            if (a_start >= 0) break;
        }
    if (a_start < 0) return result;

    const PixelPoint u =
        transposed ? PixelPoint{request.x_direction.y, request.x_direction.x} : request.x_direction;
    const Walk k{w, model, u, start.area};
    double width_before = 0, width_after = 0;
    std::vector<Placed> all = walk(k, a_start, start, -1, width_before);
    const std::vector<Placed> after = walk(k, a_start, start, +1, width_after);
    std::reverse(all.begin(), all.end());
    all.push_back({a_start + 0.5, start.centre, true, start.area});
    all.insert(all.end(), after.begin(), after.end());
    // The width as the longer of the two walks measured it.
    const double line_width = 2 * after.size() + 1 >= all.size() ? width_after : width_before;
    // A column with much less of the line than its slope gives is partly hidden (a crossing
    // curve drawn over it); one with much more has something drawn over it (a marker).
    for (std::size_t i = 0; i < all.size(); ++i) {
        const std::size_t lo = i > 0 ? i - 1 : i, hi = i + 1 < all.size() ? i + 1 : i;
        const double slope = hi > lo ? (all[hi].c - all[lo].c) / (all[hi].a - all[lo].a) : 0;
        const double line_area = line_width * std::sqrt(1 + slope * slope);
        if (all[i].area < 0.7 * line_area) all[i].whole = false;
        if (all[i].area > 1.35 * line_area + 0.5) {
            // Something drawn over the line: its edges lean on the next columns too.
            for (std::size_t j = lo; j <= hi; ++j) all[j].whole = false;
        }
    }
    // A centre off the smooth course of its neighbours (a grid line's pixels at the edge of the
    // run, JPEG's ringing there) is no place on the curve either.
    std::vector<bool> off(all.size(), false);
    for (std::size_t i = 3; i + 3 < all.size(); ++i) {
        if (all[i + 3].a - all[i - 3].a > 6.5) continue;  // only where the columns are all there
        // Least squares parabola through the six neighbours, in columns counted from i.
        double s[5] = {0, 0, 0, 0, 0}, t[3] = {0, 0, 0};
        for (std::size_t j = i - 3; j <= i + 3; ++j) {
            if (j == i) continue;
            const double x = all[j].a - all[i].a, y = all[j].c - all[i].c;
            double xp = 1;
            for (int m = 0; m < 5; ++m) {
                s[m] += xp;
                if (m < 3) t[m] += xp * y;
                xp *= x;
            }
        }
        // Solve [s0 s1 s2; s1 s2 s3; s2 s3 s4] c = t for the value at 0 (Cramer's rule).
        auto det3 = [](double a, double b, double c, double d, double e, double f, double g, double h,
                       double k) { return a * (e * k - f * h) - b * (d * k - f * g) + c * (d * h - e * g); };
        const double d = det3(s[0], s[1], s[2], s[1], s[2], s[3], s[2], s[3], s[4]);
        if (std::abs(d) < 1e-9) continue;
        const double at0 = det3(t[0], s[1], s[2], t[1], s[2], s[3], t[2], s[3], s[4]) / d;
        const double slope = (all[i + 1].c - all[i - 1].c) / 2;
        // Measured across the curve, as the accuracy is.
        if (std::abs(at0) / std::sqrt(1 + slope * slope) > 0.3 + 0.05 * line_width) off[i] = true;
    }
    for (std::size_t i = 0; i < all.size(); ++i)
        if (off[i]) all[i].whole = false;
    // The columns next to a gap or an end hold the round end of a stroke or a dash, which
    // reaches past the curve's own end by half the line's width: their centres are off the curve.
    const double cap = std::ceil(line_width / 2) + 1;
    for (std::size_t i = 0; i < all.size(); ++i) {
        Placed& p = all[i];
        const bool gap_before = i == 0 || all[i].a - all[i - 1].a > 1.5;
        const bool gap_after = i + 1 == all.size() || all[i + 1].a - all[i].a > 1.5;
        if (!gap_before && !gap_after) continue;
        // This column ends a stretch: unmark it and those within `cap` columns of it.
        for (std::size_t j = i; j < all.size() && all[j].a - p.a < cap && gap_before; ++j)
            all[j].whole = false;
        for (std::size_t j = i + 1; j-- > 0 && p.a - all[j].a < cap && gap_after;) all[j].whole = false;
    }
    // Noise in a scan moves each column's centre a little: a least squares parabola through five
    // neighbouring columns (exact for a cubic) takes most of it out without flattening the curve.
    std::vector<double> smooth(all.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
        smooth[i] = all[i].c;
        if (i < 2 || i + 2 >= all.size() || all[i + 2].a - all[i - 2].a > 4.5) continue;
        bool clean = true;
        for (std::size_t j = i - 2; j <= i + 2; ++j) clean = clean && all[j].whole;
        if (clean)
            smooth[i] = (-3 * all[i - 2].c + 12 * all[i - 1].c + 17 * all[i].c + 12 * all[i + 1].c -
                         3 * all[i + 2].c) /
                        35;
    }
    for (std::size_t i = 0; i < all.size(); ++i) all[i].c = smooth[i];
    for (const Placed& p : all)
        if (p.whole) result.line.push_back(transposed ? PixelPoint{p.c, p.a} : PixelPoint{p.a, p.c});
    if (result.line.empty()) {
        // Too short to have a middle: the centre of the run under the press.
        result.line.push_back(transposed ? PixelPoint{start.centre, a_start + 0.5}
                                         : PixelPoint{a_start + 0.5, start.centre});
    }
    if (u.x < 0) std::reverse(result.line.begin(), result.line.end());
    result.found = true;
    result.thickness = line_width;
    return result;
}

// Picks the curve's colour around the press from the picture's own pixels and follows it; with
// map_for, the walk sees the picture through the map it makes for the colours picked (none: the
// trace ends with nothing found).
TraceResult trace(const PixelSource& picture, const TraceRequest& request,
                  const std::function<const CurveMap*(const ColourModel&)>& map_for) {
    TraceResult result;
    const bool transposed = std::abs(request.x_direction.y) > std::abs(request.x_direction.x);
    const Walkway exact{picture, transposed};
    const Walkway& w = exact;
    const double along0 = transposed ? request.start.y : request.start.x;
    const double across0 = transposed ? request.start.x : request.start.y;
    const int a0 = int(std::floor(along0)), b0 = int(std::floor(across0));
    if (a0 < 0 || b0 < 0 || a0 >= w.along() || b0 >= w.across()) return result;
    const double tolerance = request.tolerance > 0 ? request.tolerance : kDefaultTraceTolerance;

    // The background: what most of a square around the press shows on its border.
    const int reach = std::clamp(int(std::lround(request.pick_radius)), 1, 64);
    const int around = std::max(8, reach + 4);
    std::vector<std::uint32_t> border;
    const int alo = std::max(0, a0 - around), ahi = std::min(w.along() - 1, a0 + around);
    const int blo = std::max(0, b0 - around), bhi = std::min(w.across() - 1, b0 + around);
    for (int a = alo; a <= ahi; ++a)
        for (int b = blo; b <= bhi; ++b)
            if (a == alo || a == ahi || b == blo || b == bhi) border.push_back(w.at(a, b));
    const Rgbf bg = background_of(border);
    const Lab bg_lab = to_lab(bg);

    // The curve: the pixel nearest the press among those that stand out most from the background.
    double most = 0;
    for (int a = a0 - reach; a <= a0 + reach; ++a)
        for (int b = b0 - reach; b <= b0 + reach; ++b)
            if (a >= 0 && b >= 0 && a < w.along() && b < w.across())
                most = std::max(most, distance(to_lab(unpack(w.at(a, b))), bg_lab));
    if (most < std::max(6.0, tolerance / 2)) return result;
    int ca = -1, cb = -1;
    double nearest = 1e300;
    for (int a = a0 - reach; a <= a0 + reach; ++a)
        for (int b = b0 - reach; b <= b0 + reach; ++b) {
            if (a < 0 || b < 0 || a >= w.along() || b >= w.across()) continue;
            if (distance(to_lab(unpack(w.at(a, b))), bg_lab) < 0.75 * most) continue;
            const double d =
                (a + 0.5 - along0) * (a + 0.5 - along0) + (b + 0.5 - across0) * (b + 0.5 - across0);
            if (d < nearest) nearest = d, ca = a, cb = b;
        }
    // The pixel hit may be only partly covered by a thin line: the purest pixels of its colour
    // nearby give the line's own colour.
    const Rgbf hit = unpack(w.at(ca, cb));
    const ColourModel first(bg, hit, tolerance);
    double top = 1;
    std::vector<std::pair<double, Rgbf>> pure;
    for (int a = ca - 4; a <= ca + 4; ++a)
        for (int b = cb - 4; b <= cb + 4; ++b) {
            if (a < 0 || b < 0 || a >= w.along() || b >= w.across()) continue;
            const auto c = first.classify(w.at(a, b));
            if (c.member && c.share >= 1 && c.share <= 2) {
                pure.push_back({c.share, unpack(w.at(a, b))});
                top = std::max(top, c.share);
            }
        }
    Rgbf line = hit;
    double n = 0;
    Rgbf sum;
    for (const auto& [share, c] : pure)
        if (share >= 0.9 * top) sum.r += c.r, sum.g += c.g, sum.b += c.b, n += 1;
    if (n > 0) line = {sum.r / n, sum.g / n, sum.b / n};
    if (distance(to_lab(line), bg_lab) < std::max(6.0, tolerance / 2)) return result;
    const ColourModel model(bg, line, tolerance);
    result.color = pack(line);
    result.background = pack(bg);
    const CurveMap* map = nullptr;
    if (map_for && !(map = map_for(model))) return result;
    return follow(Walkway{picture, transposed, map}, model, request, a0, b0, reach, across0, result);
}

}  // namespace

TraceResult trace_curve(const PixelSource& picture, const TraceRequest& request) {
    return trace(picture, request, nullptr);
}

TraceResult trace_curve_in_rows(const PixelSource& around_press, const TraceRequest& request,
                                const RowReader& read_rows, std::size_t max_bytes, std::string& error) {
    error.clear();
    std::unique_ptr<CurveMap> map;
    return trace(around_press, request, [&](const ColourModel& model) -> const CurveMap* {
        map = std::make_unique<CurveMap>(around_press.width(), around_press.height(), max_bytes);
        error = read_rows([&](int y, const std::uint32_t* rgb) { map->add_row(y, rgb, model); });
        if (error.empty() && map->full())
            error = "more of the picture has the curve's colour than " + std::to_string(max_bytes >> 20) +
                    " MB can follow at its own size";
        else if (error.empty() && !map->complete())
            error = "the picture's rows end early";
        return error.empty() ? map.get() : nullptr;
    });
}


std::vector<PixelPoint> resample_line(const std::vector<PixelPoint>& line, int count,
                                      const std::function<double(const PixelPoint&)>& scaled_x) {
    std::vector<PixelPoint> out;
    if (line.empty() || count <= 0) return out;
    std::vector<double> xs;
    std::vector<PixelPoint> pts;
    for (const PixelPoint& p : line) {
        const double x = scaled_x(p);
        if (!std::isfinite(x) || (!xs.empty() && x <= xs.back())) continue;
        xs.push_back(x);
        pts.push_back(p);
    }
    if (pts.size() == 1 || count == 1) {
        // One place: the middle of the line.
        const double mid = (xs.front() + xs.back()) / 2;
        std::size_t i = 0;
        while (i + 1 < xs.size() && xs[i + 1] < mid) ++i;
        if (i + 1 >= xs.size()) return {pts[i]};
        const double f = (mid - xs[i]) / (xs[i + 1] - xs[i]);
        return {{pts[i].x + f * (pts[i + 1].x - pts[i].x), pts[i].y + f * (pts[i + 1].y - pts[i].y)}};
    }
    std::size_t i = 0;
    for (int j = 0; j < count; ++j) {
        const double x = j == count - 1 ? xs.back() : xs.front() + (xs.back() - xs.front()) * j / (count - 1);
        while (i + 2 < xs.size() && xs[i + 1] < x) ++i;
        const double f = std::clamp((x - xs[i]) / (xs[i + 1] - xs[i]), 0.0, 1.0);
        out.push_back({pts[i].x + f * (pts[i + 1].x - pts[i].x), pts[i].y + f * (pts[i + 1].y - pts[i].y)});
    }
    return out;
}

}  // namespace kurvex
