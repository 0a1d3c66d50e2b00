/*
 * Fits a natural cubic spline to each coordinate separately and samples it over one parameter.
 * sample_cubic_spline widens the float control coordinates to double, has
 * cubic_spline_coefficients solve for the knot second derivatives M and turn them into one
 * CubicSegment per span, then evaluates each sample with evaluate_cubic_spline. Finally it writes
 * the exact last control point at index round-half-even(m).
 */
#include "curves/cubic_spline.h"

#include <cassert>
#include <cstddef>

#include "curves/rounding.h"
#include "curves/tridiagonal.h"

namespace kurvex {

std::vector<CubicSegment> cubic_spline_coefficients(std::span<const double> P) {
    assert(P.size() >= 2);
    const std::size_t last = P.size() - 1;
    const double n = static_cast<double>(last);

    // M(i-1) + 4 M(i) + M(i+1) = 6 (P(i-1) - 2 P(i) + P(i+1)) / h^2 with h = 1/n, for the inner
    // knots; M(0) = M(n) = 0 (natural ends).
    std::vector<double> a(last + 1), b(last + 1), c(last + 1), r(last + 1), M(last + 1);
    for (std::size_t i = 1; i < last; ++i) {
        a[i] = 1;
        b[i] = 4;
        c[i] = 1;
        r[i] = n * (n * ((P[i - 1] + (P[i + 1] - 2 * P[i])) * 6));
    }
    // The unknowns are M[1..last-1], which is last - 1 inner knots. With two control points N is 0
    // and the solve writes nothing, so every M stays 0 and the single segment is the straight line
    // between the points.
    solve_tridiagonal(a, b, c, r, M, static_cast<int>(last) - 1);
    // solve_tridiagonal writes only u[1..N], so the two end moments are never touched by it; they
    // are set here to state the natural ends.
    M[0] = 0;
    M[last] = 0;

    std::vector<CubicSegment> C(last);
    for (std::size_t s = 0; s < last; ++s) {
        // The third derivative on a span is (M[s+1] - M[s]) / h, and dividing by h is multiplying
        // by n; a sixth of it is the d^3 coefficient.
        C[s].sixth_third = n * ((M[s + 1] - M[s]) / 6);
        C[s].half_second = M[s] / 2;
        // With h = 1/n this is (P[s+1] - P[s]) / h - h (2 M[s] + M[s+1]) / 6, the start slope that
        // makes the segment end exactly at P[s+1].
        C[s].slope = (P[s + 1] - P[s]) * n - ((2 * M[s] + M[s + 1]) / n) / 6;
        C[s].value = P[s];
    }
    return C;
}

double evaluate_cubic_spline(double t, std::span<const CubicSegment> C) {
    assert(!C.empty());
    const int n = static_cast<int>(C.size());
    // Picks the span from t. For example n = 4 and t = 0.6 give s = 2 and d = 0.6 - 0.5 = 0.1. t =
    // 1 gives s = 4, which is clamped to 3, so d = 0.25 = h.
    int s = static_cast<int>(n * t);  // truncates toward zero
    if (s > n - 1) s = n - 1;
    const CubicSegment& seg = C[static_cast<std::size_t>(s)];
    const double d = t - static_cast<double>(s) / n;
    return seg.value + (d * seg.slope + (d * d * seg.half_second + d * d * d * seg.sixth_third));
}

void sample_cubic_spline(std::span<const float> control_x, std::span<const float> control_y, double m,
                         std::span<double> curve_x, std::span<double> curve_y) {
    assert(control_x.size() == control_y.size() && control_x.size() >= 2);
    const std::size_t e = static_cast<std::size_t>(round_half_even(m));
    assert(curve_x.size() > e && curve_y.size() > e);

    const std::vector<double> px(control_x.begin(), control_x.end());
    const std::vector<double> py(control_y.begin(), control_y.end());

    const std::vector<CubicSegment> cx = cubic_spline_coefficients(px);
    for (std::size_t i = 0; static_cast<double>(i) <= m; ++i)
        curve_x[i] = evaluate_cubic_spline(static_cast<double>(i) / m, cx);
    const std::vector<CubicSegment> cy = cubic_spline_coefficients(py);
    for (std::size_t i = 0; static_cast<double>(i) <= m; ++i)
        curve_y[i] = evaluate_cubic_spline(static_cast<double>(i) / m, cy);

    curve_x[e] = control_x.back();
    curve_y[e] = control_y.back();
}

}  // namespace kurvex
