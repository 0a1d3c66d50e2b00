/*
 * Fits a spline under tension to each coordinate separately and samples it, following the same
 * path as the cubic spline. tension_spline_moments solves one tridiagonal system for the knot
 * second derivatives z. evaluate_tension_spline combines those with the control values through
 * sinh terms on the span containing t. sample_tension_spline evaluates every sample and then
 * writes the last control point at index round-half-even(m).
 */
#include "curves/tension_spline.h"

#include <cassert>
#include <cmath>
#include <cstddef>

#include "curves/rounding.h"
#include "curves/tridiagonal.h"

namespace kurvex {

double hyperbolic_sine(double x) {
    return (std::exp(x) - std::exp(-x)) / 2;
}
double hyperbolic_cosine(double x) {
    return (std::exp(x) + std::exp(-x)) / 2;
}

std::vector<double> tension_spline_moments(std::span<const double> P, double sigma) {
    assert(P.size() >= 2);
    const std::size_t last = P.size() - 1;
    const double n = static_cast<double>(last);

    // With h = 1/n: off-diagonal 1/h - sigma / sinh(sigma h), diagonal
    // 2 (sigma cosh(sigma h) / sinh(sigma h) - 1/h), right-hand side sigma^2 (second difference) / h.
    const double x = sigma / n;
    // x is sigma h, the argument shared by the sinh and cosh in every coefficient.
    const double sh = hyperbolic_sine(x);
    // n stands for 1/h.
    const double alpha = n - sigma / sh;
    const double beta = (hyperbolic_cosine(x) * 2 * sigma) / sh - 2 * n;
    // sigma^2 / h, because dividing by h = 1/n is multiplying by n.
    const double w = n * (sigma * sigma);

    std::vector<double> a(last + 1), b(last + 1), c(last + 1), r(last + 1), z(last + 1);
    for (std::size_t i = 1; i < last; ++i) {
        a[i] = alpha;
        b[i] = beta;
        c[i] = alpha;
        r[i] = w * (P[i - 1] + (P[i + 1] - 2 * P[i]));
    }
    // As in the cubic case, two control points leave no inner knots, so z stays all zero and
    // evaluation reduces to linear interpolation.
    solve_tridiagonal(a, b, c, r, z, static_cast<int>(last) - 1);
    z[0] = 0;
    z[last] = 0;
    return z;
}

double evaluate_tension_spline(std::span<const double> P, double t, double sigma, std::span<const double> z) {
    assert(P.size() >= 2 && z.size() == P.size());
    const int n = static_cast<int>(P.size()) - 1;
    int s = static_cast<int>(n * t);  // truncates toward zero
    if (s > n - 1) s = n - 1;
    const auto k = static_cast<std::size_t>(s);

    const double h = 1.0 / n;
    const double t0 = static_cast<double>(s) / n;
    const double t1 = static_cast<double>(s + 1) / n;
    // q is 1 / sigma^2, the factor that turns a moment z into the amplitude of its sinh term.
    const double q = (1 / sigma) / sigma;
    const double A = t1 - t;
    const double B = t - t0;
    const double D = hyperbolic_sine(h * sigma);

    // At t = t0 we have A = h and B = 0, so the first two terms give P[k] - q z[k] + q z[k] = P[k]
    // and the last two vanish. At t = t1 the roles swap and the result is P[k+1], so the spline
    // passes through both knots of its span.
    double result = ((P[k] - q * z[k]) * A) / h + (hyperbolic_sine(A * sigma) * (q * z[k])) / D;
    result += (hyperbolic_sine(B * sigma) * (q * z[k + 1])) / D;
    result += ((P[k + 1] - q * z[k + 1]) * B) / h;
    return result;
}

void sample_tension_spline(std::span<const float> control_x, std::span<const float> control_y, double m,
                           double sigma, std::span<double> curve_x, std::span<double> curve_y) {
    assert(control_x.size() == control_y.size() && control_x.size() >= 2);
    const std::size_t e = static_cast<std::size_t>(round_half_even(m));
    assert(curve_x.size() > e && curve_y.size() > e);

    const std::vector<double> px(control_x.begin(), control_x.end());
    const std::vector<double> py(control_y.begin(), control_y.end());

    const std::vector<double> zx = tension_spline_moments(px, sigma);
    for (std::size_t i = 0; static_cast<double>(i) <= m; ++i)
        curve_x[i] = evaluate_tension_spline(px, static_cast<double>(i) / m, sigma, zx);
    const std::vector<double> zy = tension_spline_moments(py, sigma);
    for (std::size_t i = 0; static_cast<double>(i) <= m; ++i)
        curve_y[i] = evaluate_tension_spline(py, static_cast<double>(i) / m, sigma, zy);

    curve_x[e] = control_x.back();
    curve_y[e] = control_y.back();
}

}  // namespace kurvex
