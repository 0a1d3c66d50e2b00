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

// The middle of the values: the line's own width, where markers and crossings drawn over it
// cover fewer columns than the line alone.
double typical(std::vector<double> v) {
    if (v.empty()) return 0;
    const std::size_t k = v.size() / 2;
    std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(k), v.end());
    return v[k];
}

struct Placed {
    double a = 0, c = 0;  // along (the column's centre) and across
    bool whole = true;    // the line crosses this column whole: its centre is a place on the curve
    double area = 0;      // how much of the line the column holds
    bool drop = false;    // one end of a stretch that runs straight across the columns (a step's riser)
    int lo = 0, hi = -1;  // the run's pixels across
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

// The plot area (or the region the user drew) in the walk's own terms: where a column crosses
// it, a little inside its edges so that the axes and the frame drawn along them are never taken
// for the curve. A drawn region need not be convex: a column may cross it in several stretches,
// and the walk keeps to the one it is in.
class Span {
public:
    Span(const std::vector<PixelPoint>& corners, bool transposed, double inset) : inset_(inset) {
        for (const PixelPoint& p : corners) corners_.push_back(transposed ? PixelPoint{p.y, p.x} : p);
        amin_ = 1e300, amax_ = -1e300;
        for (const PixelPoint& p : corners_) amin_ = std::min(amin_, p.x), amax_ = std::max(amax_, p.x);
    }
    bool empty() const { return corners_.size() < 3; }
    // The stretch of column centre `a` inside the area that holds `near`, or else the one nearest
    // it; false where the column misses the area.
    bool at(double a, double near, double& lo, double& hi) const {
        if (empty()) {
            lo = -1e300, hi = 1e300;
            return true;
        }
        if (a < amin_ + inset_ || a > amax_ - inset_) return false;
        // Every edge the column crosses, each end counted with one of its two edges only, so
        // that a column through a corner crosses once there.
        std::vector<double>& crossings = crossings_;
        crossings.clear();
        const std::size_t n = corners_.size();
        for (std::size_t i = 0; i < n; ++i) {
            const PixelPoint& p = corners_[i];
            const PixelPoint& q = corners_[(i + 1) % n];
            if ((p.x <= a) == (q.x <= a)) continue;
            crossings.push_back(p.y + (a - p.x) / (q.x - p.x) * (q.y - p.y));
        }
        std::sort(crossings.begin(), crossings.end());
        bool found = false;
        double best = 1e300;
        for (std::size_t i = 0; i + 1 < crossings.size(); i += 2) {
            const double l = crossings[i] + inset_, h = crossings[i + 1] - inset_;
            if (!(l < h)) continue;
            const double d = near < l ? l - near : near > h ? near - h : 0;
            if (!found || d < best) found = true, best = d, lo = l, hi = h;
        }
        return found;
    }

private:
    std::vector<PixelPoint> corners_;
    double inset_;
    double amin_ = 0, amax_ = 0;
    mutable std::vector<double> crossings_;  // a column's, kept to spare an allocation a column
};

struct Walk {
    const Walkway& w;
    const ColourModel& model;
    PixelPoint u;  // the x direction in (along, across)
    double thickness;
    const Span& span;
};

// The runs of column a near `place`, inside the plot area: a run that reaches past the area's
// edge merges with what is drawn along it and is no part of the curve.
std::vector<Run> runs_near(const Walk& k, int a, double place, double reach) {
    double ilo = -1e300, ihi = 1e300;
    if (!k.span.at(a + 0.5, place, ilo, ihi)) return {};
    const int lo = int(std::floor(std::max(place - reach, ilo)));
    const int hi = int(std::ceil(std::min(place + reach, ihi)));
    std::vector<Run> runs = runs_in(k.w, k.model, a, lo, hi, k.w.across());
    std::erase_if(runs, [&](const Run& r) { return r.lo < ilo - 0.5 || r.hi + 1 > ihi + 0.5; });
    return runs;
}

// Steps from the start column in direction dir (+1 or -1) and returns the places found, in the
// order of the steps; the widths measured go into `widths`.
std::vector<Placed> walk(const Walk& k, int a_start, const Run& start, int dir, std::vector<double>& all_widths) {
    const Walkway& w = k.w;
    std::vector<Placed> placed;
    std::vector<Placed> recent{{a_start + 0.5, start.centre}};
    std::vector<double> widths{k.thickness};
    bool first_width = true;
    Run previous = start;
    int last_a = a_start, last_steer = a_start;
    double last_x = (a_start + 0.5) * k.u.x + start.centre * k.u.y;
    for (int a = a_start + dir; a >= 0 && a < w.along(); a += dir) {
        double ilo = 0, ihi = 0;
        if (!k.span.at(a + 0.5, previous.centre, ilo, ihi)) break;  // the plot's edge
        const double w0 = typical(widths);
        const int gap = std::abs(a - last_a) - 1;
        // A gap longer than this is the curve's end: dots, dashes, markers and short hidden
        // stretches are all shorter.
        const int bridge = int(std::clamp(25 * w0, 16.0, 60.0));
        if (gap > bridge) break;
        double place = 0, slope = 0;
        predict(recent, a + 0.5, place, slope);
        const double s = std::abs(slope);
        const double expected = w0 * std::sqrt(1 + slope * slope) + s;
        // Unsteered columns (a marker over the line) count as a gap here: the curve may bend
        // away from the prediction under them.
        const int unsteered = std::abs(a - last_steer) - 1;
        const double margin = 1.5 + 0.5 * w0 + (unsteered + 1) * (0.5 + 0.25 * std::min(s, 4.0));
        const std::vector<Run> runs = runs_near(k, a, place, expected / 2 + margin + 1);
        // The place between two runs and on neither, both close: inside a hollow marker, whose
        // rim is no part of the curve. The curve is sought again beyond it.
        {
            const double close = 4 * w0 + 4;
            bool above = false, below = false, on = false;
            for (const Run& r : runs) {
                if (r.distance_to(place) == 0) on = true;
                else if (r.hi + 1 < place && place - (r.hi + 1) <= close) above = true;
                else if (r.lo > place && r.lo - place <= close) below = true;
            }
            if (above && below && !on) continue;
        }
        const Run* best = nullptr;
        for (const Run& r : runs) {
            if (r.distance_to(place) > margin + expected / 2) continue;
            if (!best || r.distance_to(place) < best->distance_to(place) ||
                (r.distance_to(place) == best->distance_to(place) &&
                 std::abs(r.centre - place) < std::abs(best->centre - place)))
                best = &r;
        }
        // Nowhere near where it was heading, but touching the last run: the curve turned (a
        // sharp peak); it is followed from there afresh.
        std::vector<Run> touching;
        bool turned = false;
        if (!best && gap == 0 && previous.extent() > 2 * w0 + 2) {
            touching = runs_near(k, a, previous.centre, previous.extent() / 2.0 + 2);
            std::erase_if(touching, [&](const Run& r) {
                return r.hi < previous.lo - 1 || r.lo > previous.hi + 1 || r.extent() > previous.extent() + 2 * w0 + 2;
            });
            if (touching.size() == 1) best = &touching.front(), turned = true;
        }
        if (!best) continue;
        const double usual = std::max(3 * expected, expected + 6);
        if (best->extent() > usual) {
            // Much longer than the line: a line of the same colour across it (a grid line, a tick,
            // a marker's rim), or the curve itself running straight across the columns (a step's
            // riser, a vertical drop). Only a run that joins the last one can be a riser.
            const bool joined = gap == 0 && best->hi >= previous.lo - 1 && best->lo <= previous.hi + 1;
            if (!joined) continue;
            // The curve going on ahead where it was heading: something crosses it here.
            bool crossing = false;
            for (int n = 1; n <= bridge && !crossing; ++n) {
                const int la = a + n * dir;
                if (la < 0 || la >= w.along()) break;
                double p = 0, sl = 0;
                predict(recent, la + 0.5, p, sl);
                // Close to where it was heading: a riser's foot a few pixels off is no crossing.
                const double m = 1.5 + 0.5 * w0 + n * (0.1 + 0.25 * std::min(std::abs(sl), 4.0));
                for (const Run& r : runs_near(k, la, p, expected / 2 + m + 1))
                    if (r.distance_to(p) <= m + expected / 2 && r.extent() <= usual) crossing = true;
            }
            if (crossing) continue;
            // A riser: the curve leaves it from its far end, where a short run goes on.
            const double entry = previous.centre;
            const bool down = std::abs(entry - best->lo) < std::abs(entry - (best->hi + 1));
            int la = a;
            int far_lo = best->lo, far_hi = best->hi;
            // A riser crossed by another series drawn over it goes on past the break.
            for (bool longer = true; longer;) {
                longer = false;
                const double end = down ? far_hi + 1 : far_lo;
                for (const Run& r : runs_near(k, a, end, 4 * w0 + 4)) {
                    const bool beyond = down ? r.lo > far_hi : r.hi < far_lo;
                    if (beyond && r.distance_to(end) <= 3 * w0 + 3) {
                        far_lo = std::min(far_lo, r.lo), far_hi = std::max(far_hi, r.hi);
                        longer = true;
                    }
                }
            }
            const Run* on = nullptr;
            std::vector<Run> next;
            for (int n = 1; n <= int(std::ceil(w0)) + 2 && !on; ++n) {
                la = a + n * dir;
                if (la < 0 || la >= w.along()) break;
                const double end = down ? far_hi + 1 : far_lo;
                next = runs_near(k, la, end, 2 + w0 + (far_hi - far_lo));
                // The riser's own width: runs over most of the same span (a break where
                // something crosses it aside).
                int shared = 0, next_lo = far_lo, next_hi = far_hi;
                for (const Run& r : next) {
                    const int common = std::min(r.hi, far_hi) - std::max(r.lo, far_lo) + 1;
                    if (r.extent() > usual && common > 0) {
                        shared += common;
                        next_lo = std::min(next_lo, r.lo), next_hi = std::max(next_hi, r.hi);
                    } else if (r.extent() <= usual && r.distance_to(end) <= 1.5 + w0 &&
                               (!on || r.distance_to(end) < on->distance_to(end))) {
                        on = &r;
                    }
                }
                if (on) break;
                if (2 * shared < far_hi - far_lo + 1) break;
                far_lo = next_lo, far_hi = next_hi;
            }
            if (!on) {
                // Nothing goes on from its far end: the steep part of a curve, which the next
                // columns go on with; taken as any column when it is no longer than a quarter of
                // the picture.
                if (best->extent() > std::max(40, w.across() / 4)) continue;
            } else {
            const double riser = (a + la) / 2.0 + 0.5;  // the riser's middle, across its width
            const double lo_c = far_lo + w0 / 2, hi_c = far_hi + 1 - w0 / 2;
            placed.push_back({riser, std::clamp(entry, lo_c, hi_c), true, w0, true});
            placed.push_back({riser, on->centre, true, w0, true});
            placed.push_back({la + 0.5, on->centre, true, on->area});
            recent.assign(1, placed.back());
            last_steer = la;
            last_x = (la + 0.5) * k.u.x + on->centre * k.u.y;
            previous = *on;
            last_a = la;
            a = la;
            continue;
            }
        }
        // The curve turns back in x: stop there.
        const double x = (a + 0.5) * k.u.x + best->centre * k.u.y;
        if ((x - last_x) * dir * (k.u.x >= 0 ? 1 : -1) <= 0) break;
        last_x = x;
        placed.push_back({a + 0.5, best->centre, true, best->area, false, best->lo, best->hi});
        // A run with much more than the line (a marker drawn over it) keeps the walk going
        // but does not steer it: its centre is the marker's.
        // A steep stretch is told from a marker by its centre moving on with it.
        const double moved = gap == 0 ? std::abs(best->centre - previous.centre) : 0;
        const double steep = std::max(s, moved);
        const bool covered = widths.size() >= 3 && best->area > 1.6 * w0 * std::sqrt(1 + steep * steep) + 1;
        if (turned) recent.clear();
        if (!covered || turned) recent.push_back(placed.back()), last_steer = a;
        if (recent.size() > 6) recent.erase(recent.begin());
        double place_now = 0, slope_now = 0;
        predict(recent, a + 0.5, place_now, slope_now);
        // The width is the middle of the last columns' widths: a marker or a crossing only widens
        // a column. The area under the press counts only until the walk has measured a few
        // columns (the press may be on a marker).
        if (first_width && placed.size() >= 3) widths.erase(widths.begin()), first_width = false;
        const double across = best->area / std::sqrt(1 + slope_now * slope_now);
        widths.push_back(across);
        all_widths.push_back(across);
        if (widths.size() > 31) widths.erase(widths.begin());
        previous = *best;
        last_a = a;
    }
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
    const Span span(request.area, transposed, 2.0);
    // The run under the press, or in the nearest column within reach that has one.
    Run start;
    int a_start = -1;
    const PixelPoint u =
        transposed ? PixelPoint{request.x_direction.y, request.x_direction.x} : request.x_direction;
    const Walk k{w, model, u, 0, span};
    for (int step = 0; step <= reach && a_start < 0; ++step)
        for (int a : {a0 - step, a0 + step}) {
            const auto runs = runs_near(k, a, b0 + 0.5, reach + 1.5);
            for (const Run& r : runs)
                if (a_start < 0 || r.distance_to(across0) < start.distance_to(across0))
                    start = r, a_start = a;
            if (a_start >= 0) break;
        }
    if (a_start < 0) return result;

    const Walk walker{w, model, u, start.area, span};
    std::vector<double> widths;
    std::vector<Placed> all = walk(walker, a_start, start, -1, widths);
    const std::vector<Placed> after = walk(walker, a_start, start, +1, widths);
    std::reverse(all.begin(), all.end());
    all.push_back({a_start + 0.5, start.centre, true, start.area, false, start.lo, start.hi});
    all.insert(all.end(), after.begin(), after.end());
    if (widths.empty()) widths.push_back(start.area);
    const double line_width = typical(widths);
    {
        // A dotted line: most of its columns belong to dots, pieces a few columns long whose
        // runs touch from column to column; where the curve is steep, one dot follows another
        // in the next column without touching it. Each dot's centre is a place on the curve.
        const double cap = std::ceil(line_width / 2) + 1;
        const auto same_piece = [&](std::size_t e) {
            return all[e + 1].a - all[e].a <= 1.5 && all[e + 1].lo <= all[e].hi + 1 && all[e + 1].hi >= all[e].lo - 1;
        };
        std::size_t in_dots = 0, pieces = 0;
        for (std::size_t i = 0; i < all.size();) {
            std::size_t e = i;
            while (e + 1 < all.size() && same_piece(e)) ++e;
            if (all[e].a - all[i].a < 2 * cap + 1) in_dots += e - i + 1;
            ++pieces;
            i = e + 1;
        }
        bool risers = false;
        for (const Placed& p : all) risers = risers || p.drop;
        if (!risers && pieces >= 10 && in_dots * 10 >= all.size() * 6) {
            std::vector<Placed> dots;
            for (std::size_t i = 0; i < all.size();) {
                std::size_t e = i;
                while (e + 1 < all.size() && same_piece(e)) ++e;
                double sum = 0, sa = 0, sc = 0;
                for (std::size_t j = i; j <= e; ++j) sum += all[j].area, sa += all[j].area * all[j].a, sc += all[j].area * all[j].c;
                if (sum > 0) dots.push_back({sa / sum, sc / sum, true, sum});
                i = e + 1;
            }
            // A dot much larger than the others is something else (a marker, a crossing).
            std::vector<double> sizes;
            for (const Placed& d : dots) sizes.push_back(d.area);
            const double usual = typical(sizes);
            for (const Placed& d : dots)
                if (d.area <= 2 * usual + 1)
                    result.line.push_back(transposed ? PixelPoint{d.c, d.a} : PixelPoint{d.a, d.c});
            if (!result.line.empty()) {
                if (u.x < 0) std::reverse(result.line.begin(), result.line.end());
                result.found = true;
                result.thickness = line_width;
                result.transposed = transposed;
                return result;
            }
        }
    }
    // A column with much less of the line than its slope gives is partly hidden (a crossing
    // curve drawn over it); one with much more has something drawn over it (a marker).
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (all[i].drop) continue;
        std::size_t lo = i > 0 && !all[i - 1].drop ? i - 1 : i;
        std::size_t hi = i + 1 < all.size() && !all[i + 1].drop ? i + 1 : i;
        const double slope = hi > lo ? (all[hi].c - all[lo].c) / (all[hi].a - all[lo].a) : 0;
        const double line_area = line_width * std::sqrt(1 + slope * slope);
        if (all[i].area < 0.7 * line_area) all[i].whole = false;
        if (all[i].area > 1.35 * line_area + 0.5) {
            // Something drawn over the line: its edges lean on the next columns too.
            lo = i > 0 ? i - 1 : i, hi = i + 1 < all.size() ? i + 1 : i;
            for (std::size_t j = lo; j <= hi; ++j)
                if (!all[j].drop) all[j].whole = false;
        }
    }
    const auto has_drop = [&](std::size_t from, std::size_t to) {
        for (std::size_t j = from; j <= to; ++j)
            if (all[j].drop) return true;
        return false;
    };
    // A centre off the smooth course of its neighbours (a grid line's pixels at the edge of the
    // run, JPEG's ringing there) is no place on the curve either.
    std::vector<bool> off(all.size(), false);
    for (std::size_t i = 3; i + 3 < all.size(); ++i) {
        if (all[i + 3].a - all[i - 3].a > 6.5 || has_drop(i - 3, i + 3)) continue;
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
    // A stretch too short to have a middle beyond its ends (a dot, a short dash) keeps its middle
    // column, the dot's centre.
    const double cap = std::ceil(line_width / 2) + 1;
    for (std::size_t i = 0; i < all.size();) {
        std::size_t e = i;
        while (e + 1 < all.size() && (all[e + 1].a - all[e].a <= 1.5 || all[e].drop || all[e + 1].drop)) ++e;
        if (all[e].a - all[i].a < 2 * cap + 1 && !has_drop(i, e)) {
            const double mid = (all[i].a + all[e].a) / 2;
            std::size_t m = i;
            for (std::size_t j = i; j <= e; ++j)
                if (std::abs(all[j].a - mid) < std::abs(all[m].a - mid)) m = j;
            const bool any = [&] {
                for (std::size_t j = i; j <= e; ++j)
                    if (all[j].area >= 0.7 * line_width) return true;
                return false;
            }();
            for (std::size_t j = i; j <= e; ++j) all[j].whole = j == m && any && !off[j];
        } else {
            for (std::size_t j = i; j <= e; ++j)
                if (!all[j].drop && (all[j].a - all[i].a < cap || all[e].a - all[j].a < cap)) all[j].whole = false;
        }
        i = e + 1;
    }
    // Noise in a scan moves each column's centre a little: a least squares parabola through five
    // neighbouring columns (exact for a cubic) takes most of it out without flattening the curve.
    std::vector<double> smooth(all.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
        smooth[i] = all[i].c;
        if (i < 2 || i + 2 >= all.size() || all[i + 2].a - all[i - 2].a > 4.5 || has_drop(i - 2, i + 2)) continue;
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
    result.transposed = transposed;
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
    // A press outside the plot area finds nothing: the legend and the labels are no curves.
    double plo = 0, phi = 0;
    if (!Span(request.area, transposed, 0).at(along0, across0, plo, phi) || across0 < plo || across0 > phi) return result;
    const double tolerance = request.tolerance > 0 ? request.tolerance : kDefaultTraceTolerance;

    // The background: what most of a square around the press shows on its border; a larger
    // square when the press lies inside something wider than the first (a large marker).
    const int reach = std::clamp(int(std::lround(request.pick_radius)), 1, 64);
    Rgbf bg;
    Lab bg_lab;
    for (int around = std::max(8, reach + 4); around <= 80; around *= 2) {
        std::vector<std::uint32_t> border;
        const int alo = std::max(0, a0 - around), ahi = std::min(w.along() - 1, a0 + around);
        const int blo = std::max(0, b0 - around), bhi = std::min(w.across() - 1, b0 + around);
        for (int a = alo; a <= ahi; ++a)
            for (int b = blo; b <= bhi; ++b)
                if (a == alo || a == ahi || b == blo || b == bhi) border.push_back(w.at(a, b));
        bg = background_of(border);
        bg_lab = to_lab(bg);
        if (distance(to_lab(unpack(w.at(a0, b0))), bg_lab) >= std::max(6.0, tolerance / 2)) break;
    }

    // The curve's colour: of the pixels near the press that stand out from the background, the
    // colour most of them share, the nearest ones counting most. One pixel alone would be at the
    // mercy of a scan's noise and of how much of it a thin line covers.
    double most = 0;
    std::vector<std::pair<int, int>> strong;
    std::vector<Lab> strong_lab;
    for (int a = a0 - reach; a <= a0 + reach; ++a)
        for (int b = b0 - reach; b <= b0 + reach; ++b)
            if (a >= 0 && b >= 0 && a < w.along() && b < w.across())
                most = std::max(most, distance(to_lab(unpack(w.at(a, b))), bg_lab));
    if (most < std::max(6.0, tolerance / 2)) return result;
    for (int a = a0 - reach; a <= a0 + reach; ++a)
        for (int b = b0 - reach; b <= b0 + reach; ++b) {
            if (a < 0 || b < 0 || a >= w.along() || b >= w.across()) continue;
            const Lab lab = to_lab(unpack(w.at(a, b)));
            if (distance(lab, bg_lab) < 0.6 * most) continue;
            strong.push_back({a, b});
            strong_lab.push_back(lab);
        }
    const double kSame = 15;
    const double spread = 2.0 * (reach + 1) * (reach + 1);
    std::size_t seed = 0;
    double best_score = -1;
    for (std::size_t i = 0; i < strong.size(); ++i) {
        int alike = 0;
        for (std::size_t j = 0; j < strong.size(); ++j) alike += distance(strong_lab[i], strong_lab[j]) <= kSame;
        const double da = strong[i].first + 0.5 - along0, db = strong[i].second + 0.5 - across0;
        const double score = alike * std::exp(-(da * da + db * db) / spread);
        if (score > best_score) best_score = score, seed = i;
    }
    // The pixels of the seed's colour: their median colour, and the one nearest the press.
    std::vector<double> rs, gs, bs;
    int ca = strong[seed].first, cb = strong[seed].second;
    double nearest = 1e300;
    for (std::size_t j = 0; j < strong.size(); ++j) {
        if (distance(strong_lab[seed], strong_lab[j]) > kSame) continue;
        const Rgbf c = unpack(w.at(strong[j].first, strong[j].second));
        rs.push_back(c.r), gs.push_back(c.g), bs.push_back(c.b);
        const double da = strong[j].first + 0.5 - along0, db = strong[j].second + 0.5 - across0;
        if (da * da + db * db < nearest) nearest = da * da + db * db, ca = strong[j].first, cb = strong[j].second;
    }
    const auto mid = [](std::vector<double>& v) {
        std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    // The pixels hit may be only partly covered by a thin line: the purest pixels of its colour
    // nearby give the line's own colour.
    const Rgbf hit{mid(rs), mid(gs), mid(bs)};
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

PickedColour pick_colour(const PixelSource& picture, PixelPoint start, double pick_radius, double tolerance,
                         const std::vector<PixelPoint>& area) {
    TraceRequest request;
    request.start = start;
    request.pick_radius = pick_radius;
    request.tolerance = tolerance;
    request.area = area;
    PickedColour picked;
    const TraceResult r = trace(picture, request, [&](const ColourModel&) -> const CurveMap* {
        picked.found = true;
        return nullptr;
    });
    picked.color = r.color;
    picked.background = r.background;
    return picked;
}

struct ColourMatch::Model {
    ColourModel model;
};

ColourMatch::ColourMatch(std::uint32_t color, std::uint32_t background, double tolerance)
    : model_(std::make_shared<Model>(Model{ColourModel(unpack(background), unpack(color), tolerance)})) {}

double ColourMatch::share(std::uint32_t rgb) const {
    const ColourModel::Class c = model_->model.classify(rgb & 0xffffffu);
    return c.member ? std::clamp(c.share, 0.0, 1.0) : 0.0;
}

bool ColourMatch::selects(std::uint32_t rgb) const {
    return model_->model.classify(rgb & 0xffffffu).core;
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

namespace kurvex {

double bridged_gap(double thickness) {
    return std::max(16.0, 8 * thickness);
}

namespace {

struct Along {
    double a = 0, c = 0;  // along the walk and across it
};

struct LineFit {
    double slope = 0, rms = 1e300;
    int n = 0;
};

// The least squares line through the places, measured by its slope and how far they stray from it.
LineFit fit_line(const std::vector<Along>& pts) {
    LineFit f;
    f.n = int(pts.size());
    if (pts.size() < 2) return f;
    double sa = 0, sc = 0;
    for (const Along& p : pts) sa += p.a, sc += p.c;
    const double ma = sa / double(pts.size()), mc = sc / double(pts.size());
    double saa = 0, sac = 0;
    for (const Along& p : pts) saa += (p.a - ma) * (p.a - ma), sac += (p.a - ma) * (p.c - mc);
    if (saa <= 0) return f;
    f.slope = sac / saa;
    double r = 0;
    for (const Along& p : pts) r += std::pow(p.c - (mc + f.slope * (p.a - ma)), 2);
    f.rms = std::sqrt(r / double(pts.size()));
    return f;
}

// The slope at `end` of the least squares parabola through the places (a line's, for fewer than five).
double end_slope(const std::vector<Along>& pts, const Along& end, double fallback) {
    if (pts.size() < 5) return fallback;
    double s[5] = {0, 0, 0, 0, 0}, t[3] = {0, 0, 0};
    for (const Along& p : pts) {
        const double x = p.a - end.a, y = p.c - end.c;
        double xp = 1;
        for (int m = 0; m < 5; ++m) {
            s[m] += xp;
            if (m < 3) t[m] += xp * y;
            xp *= x;
        }
    }
    auto det3 = [](double a, double b, double c, double d, double e, double f, double g, double h, double k) {
        return a * (e * k - f * h) - b * (d * k - f * g) + c * (d * h - e * g);
    };
    const double d = det3(s[0], s[1], s[2], s[1], s[2], s[3], s[2], s[3], s[4]);
    if (std::abs(d) < 1e-9) return fallback;
    return det3(s[0], t[0], s[2], s[1], t[1], s[3], s[2], t[2], s[4]) / d;
}

// The curve across a gap of the line, from the places on both sides of it.
class Bridge {
public:
    // left: the places before the gap, the last at its start; right: after it, the first at its end.
    Bridge(const std::vector<Along>& left, const std::vector<Along>& right) : p0_(left.back()), p1_(right.front()) {
        const LineFit l = fit_line(left), r = fit_line(right);
        // Too little on a side to know where the curve goes: no bridge.
        // A side that shows its slope must agree with the chord when the other shows none.
        const double chord_slope = (p1_.c - p0_.c) / (p1_.a - p0_.a);
        const auto agrees = [&](const LineFit& f) {
            return f.n < 3 || std::abs(f.slope - chord_slope) <= 0.5 * (1 + std::abs(chord_slope));
        };
        known_ = (left.size() >= 3 && right.size() >= 3) || (agrees(l) && agrees(r));
        const double chord = (p1_.c - p0_.c) / (p1_.a - p0_.a);
        m0_ = l.n >= 2 && l.rms < 1e299 ? l.slope : r.n >= 2 && r.rms < 1e299 ? r.slope : chord;
        m1_ = r.n >= 2 && r.rms < 1e299 ? r.slope : m0_;
        const double line0 = m0_, line1 = m1_;
        // Both sides straight: a polyline's corner under a marker, or one straight piece.
        if (l.n >= 5 && r.n >= 5 && l.rms < 0.1 && r.rms < 0.1 && std::abs(m0_ - m1_) > 0.15) {
            const double a = (p1_.c - m1_ * p1_.a - p0_.c + m0_ * p0_.a) / (m0_ - m1_);
            const double lo = std::min(p0_.a, p1_.a), hi = std::max(p0_.a, p1_.a);
            if (a >= lo && a <= hi) corner_ = a, cornered_ = true;
        }
        if (!cornered_) m0_ = end_slope(left, p0_, line0), m1_ = end_slope(right, p1_, line1);
    }
    bool known() const { return known_; }
    double at(double a) const {
        if (cornered_)
            return (a - corner_) * (p0_.a < p1_.a ? 1 : -1) <= 0 ? p0_.c + m0_ * (a - p0_.a) : p1_.c + m1_ * (a - p1_.a);
        const double h = p1_.a - p0_.a, t = (a - p0_.a) / h;
        const double t2 = t * t, t3 = t2 * t;
        return (2 * t3 - 3 * t2 + 1) * p0_.c + (t3 - 2 * t2 + t) * h * m0_ + (-2 * t3 + 3 * t2) * p1_.c +
               (t3 - t2) * h * m1_;
    }

private:
    Along p0_, p1_;
    double m0_ = 0, m1_ = 0, corner_ = 0;
    bool cornered_ = false, known_ = false;
};

// Douglas-Peucker: the places of pts[from..to] that keep the polyline within eps of them all.
void corners(const std::vector<Along>& pts, std::size_t from, std::size_t to, double eps, std::vector<bool>& keep) {
    if (to <= from + 1) return;
    const Along& p = pts[from];
    const Along& q = pts[to];
    const double dx = q.a - p.a, dy = q.c - p.c, len = std::hypot(dx, dy);
    double worst = -1;
    std::size_t at = from;
    for (std::size_t i = from + 1; i < to; ++i) {
        const double d = len > 0 ? std::abs(dx * (pts[i].c - p.c) - dy * (pts[i].a - p.a)) / len
                                 : std::hypot(pts[i].a - p.a, pts[i].c - p.c);
        if (d > worst) worst = d, at = i;
    }
    if (worst <= eps) return;
    keep[at] = true;
    corners(pts, from, at, eps, keep);
    corners(pts, at, to, eps, keep);
}

}  // namespace

TracePoints trace_points(const TraceResult& traced, TraceSpacing spacing, int count,
                         const std::function<double(const PixelPoint&)>& scaled_x) {
    TracePoints out;
    const std::vector<PixelPoint>& line = traced.line;
    if (line.empty() || (spacing == TraceSpacing::EvenX && count <= 0)) return out;
    const bool tr = traced.transposed;
    std::vector<Along> pts;
    for (const PixelPoint& p : line) pts.push_back(tr ? Along{p.y, p.x} : Along{p.x, p.y});
    const auto point_of = [tr](const Along& p) { return tr ? PixelPoint{p.c, p.a} : PixelPoint{p.a, p.c}; };
    const double longest = bridged_gap(traced.thickness);
    // A column left out (its centre was off) does not break the line: the places either side
    // are still joined by the curve, within a fraction of a pixel.
    const auto joined = [&](std::size_t i) { return std::abs(pts[i + 1].a - pts[i].a) <= 2.5; };
    // The stretches of places one column apart, as [first, last].
    std::vector<std::pair<std::size_t, std::size_t>> stretches;
    for (std::size_t i = 0; i < pts.size();) {
        std::size_t e = i;
        while (e + 1 < pts.size() && joined(e)) ++e;
        stretches.push_back({i, e});
        i = e + 1;
    }
    for (std::size_t s = 0; s + 1 < stretches.size(); ++s) {
        const std::size_t i = stretches[s].second;
        if (std::abs(pts[i + 1].a - pts[i].a) > longest) out.missing.push_back({line[i], line[i + 1]});
    }
    const auto bridge_over = [&](std::size_t i) {
        // The gap after place i: up to six places either side, short of a riser.
        // Across the gaps bridged too (the dots of a dotted line), within a few gaps' length.
        std::vector<Along> left, right;
        const double reach = 3 * std::abs(pts[i + 1].a - pts[i].a) + 8;
        const auto bridged = [&](std::size_t j) { return std::abs(pts[j + 1].a - pts[j].a) <= longest; };
        for (std::size_t j = i + 1; j-- > 0 && left.size() < 8;) {
            if (!left.empty() && (!bridged(j) || pts[j].a == pts[j + 1].a || std::abs(pts[j].a - pts[i].a) > reach))
                break;
            left.insert(left.begin(), pts[j]);
        }
        for (std::size_t j = i + 1; j < pts.size() && right.size() < 8; ++j) {
            if (!right.empty() &&
                (!bridged(j - 1) || pts[j].a == pts[j - 1].a || std::abs(pts[j].a - pts[i + 1].a) > reach))
                break;
            right.push_back(pts[j]);
        }
        return Bridge(left, right);
    };
    switch (spacing) {
        case TraceSpacing::EveryColumn:
            out.points = line;
            return out;
        case TraceSpacing::Corners: {
            // Over the gaps a trace bridges, the line is one: a grid line crossing a step is no
            // corner of it.
            std::vector<bool> keep(pts.size(), false);
            const double eps = 0.25 * traced.thickness + 0.5;
            std::size_t first = 0;
            for (std::size_t s = 0; s < stretches.size(); ++s) {
                const std::size_t last = stretches[s].second;
                const bool ends = s + 1 == stretches.size() || std::abs(pts[last + 1].a - pts[last].a) > longest;
                if (!ends) continue;
                keep[first] = keep[last] = true;
                corners(pts, first, last, eps, keep);
                first = last + 1;
            }
            for (std::size_t i = 0; i < pts.size(); ++i)
                if (keep[i]) out.points.push_back(line[i]);
            return out;
        }
        case TraceSpacing::EvenX:
            break;
    }
    std::vector<double> xs;
    std::vector<std::size_t> at;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const double x = scaled_x(line[i]);
        if (!std::isfinite(x) || (!xs.empty() && x < xs.back())) continue;
        xs.push_back(x);
        at.push_back(i);
    }
    if (xs.empty()) return out;
    if (xs.size() == 1 || count == 1 || xs.back() == xs.front()) {
        // One place: the one nearest the middle of the line.
        const double mid = (xs.front() + xs.back()) / 2;
        std::size_t best = 0;
        for (std::size_t i = 0; i < xs.size(); ++i)
            if (std::abs(xs[i] - mid) < std::abs(xs[best] - mid)) best = i;
        out.points.push_back(line[at[best]]);
        return out;
    }
    std::size_t k = 0;
    for (int j = 0; j < count; ++j) {
        const double x = j == count - 1 ? xs.back() : xs.front() + (xs.back() - xs.front()) * j / (count - 1);
        while (k + 2 < xs.size() && xs[k + 1] < x) ++k;
        while (k + 2 < xs.size() && xs[k + 1] == xs[k]) ++k;
        const double f = xs[k + 1] > xs[k] ? std::clamp((x - xs[k]) / (xs[k + 1] - xs[k]), 0.0, 1.0) : 0.0;
        const std::size_t i = at[k], n = at[k + 1];
        const Along& p = pts[i];
        const Along& q = pts[n];
        if (n == i + 1 && joined(i)) {
            out.points.push_back(point_of({p.a + f * (q.a - p.a), p.c + f * (q.c - p.c)}));
        } else if (n == i + 1 && std::abs(q.a - p.a) <= longest) {
            const double a = p.a + f * (q.a - p.a);
            const Bridge bridge = bridge_over(i);
            if (bridge.known()) out.points.push_back(point_of({a, bridge.at(a)}));
        }
    }
    return out;
}

}  // namespace kurvex
