#include "curves/b_spline.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <vector>

namespace kurvex {
namespace {

// Binomial coefficients are exact as doubles up to this degree, which covers the 41 control points
// the program allows. Larger Bezier curves go through the general path.
constexpr int kMaxBernsteinDegree = 40;

// The sample count and parameters shared by both evaluation paths.
struct Sampling {
    double m;      // the real sample bound: i = 1, 2, ... while i <= m
    double u_max;  // n - k + 2
    int n, k;

    double parameter(int i) const { return u_max * (static_cast<double>(i) / m); }
    // The parameter at the end of the range is the last control point itself. The test is written
    // in this form so that it agrees with the recursion's knot arithmetic bit for bit.
    bool at_end(double u) const { return std::fabs(((u - n) + k) - 2) <= 0; }
};

// Order n + 1: the clamped knot vector is n + 1 zeros and n + 1 ones, and the B-spline is the
// Bezier curve, whose basis functions are the Bernstein polynomials C(n, j) u^j (1 - u)^(n - j).
// The sum is taken in Horner form: (1 - u)^n times a polynomial in u / (1 - u) while u <= 1/2, and
// u^n times a polynomial in (1 - u) / u beyond, so the ratio never exceeds 1. Samples are done in
// blocks, so the Horner chains of neighbouring samples run side by side.
class BezierSampler {
public:
    BezierSampler(std::span<const double> px, std::span<const double> py)
        : n_(static_cast<int>(px.size()) - 1), end_x_(px.back()), end_y_(py.back()) {
        const auto rows = px.size();
        // C(n, j) folded into the control points, once per generation.
        double binom = 1;
        low_x_.resize(rows);
        low_y_.resize(rows);
        for (std::size_t j = 0; j < rows; ++j) {
            low_x_[j] = binom * px[j];
            low_y_[j] = binom * py[j];
            binom = binom * static_cast<double>(n_ - static_cast<int>(j)) / static_cast<double>(j + 1);
        }
        high_x_.assign(low_x_.rbegin(), low_x_.rend());
        high_y_.assign(low_y_.rbegin(), low_y_.rend());
    }

