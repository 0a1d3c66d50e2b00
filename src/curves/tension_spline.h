#pragma once
// Parametric spline under tension (S'''' - sigma^2 S'' = 0 on each span), natural ends, control
// point k at t = k / n. Close to the natural cubic spline for a small tension, close to the control
// polyline for a large one.
#include <span>
#include <vector>

namespace kurvex {

// (e^x - e^-x) / 2 and (e^x + e^-x) / 2, from the exponential function.
double hyperbolic_sine(double x);
double hyperbolic_cosine(double x);

// Solves the tension-spline system for one coordinate P[0..n] (n = P.size() - 1, n >= 1) and
// returns the second derivatives z[0..n] at the knots (z[0] = z[n] = 0). sigma > 0.
std::vector<double> tension_spline_moments(std::span<const double> P, double sigma);

// The coordinate at parameter t, 0 <= t <= 1, from the control coordinates P and their moments z
// (same size). t = 1 is evaluated on the last span.
double evaluate_tension_spline(std::span<const double> P, double t, double sigma, std::span<const double> z);

// Samples the tension spline through the control points at t = i / m for i = 0, 1, ... while
// i <= m, then stores the last control point at index round-half-even(m), as sample_cubic_spline
// does. sigma is expected within 0.1..100 (the caller clamps it).
void sample_tension_spline(std::span<const float> control_x, std::span<const float> control_y, double m,
                           double sigma, std::span<double> curve_x, std::span<double> curve_y);

}  // namespace kurvex
