// The cubic and tension splines, checked against what defines them: they pass through the control
// points, join with matching first and second derivatives, and end with zero curvature.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "curve_test_points.h"
#include "curves/cubic_spline.h"
#include "curves/tension_spline.h"

namespace kurvex {
namespace {

using testing::ControlPoints;

// One interpolating spline, as a coordinate function of t for given control coordinates.
struct SplineKind {
    std::string name;
    double sigma;  // 0: the cubic spline
    std::function<double(double)> fit(const std::vector<double>& P) const {
        if (sigma == 0) {
            auto C = cubic_spline_coefficients(P);
            return [C](double t) { return evaluate_cubic_spline(t, C); };
        }
        auto z = tension_spline_moments(P, sigma);
        return [P, z, s = sigma](double t) { return evaluate_tension_spline(P, t, s, z); };
    }
    void sample(const ControlPoints& p, double m, std::span<double> cx, std::span<double> cy) const {
        if (sigma == 0)
            sample_cubic_spline(p.x, p.y, m, cx, cy);
        else
            sample_tension_spline(p.x, p.y, m, sigma, cx, cy);
    }
};

const SplineKind kKinds[] = {
    {"cubic", 0}, {"tension 0.1", 0.1}, {"tension 1", 1}, {"tension 10", 10}, {"tension 100", 100}};

std::vector<double> as_double(const std::vector<float>& v) {
    return {v.begin(), v.end()};
}

TEST(InterpolatingSpline, SamplesAtTheKnotsAreTheControlPoints) {
    for (const SplineKind& kind : kKinds) {
        for (int count : {3, 5, 9}) {
            const ControlPoints p = testing::zigzag(count);
            const int n = p.last();
            const double m = 100;  // knot k/n falls on sample 100 k / n for n = 2, 4
            std::array<double, 201> cx{}, cy{};
            kind.sample(p, m, cx, cy);
            for (int k = 0; k <= n; ++k) {
                const double t = static_cast<double>(k) / n;
                // Evaluate at the knot directly; sample indices only hit the knots when n divides m.
                const auto fx = kind.fit(as_double(p.x)), fy = kind.fit(as_double(p.y));
                EXPECT_NEAR(fx(t), p.x[k], 1e-6) << kind.name << " n=" << n << " k=" << k;
                EXPECT_NEAR(fy(t), p.y[k], 1e-6) << kind.name << " n=" << n << " k=" << k;
                if (100 % n == 0) {
                    EXPECT_NEAR(cx[100 / n * k], p.x[k], 1e-6) << kind.name;
                    EXPECT_NEAR(cy[100 / n * k], p.y[k], 1e-6) << kind.name;
                }
            }
        }
    }
}

// Second derivative from one side, second order accurate: (2f(0) - 5f(-d) + 4f(-2d) - f(-3d)) / d^2.
double second_derivative(const std::function<double(double)>& f, double t, double d) {
    return (2 * f(t) - 5 * f(t - d) + 4 * f(t - 2 * d) - f(t - 3 * d)) / (d * d);
}
double first_derivative(const std::function<double(double)>& f, double t, double d) {
    return (3 * f(t) - 4 * f(t - d) + f(t - 2 * d)) / (2 * d);
}

TEST(InterpolatingSpline, JoinsSmoothlyAndHasNaturalEnds) {
    const ControlPoints p = testing::zigzag(7);
    const int n = p.last();
    for (const SplineKind& kind : kKinds) {
        if (kind.sigma > 20) continue;  // the difference quotients lose accuracy at very high tension
        for (const auto& coordinate : {as_double(p.x), as_double(p.y)}) {
            const auto S = kind.fit(coordinate);
            const auto mirrored = [&](double t) { return S(1 - t); };  // looks at a knot from the right
            const double d = 1e-4;
            double scale = 0;  // size of the second derivatives, for the tolerance
            for (int k = 0; k <= n; ++k)
                scale = std::max(scale, std::fabs(second_derivative(S, 1.0 * k / n, d)));
            for (int k = 1; k < n; ++k) {
                const double t = static_cast<double>(k) / n;
                EXPECT_NEAR(first_derivative(S, t, d), -first_derivative(mirrored, 1 - t, d), 1e-5 * scale)
                    << kind.name << " slope at knot " << k;
                EXPECT_NEAR(second_derivative(S, t, d), second_derivative(mirrored, 1 - t, d), 1e-3 * scale)
                    << kind.name << " curvature at knot " << k;
            }
            EXPECT_NEAR(second_derivative(mirrored, 1.0, d), 0, 1e-3 * scale) << kind.name << " start";
            EXPECT_NEAR(second_derivative(S, 1.0, d), 0, 1e-3 * scale) << kind.name << " end";
        }
    }
}

TEST(InterpolatingSpline, EquallySpacedPointsOnALineGiveEquallySpacedSamples) {
    const ControlPoints p = testing::collinear(6);
    const int n = p.last();
    const double m = 200.0 / 3;
    for (const SplineKind& kind : kKinds) {
        std::array<double, 201> cx{}, cy{};
        kind.sample(p, m, cx, cy);
        for (int i = 0; i <= 66; ++i) {
            const double t = i / m;
            EXPECT_NEAR(cx[i], 500 + 120 * n * t, 1e-6) << kind.name << " i=" << i;
            EXPECT_NEAR(cy[i], 4000 - 75 * n * t, 1e-6) << kind.name << " i=" << i;
        }
        EXPECT_EQ(cx[67], p.x.back()) << kind.name;  // the end point sits past the last sample
        EXPECT_EQ(cy[67], p.y.back()) << kind.name;
    }
}

TEST(CubicSpline, ThreePointsMatchTheClosedForm) {
    // n = 2, h = 1/2: the one inner moment is M1 = 6 (P0 - 2 P1 + P2), and in the middle of a span
    // the natural spline sits (h^2 / 16) (M_s + M_s+1) below the chord's midpoint.
    const std::array<float, 3> x{100, 900, 1300}, y{4000, 1000, 2500};
    std::array<double, 5> cx{}, cy{};
    sample_cubic_spline(x, y, 4, cx, cy);
    const auto quarter = [](const std::array<float, 3>& P, int s) {
        const double M1 = 6.0 * (P[0] - 2.0 * P[1] + P[2]);
        return (P[s] + P[s + 1]) / 2.0 - M1 / 64;
    };
    EXPECT_NEAR(cx[0], x[0], 1e-9);
    EXPECT_NEAR(cx[1], quarter(x, 0), 1e-9);
    EXPECT_NEAR(cx[2], x[1], 1e-9);
    EXPECT_NEAR(cx[3], quarter(x, 1), 1e-9);
    EXPECT_EQ(cx[4], x[2]);
    EXPECT_NEAR(cy[1], quarter(y, 0), 1e-9);
    EXPECT_NEAR(cy[3], quarter(y, 1), 1e-9);
}

TEST(TensionSpline, SpansFromTheCubicSplineToThePolyline) {
    const ControlPoints p = testing::zigzag(5);
    const double m = 50, scale = testing::span(p);
    std::array<double, 201> cubic_x{}, cubic_y{}, x{}, y{};
    sample_cubic_spline(p.x, p.y, m, cubic_x, cubic_y);

    sample_tension_spline(p.x, p.y, m, 0.1, x, y);
    double worst = 0;
    for (int i = 0; i <= 50; ++i) worst = std::max(worst, std::hypot(x[i] - cubic_x[i], y[i] - cubic_y[i]));
    EXPECT_LT(worst, 1e-4 * scale) << "tension 0.1 strays from the cubic spline";

    // At tension 100 the curve bends only within about 1/sigma of a knot; samples are 1/50 apart.
    double cubic_off = 0, tension_off = 0;
    sample_tension_spline(p.x, p.y, m, 100, x, y);
    for (int i = 0; i <= 50; ++i) {
        cubic_off = std::max(cubic_off, testing::distance_to_polyline(cubic_x[i], cubic_y[i], p));
        tension_off = std::max(tension_off, testing::distance_to_polyline(x[i], y[i], p));
    }
    // Near knot k the bend is about n |P(k-1) - 2 P(k) + P(k+1)| / (2 sigma) deep: some 13 twips here.
    EXPECT_LT(tension_off, 0.02 * scale);
    EXPECT_GT(cubic_off, 5 * tension_off);  // the cubic spline really does leave the polyline
}

TEST(TensionSpline, HyperbolicFunctionsFromTheExponential) {
    for (double x : {0.0, 1e-3, 0.5, 1.0, 7.5, 50.0}) {
        EXPECT_NEAR(hyperbolic_sine(x), std::sinh(x), 1e-12 * std::cosh(x)) << x;
        EXPECT_NEAR(hyperbolic_cosine(x), std::cosh(x), 1e-15 * std::cosh(x)) << x;
        EXPECT_DOUBLE_EQ(hyperbolic_sine(-x), -hyperbolic_sine(x));
    }
}

}  // namespace
}  // namespace kurvex