    // Samples i = first..last, whose parameters all lie on one side of 1/2.
    void run(const Sampling& s, int first, int last, bool upper_half, std::span<double> curve_x,
             std::span<double> curve_y) const {
        // Horner runs from the leading coefficient: C(n,n) P(n) for the lower half, C(n,0) P(0) for
        // the upper half.
        const std::vector<double>& cx = upper_half ? low_x_ : high_x_;
        const std::vector<double>& cy = upper_half ? low_y_ : high_y_;
        for (int block = first; block <= last; block += B) {
            std::array<double, B> u, ratio, base, sx, sy;
            for (int t = 0; t < B; ++t) {
                u[t] = s.parameter(std::min(block + t, last));  // lanes past the end repeat the last
                const double v = 1 - u[t];
                base[t] = upper_half ? u[t] : v;
                ratio[t] = upper_half ? v / u[t] : u[t] / v;
                sx[t] = cx[0];
                sy[t] = cy[0];
            }
            for (int j = 1; j <= n_; ++j) {
                const double x = cx[static_cast<std::size_t>(j)], y = cy[static_cast<std::size_t>(j)];
                for (int t = 0; t < B; ++t) {
                    sx[t] = sx[t] * ratio[t] + x;
                    sy[t] = sy[t] * ratio[t] + y;
                }
            }
            // base^n by repeated squaring.
            std::array<double, B> power;
            power.fill(1);
            for (int e = n_; e != 0; e >>= 1) {
                for (int t = 0; t < B; ++t) {
                    if (e & 1) power[t] *= base[t];
                    base[t] *= base[t];
                }
            }
            for (int t = 0; t < B && block + t <= last; ++t) {
                const auto i = static_cast<std::size_t>(block + t);
                const bool end = s.at_end(u[t]);
                curve_x[i] = end ? end_x_ : sx[t] * power[t];
                curve_y[i] = end ? end_y_ : sy[t] * power[t];
            }
        }
    }

private:
    static constexpr int B = 16;
    int n_;
    double end_x_, end_y_;
    std::vector<double> low_x_, low_y_;    // C(n, j) P(j), j = 0..n
    std::vector<double> high_x_, high_y_;  // the same, j = n..0
};

void sample_bezier(std::span<const double> px, std::span<const double> py, const Sampling& s,
                   std::span<double> curve_x, std::span<double> curve_y) {
    const int last = static_cast<int>(std::floor(s.m));
    // The parameter grows with i: find the last sample in the lower half.
    int split = 0;
    while (split < last && s.parameter(split + 1) <= 0.5) ++split;
    const BezierSampler sampler(px, py);
    sampler.run(s, 1, split, false, curve_x, curve_y);
    sampler.run(s, split + 1, last, true, curve_x, curve_y);
}

// Any order: at a parameter u in the knot span [T(q), T(q+1)) only the k basis functions of
// control points q - k + 1 .. q are not zero. They are built by the triangular scheme of the
// Cox-de Boor recursion, order by order, with the reciprocals of the knot differences worked out
// once for all samples (the knots do not depend on u).
void sample_general(std::span<const double> px, std::span<const double> py, const Sampling& s,
                    std::span<double> curve_x, std::span<double> curve_y) {
    const int n = s.n, k = s.k;
    const auto K = static_cast<std::size_t>(k);
    const auto knots = static_cast<std::size_t>(n + k + 1);  // T(0..n+k)

    std::vector<double> T(knots);
    for (int j = 0; j <= n + k; ++j)
        T[static_cast<std::size_t>(j)] = j < k ? 0.0 : (j <= n ? static_cast<double>(j - k + 1) : s.u_max);

    // inv[lo * K + len] = 1 / (T(lo + len) - T(lo)), for len = 1..k-1. Only differences that span
    // the non-empty interval holding u are used, and none of those is zero.
    std::vector<double> inv(knots * K);
    for (std::size_t lo = 0; lo < knots; ++lo)
        for (std::size_t len = 1; len < K && lo + len < knots; ++len) {
            const double d = T[lo + len] - T[lo];
            inv[lo * K + len] = d != 0 ? 1 / d : 0;
        }

    std::vector<double> N(K), left(K), right(K);
    for (int i = 1; i <= s.m; ++i) {
        const auto out = static_cast<std::size_t>(i);
        const double u = s.parameter(i);
        if (s.at_end(u)) {
            curve_x[out] = px[static_cast<std::size_t>(n)];
            curve_y[out] = py[static_cast<std::size_t>(n)];
            continue;
        }
        // The inner knots are the whole numbers 1 .. n - k + 1, so the span holding u is found
        // directly; u < u_max keeps it at most n.
        const auto q = static_cast<std::size_t>(k - 1 + static_cast<int>(std::floor(u)));

        // N[r] is the basis function of control point q - j + r once order j + 1 is reached.
        N[0] = 1;
        for (std::size_t j = 1; j < K; ++j) {
            left[j] = u - T[q + 1 - j];
            right[j] = T[q + j] - u;
            double saved = 0;
            for (std::size_t r = 0; r < j; ++r) {
                const double temp = N[r] * inv[(q + 1 + r - j) * K + j];
                N[r] = saved + right[r + 1] * temp;
                saved = left[j - r] * temp;
            }
            N[j] = saved;
        }

        double x = 0, y = 0;
        const std::size_t base = q + 1 - K;
        for (std::size_t r = 0; r < K; ++r) {
            x += px[base + r] * N[r];
            y += py[base + r] * N[r];
        }
        curve_x[out] = x;
        curve_y[out] = y;
    }
}

}  // namespace

void sample_b_spline(std::span<const float> control_x, std::span<const float> control_y, double m, int& k,
                     std::span<double> curve_x, std::span<double> curve_y) {
    assert(control_x.size() == control_y.size() && control_x.size() >= 2);
    const int n = static_cast<int>(control_x.size()) - 1;
    k = std::clamp(k, 1, n + 1);
    assert(curve_x.size() > static_cast<std::size_t>(std::floor(m)) &&
           curve_y.size() > static_cast<std::size_t>(std::floor(m)));

    const std::vector<double> px(control_x.begin(), control_x.end());
    const std::vector<double> py(control_y.begin(), control_y.end());

    curve_x[0] = px[0];
    curve_y[0] = py[0];

    const Sampling s{m, static_cast<double>(n - k + 2), n, k};
    if (k == n + 1 && n <= kMaxBernsteinDegree)
        sample_bezier(px, py, s, curve_x, curve_y);
    else
        sample_general(px, py, s, curve_x, curve_y);
}

}  // namespace kurvex
