#pragma once
// Clamped (open uniform) B-spline of order k on the control points as de Boor points.
#include <span>

namespace kurvex {

// Samples the B-spline of order k through control points 0..n (n = control_x.size() - 1, n >= 1)
// at u = u_max * (i / m) for i = 0, 1, ... while i <= m, where u_max = n - k + 2 and the knot
// vector is k zeros, the inner knots 1 .. n - k + 1, then k times u_max. Sample 0 is control point
// 0; a sample whose u is exactly u_max (i = m for a whole m) is control point n. Nothing else is
// written, so with m = 200/3 index 67 stays as it was.
//
// k is the order as chosen by the user and may be changed here: an order above n + 1 is lowered
// to n + 1, and an order below 1 (the list's entry 0, or a selection left over from a longer list)
// is raised to 1, the step curve, so that every selectable order still draws something. The value
// used is written back to k.
//
// Order n + 1 is the Bezier curve of the control points and is evaluated through the Bernstein
// polynomials; other orders evaluate only the k basis functions that are not zero at u. Both give
// the sums of the Cox-de Boor recursion up to rounding.
void sample_b_spline(std::span<const float> control_x, std::span<const float> control_y, double m, int& k,
                     std::span<double> curve_x, std::span<double> curve_y);

}  // namespace kurvex
