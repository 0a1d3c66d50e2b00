/*
 * Chooses round graph values for each axis and places a line for each across the picture.
 * grid_lines reads the transform's scaled X and Y at the picture's four corners, and their
 * extremes bound the span the picture shows. grid_values then picks round values inside that span.
 * clip_to_picture finds where each value's level line crosses the picture's edges.
 * calibration_grid adds only the grid setting and the need for a transform.
 */
#include "state/calibration_grid.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "files/number_text.h"

namespace kurvex {

namespace {

// The most lines one axis may show; the count guards below allow up to twice this.
constexpr double kMaxLines = 15;

// Lines at whole multiples of `step` within [lo, hi], or their number alone (n may be huge).
double multiples_count(double lo, double hi, double step) {
    // For lo 0.3, hi 7.9 and step 1 this gives 7 - 1 + 1 = 7 lines, at 1 to 7.
    return std::floor(hi / step) - std::ceil(lo / step) + 1;
}

// The smallest step of 1, 2 or 5 times a power of ten that gives at most 15 multiples in [lo, hi].
double linear_step(double lo, double hi) {
    const double span = hi - lo;
    const double raw = span / kMaxLines;
    // Both ends count, so the loop checks real counts rather than span/step. For [0, 100] raw is
    // 6.67 and decade is 1, giving counts 101, 51 and 21 for steps 1, 2 and 5; a step of 10 gives
    // 11 and is taken.
    double decade = std::pow(10.0, std::floor(std::log10(raw)));
    for (int guard = 0; guard < 4; ++guard, decade *= 10)
        for (double m : {1.0, 2.0, 5.0})
            if (multiples_count(lo, hi, m * decade) <= kMaxLines) return m * decade;
    // After four decades, decade has grown by 10^4, so this is 10^5 times the first decade tried.
    return 10 * decade;
}

std::string linear_label(double value, double step) {
    // Within half a step of zero a value prints as 0, which hides the residue (first + i) * step
    // can leave.
    if (std::fabs(value) < step / 2) return "0";
    const double mag = std::fabs(value);
    if (mag >= 1e7 || mag < 1e-4) return compact_number_text(value);
    // Decimals follow the step. For 0.2, log10 is -0.70 and its floor is -1, giving one decimal;
    // 0.05 gives two; a step of 1 or more gives none. The 1e-9 keeps a log10 that falls just short
    // of a whole number, as for 0.001, from adding a decimal.
    const int decimals = std::max(0, static_cast<int>(-std::floor(std::log10(step) + 1e-9)));
    return format_number(value, decimals == 0 ? std::string("0")
                                              : "0." + std::string(static_cast<std::size_t>(decimals), '0'));
}

void linear_values(double lo, double hi, std::vector<GridValue>& out, bool log_positions) {
    const double step = linear_step(lo, hi);
    const double first = std::ceil(lo / step), count = std::floor(hi / step) - first + 1;
    // Counted in whole steps: near 1e16 adding 1 to a double no longer moves it.
    if (!(count >= 0 && count <= 2 * kMaxLines)) return;
    for (int i = 0; i < static_cast<int>(count); ++i) {
        const double v = (first + i) * step;
        // Here v is a value within a decade on a log axis: 0 or below has no place, and the line
        // lies at its logarithm.
        if (log_positions && !(v > 0)) continue;
        out.push_back({log_positions ? std::log10(v) : v, v, linear_label(v, step)});
    }
}

// The values m * 10^k in the decades of [lo, hi] (in logarithms) for the mantissas given.
double mantissa_count(double lo, double hi, const std::vector<double>& mantissas) {
    // Returning the span keeps the count above 15 without walking a range of decades that may be
    // huge.
    if (hi - lo > kMaxLines) return hi - lo;  // more decades than lines allowed
    double n = 0;
    // Whole decades from below lo to above hi are walked, and the test keeps only the values
    // inside. For lo 0.5, the 2 at 0.30 falls out and the 5 at 0.70 stays.
    for (double k = std::floor(lo); k <= std::ceil(hi); ++k)
        for (double m : mantissas) {
            const double at = k + std::log10(m);
            if (at >= lo && at <= hi) ++n;
        }
    return n;
}

void mantissa_values(double lo, double hi, const std::vector<double>& mantissas,
                     std::vector<GridValue>& out) {
    for (double k = std::floor(lo); k <= std::ceil(hi); ++k)
        for (double m : mantissas) {
            const double at = k + std::log10(m);
            if (at < lo || at > hi) continue;
            const double v = m * std::pow(10.0, k);
            // At far decades 10^k can overflow to infinity or underflow to 0; such values get no
            // line.
            if (!std::isfinite(v) || v == 0) continue;
            out.push_back({at, v, compact_number_text(v)});
        }
}

// Ends of the segment where the line {f = level} crosses the rectangle, f affine and known at its
// four corners (clockwise from the top left).
bool clip_to_picture(const std::array<double, 4>& f, double W, double H, double level, GridLine& line) {
    const std::array<std::array<double, 2>, 4> corner{{{0, 0}, {W, 0}, {W, H}, {0, H}}};
    std::array<std::array<double, 2>, 4> hits{};
    int n = 0;
    for (int i = 0; i < 4; ++i) {
        const int j = (i + 1) % 4;
        const double a = f[i] - level, b = f[j] - level;
        // Equal ends mean the edge runs along the level or misses it, so any crossing comes from a
        // neighbouring edge's end. Otherwise s interpolates: corner values 0 and 10 at level 5
        // give the edge's middle.
        if (a == b || a * b > 0) continue;
        const double s = a / (a - b);
        const std::array<double, 2> p{corner[i][0] + s * (corner[j][0] - corner[i][0]),
                                      corner[i][1] + s * (corner[j][1] - corner[i][1])};
        bool seen = false;
        // A line through a corner meets both edges there; points within 1e-6 of each other count
        // once.
        for (int k = 0; k < n; ++k)
            if (std::fabs(hits[k][0] - p[0]) < 1e-6 && std::fabs(hits[k][1] - p[1]) < 1e-6) seen = true;
        if (!seen && n < 4) hits[n++] = p;
    }
    if (n < 2) return false;  // touches a corner only
    line.x1 = hits[0][0], line.y1 = hits[0][1], line.x2 = hits[1][0], line.y2 = hits[1][1];
    return true;
}

}  // namespace

std::vector<GridValue> grid_values(double lo, double hi, bool log_axis) {
    std::vector<GridValue> out;
    if (!std::isfinite(lo) || !std::isfinite(hi) || !(hi > lo)) return out;
    if (!log_axis) {
        linear_values(lo, hi, out, false);
        return out;
    }
    if (hi - lo < 1) {
        // Under a decade the values themselves are stepped. Lo 0.301 and hi 0.477 are the values 2
        // to 3; a step of 0.1 gives 11 lines, each at its own logarithm.
        const double vlo = std::pow(10.0, lo), vhi = std::pow(10.0, hi);
        if (std::isfinite(vhi) && vlo > 0 && vhi > vlo) {
            // Within a decade the round values themselves: 1, 2 and 5 steps of the numbers.
            const double step = linear_step(vlo, vhi);
            if (multiples_count(vlo, vhi, step) >= 2) {
                linear_values(vlo, vhi, out, true);
                return out;
            }
        }
    }
    static const std::vector<double> all{1, 2, 3, 4, 5, 6, 7, 8, 9};
    static const std::vector<double> one_two_five{1, 2, 5};
    // The nine mantissas are tried first as the finer grid, then 1, 2 and 5.
    for (const auto* set : {&all, &one_two_five})
        if (mantissa_count(lo, hi, *set) <= kMaxLines) {
            mantissa_values(lo, hi, *set, out);
            return out;
        }
    // Whole decades, every 1, 2, 5, 10 ... of them.
    const double k = std::max(1.0, linear_step(lo, hi));
    const double first = std::ceil(lo / k), count = std::floor(hi / k) - first + 1;
    if (!(count >= 0 && count <= 2 * kMaxLines)) return out;
    for (int i = 0; i < static_cast<int>(count); ++i) {
        const double e = (first + i) * k;
        const double v = std::pow(10.0, e);
        if (!std::isfinite(v) || v == 0) continue;
        out.push_back({e, v, compact_number_text(v)});
    }
    return out;
}

std::vector<GridLine> grid_lines(const AxisTransform& t, double W, double H) {
    std::vector<GridLine> lines;
    if (!(W > 0) || !(H > 0)) return lines;
    std::array<double, 4> fa{}, fb{};
    const std::array<std::array<double, 2>, 4> corner{{{0, 0}, {W, 0}, {W, H}, {0, H}}};
    for (int i = 0; i < 4; ++i) {
        const GraphPoint g = image_to_scaled(t, corner[i][0], corner[i][1]);
        fa[i] = g.X;
        fb[i] = g.Y;
    }
    for (int axis = 0; axis < 2; ++axis) {
        const std::array<double, 4>& f = axis == 0 ? fa : fb;
        // An affine value's least and greatest over a rectangle lie at its corners, so these bound
        // every value shown.
        const auto [lo, hi] = std::minmax_element(f.begin(), f.end());
        for (const GridValue& gv : grid_values(*lo, *hi, axis == 0 ? t.x_log : t.y_log)) {
            GridLine line;
            if (!clip_to_picture(f, W, H, gv.scaled, line)) continue;
            line.constant_x = axis == 0;
            line.value = gv.value;
            line.label = gv.label;
            // X values along the bottom edge, Y values along the left edge.
            const bool first = axis == 0 ? (line.y1 > line.y2 || (line.y1 == line.y2 && line.x1 < line.x2))
                                         : (line.x1 < line.x2 || (line.x1 == line.x2 && line.y1 > line.y2));
            // On a tie, an X line lying level takes its left end and an upright Y line its end of
            // larger y.
            line.label_x = first ? line.x1 : line.x2;
            line.label_y = first ? line.y1 : line.y2;
            lines.push_back(std::move(line));
        }
    }
    return lines;
}

std::vector<GridLine> calibration_grid(const App& app) {
    if (!app.frame.grid_checked) return {};
    const std::optional<AxisTransform> t = make_transform(app);
    if (!t) return {};
    return grid_lines(*t, app.image_window.picture.width, app.image_window.picture.height);
}


}  // namespace kurvex
