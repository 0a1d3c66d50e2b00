#pragma once
// Parametric natural cubic spline: each coordinate is interpolated over one parameter t in 0..1,
// control point k at t = k / n (uniform by index), second derivative 0 at both ends.
#include <span>
#include <vector>

namespace kurvex {

// One segment s of the spline, on t_s <= t <= t_(s+1), as a polynomial in d = t - t_s.
struct CubicSegment {
    double value = 0;        // at the start of the segment
    double slope = 0;        // first derivative at the start
    double half_second = 0;  // half the second derivative at the start
    double sixth_third = 0;  // a sixth of the (constant) third derivative
};

// Solves the spline system for one coordinate P[0..n] (n = P.size() - 1, n >= 1) and returns the
// n segments 0..n-1.
std::vector<CubicSegment> cubic_spline_coefficients(std::span<const double> P);

// The coordinate at parameter t, 0 <= t <= 1, from the segments of cubic_spline_coefficients
// (n = C.size()). t = 1 is evaluated on the last segment.
double evaluate_cubic_spline(double t, std::span<const CubicSegment> C);

// Samples the spline through the control points at t = i / m for i = 0, 1, ... while i <= m, into
// curve_x/curve_y[i], then stores the last control point at index round-half-even(m): for a whole m
// that replaces the sample at t = 1 by the exact end point; for m = 200/3 the samples stop at 66
// and the end point goes to 67. Needs control_x.size() == control_y.size() >= 2 (n >= 1), m >= 1
// and room for index round(m) in both curve spans.
void sample_cubic_spline(std::span<const float> control_x, std::span<const float> control_y, double m,
                         std::span<double> curve_x, std::span<double> curve_y);

}  // namespace kurvex
