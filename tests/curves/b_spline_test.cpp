/*
 * Checks sample_b_spline, which fills x and y sample arrays for a B-spline of a given order over
 * control points, against a direct Cox-de Boor evaluation and against closed forms: order 3 on
 * three points is a quadratic Bézier, order 2 is the polyline, and order 1 steps through the
 * points. It also checks that the order is clamped to between 1 and the number of points, and that
 * a fractional sample bound m writes only the slots up to floor(m). The sample helper records the
 * order that sample_b_spline leaves in its order argument, so the clamping can be checked.
 */
#include "curves/b_spline.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "curve_test_points.h"

namespace kurvex {
namespace {

using testing::ControlPoints;
using Curve = std::array<double, 201>;

// The Cox-de Boor recursion as the textbook writes it: every basis function of every order at every
// sample, knots rebuilt per sample. Slow and obviously right; the fast paths must agree with it.
void reference_b_spline(const ControlPoints& p, double m, int k, Curve& cx, Curve& cy) {
    const int n = p.last();
    // The knots are clamped: k zeros, then 1 to n-k+1, then u_max repeated. For example, n = 5 and
    // k = 3 give u_max 4 and knots 0 0 0 1 2 3 4 4 4.
    const double u_max = n - k + 2;
    std::vector<double> T(static_cast<std::size_t>(n + k + 2));
    // There are n+2 rows, so that N[j+1] for j = n reads a row that stays zero.
    std::vector<std::vector<double>> N(static_cast<std::size_t>(n + 2),
                                       std::vector<double>(static_cast<std::size_t>(k + 1)));
    cx[0] = p.x[0];
    cy[0] = p.y[0];
    // For a fractional m the loop stops at floor(m); for example 200/3 stops at i = 66.
    for (int i = 1; i <= m; ++i) {
        const double u = u_max * (i / m);
        // With half-open intervals every basis function is zero at u_max, so the end point is
        // copied directly.
        if (u == u_max) {
            cx[i] = p.x[n];
            cy[i] = p.y[n];
            continue;
        }
        for (int j = 0; j <= n + k; ++j) T[j] = j < k ? 0 : j <= n ? j - k + 1 : u_max;
        // The half-open test never picks a zero-width interval between repeated knots.
        for (int j = 0; j <= n; ++j) N[j][1] = T[j] <= u && u < T[j + 1] ? 1 : 0;
        for (int r = 2; r <= k; ++r)
            for (int j = 0; j <= n; ++j) {
                const double dl = T[j + r - 1] - T[j], dr = T[j + r] - T[j + 1];
                // A zero span from repeated knots makes its term 0 rather than 0/0.
                const double left = dl != 0 ? N[j][r - 1] * (u - T[j]) / dl : 0;
                const double right = dr != 0 ? N[j + 1][r - 1] * (T[j + r] - u) / dr : 0;
                N[j][r] = right + left;
            }
        double x = 0, y = 0;
        for (int j = 0; j <= n; ++j) {
            x += p.x[j] * N[j][k];
            y += p.y[j] * N[j][k];
        }
        cx[i] = x;
        cy[i] = y;
    }
}

// The sample arrays start at zero, and order holds the order after clamping.
struct Sampled {
    Curve x{}, y{};
    int order;
};

Sampled sample(const ControlPoints& p, double m, int order) {
    Sampled s;
    s.order = order;
    sample_b_spline(p.x, p.y, m, s.order, s.x, s.y);
    return s;
}

TEST(BSpline, AgreesWithTheTextbookRecursion) {
    struct Case {
        int points;
        double m;
        std::vector<int> orders;
    };
    // The cases include the highest order, equal to the point count, and orders beyond it; m =
    // 200/3 leaves the last sample at 66.
    const Case cases[] = {
        {41, 199, {1, 2, 3, 4, 7, 20, 40, 41}},
        {14, 199, {1, 2, 3, 4, 13, 14}},
        {6, 200.0 / 3, {1, 2, 3, 4, 5, 6}},
        {3, 50, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        const ControlPoints p = testing::zigzag(c.points);
        const double tolerance = 1e-9 * testing::span(p);
        for (int k : c.orders) {
            const Sampled fast = sample(p, c.m, k);
            Curve rx{}, ry{};
            reference_b_spline(p, c.m, k, rx, ry);
            for (int i = 0; i <= c.m; ++i) {
                ASSERT_NEAR(fast.x[i], rx[i], tolerance) << c.points << " points, order " << k << ", i=" << i;
                ASSERT_NEAR(fast.y[i], ry[i], tolerance) << c.points << " points, order " << k << ", i=" << i;
            }
        }
    }
}

TEST(BSpline, ThreePointsWithFullOrderAreTheQuadraticBezier) {
    const ControlPoints p{{100, 900, 1300}, {4000, 1000, 2500}};
    const Sampled s = sample(p, 50, 3);
    // For three points and order 3, u_max is 1 and the knots are 0 0 0 1 1 1, so sample 25 is u =
    // 0.5 with Bézier weights 1/4, 1/2 and 1/4.
    EXPECT_NEAR(s.x[25], p.x[0] / 4.0 + p.x[1] / 2.0 + p.x[2] / 4.0, 1e-9);
    EXPECT_NEAR(s.y[25], p.y[0] / 4.0 + p.y[1] / 2.0 + p.y[2] / 4.0, 1e-9);
    // Everywhere: (1-u)^2 P0 + 2u(1-u) P1 + u^2 P2.
    for (int i = 0; i <= 50; ++i) {
        const double u = i / 50.0, v = 1 - u;
        EXPECT_NEAR(s.x[i], v * v * p.x[0] + 2 * u * v * p.x[1] + u * u * p.x[2], 1e-9) << i;
    }
    EXPECT_EQ(s.x[50], p.x[2]);
    EXPECT_EQ(s.y[50], p.y[2]);
}

TEST(BSpline, OrderTwoIsThePolylineAtUniformSpeed) {
    const ControlPoints p = testing::zigzag(6);
    const int n = p.last();
    const double m = 200.0 / 3;
    const Sampled s = sample(p, m, 2);
    for (int i = 0; i <= 66; ++i) {
        // For k = 2, u_max is n - 2 + 2 = n and the knots are 0 0 1 2 … n n, so the integer part
        // of u picks the segment and the fraction moves along it.
        const double u = n * (i / m);  // u_max = n
        const int j = static_cast<int>(u);
        const double f = u - j;
        EXPECT_NEAR(s.x[i], p.x[j] + f * (p.x[j + 1] - p.x[j]), 1e-9) << i;
        EXPECT_NEAR(s.y[i], p.y[j] + f * (p.y[j + 1] - p.y[j]), 1e-9) << i;
    }
}

TEST(BSpline, OrderOneStepsThroughTheControlPoints) {
    // Five points: u_max = 5 and u = i / 10, so every tenth sample sits exactly on an inner knot and
    // must take the interval that starts there.
    const ControlPoints p = testing::zigzag(5);
    const Sampled s = sample(p, 50, 1);
    for (int i = 0; i < 50; ++i) {
        const int j = i / 10;
        EXPECT_EQ(s.x[i], p.x[j]) << i;
        EXPECT_EQ(s.y[i], p.y[j]) << i;
    }
    // Sample 50 gives u = 5 = u_max and takes the copied last point.
    EXPECT_EQ(s.x[50], p.x[4]);
}

TEST(BSpline, OrderIsKeptWithinOneToTheNumberOfPoints) {
    const ControlPoints p = testing::zigzag(6);
    struct Case {
        int asked, used;
        int same_as;  // the order whose curve it must draw
    };
    // Asked orders above 6 become 6, zero or negative orders become 1, and an order in range is
    // kept.
    for (const Case c : {Case{7, 6, 6}, Case{99, 6, 6}, Case{0, 1, 1}, Case{-4, 1, 1}, Case{4, 4, 4}}) {
        const Sampled s = sample(p, 200.0 / 3, c.asked);
        EXPECT_EQ(s.order, c.used) << c.asked;
        const Sampled expected = sample(p, 200.0 / 3, c.same_as);
        // Exact equality is expected because a clamped order must draw the same curve as asking
        // for the clamped order directly.
        for (int i = 0; i <= 66; ++i) ASSERT_EQ(s.x[i], expected.x[i]) << c.asked << " i=" << i;
    }
}

TEST(BSpline, FractionalSampleBoundLeavesTheSlotAfterTheLastSampleAlone) {
    const ControlPoints p = testing::zigzag(6);
    for (int k : {2, 4, 6}) {
        Curve x, y;
        x.fill(-1);
        y.fill(-1);
        // With m = 200/3 only slots 0 to 66 are written, so slot 67 keeps the -1 fill for every
        // order.
        sample_b_spline(p.x, p.y, 200.0 / 3, k, x, y);
        EXPECT_NE(x[66], -1);
        EXPECT_EQ(x[67], -1) << k;
        EXPECT_EQ(y[67], -1) << k;
    }
}

}  // namespace
}  // namespace kurvex
