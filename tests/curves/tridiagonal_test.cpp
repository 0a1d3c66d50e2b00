#include "curves/tridiagonal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace kurvex {
namespace {

// Gaussian elimination with partial pivoting on the full matrix: the slow, obvious solve.
std::vector<double> dense_solve(std::vector<std::vector<double>> A, std::vector<double> r) {
    const std::size_t N = r.size();
    for (std::size_t col = 0; col < N; ++col) {
        std::size_t pivot = col;
        for (std::size_t row = col + 1; row < N; ++row)
            if (std::fabs(A[row][col]) > std::fabs(A[pivot][col])) pivot = row;
        std::swap(A[col], A[pivot]);
        std::swap(r[col], r[pivot]);
        for (std::size_t row = col + 1; row < N; ++row) {
            const double f = A[row][col] / A[col][col];
            for (std::size_t k = col; k < N; ++k) A[row][k] -= f * A[col][k];
            r[row] -= f * r[col];
        }
    }
    std::vector<double> x(N);
    for (std::size_t i = N; i-- > 0;) {
        double s = r[i];
        for (std::size_t k = i + 1; k < N; ++k) s -= A[i][k] * x[k];
        x[i] = s / A[i][i];
    }
    return x;
}

TEST(SolveTridiagonal, OneEquationIsOneDivision) {
    // a(1) and c(1) must not be read: fill them with values that would spoil the answer.
    const std::vector<double> a{0, 99}, b{0, 4}, c{0, -77}, r{0, 10};
    std::vector<double> u{123, 0};
    solve_tridiagonal(a, b, c, r, u, 1);
    EXPECT_DOUBLE_EQ(u[1], 2.5);
    EXPECT_EQ(u[0], 123);  // index 0 is not part of the system
}

TEST(SolveTridiagonal, MatchesDenseSolveOnDiagonallyDominantSystems) {
    std::mt19937 rng(20240611);
    std::uniform_real_distribution<double> off(-1, 1), rhs(-1000, 1000);
    for (int N : {2, 3, 7, 40}) {
        for (int trial = 0; trial < 5; ++trial) {
            const auto size = static_cast<std::size_t>(N);
            std::vector<double> a(size + 2, 1e300), b(size + 2, 1e300), c(size + 2, 1e300), r(size + 2);
            std::vector<std::vector<double>> A(size, std::vector<double>(size));
            std::vector<double> dense_r(size);
            for (std::size_t i = 1; i <= size; ++i) {
                a[i] = i > 1 ? off(rng) : 1e300;  // a(1) and c(N) are never read
                c[i] = i < size ? off(rng) : 1e300;
                const double sign = rng() % 2 ? 1 : -1;
                b[i] = sign * (2.5 + off(rng));  // |b| > |a| + |c|
                r[i] = dense_r[i - 1] = rhs(rng);
                A[i - 1][i - 1] = b[i];
                if (i > 1) A[i - 1][i - 2] = a[i];
                if (i < size) A[i - 1][i] = c[i];
            }
            std::vector<double> u(size + 2, -42);
            solve_tridiagonal(a, b, c, r, u, N);
            const std::vector<double> expected = dense_solve(A, dense_r);
            for (std::size_t i = 1; i <= size; ++i)
                EXPECT_NEAR(u[i], expected[i - 1], 1e-9 * (1 + std::fabs(expected[i - 1])))
                    << "N=" << N << " i=" << i;
            EXPECT_EQ(u[0], -42);
            EXPECT_EQ(u[size + 1], -42);  // nothing past N is written
        }
    }
}

TEST(SolveTridiagonal, StopsQuietlyAtAZeroPivot) {
    // b(1) = 0: nothing is written.
    {
        const std::vector<double> a{0, 0, 1, 1}, b{0, 0, 4, 4}, c{0, 1, 1, 0}, r{0, 1, 2, 3};
        std::vector<double> u{7, 7, 7, 7};
        solve_tridiagonal(a, b, c, r, u, 3);
        EXPECT_EQ(u, (std::vector<double>{7, 7, 7, 7}));
    }
    // The second pivot is b(2) - c(1) a(2) / b(1) = 1 - 1 = 0: u(1) is the forward value r(1) / b(1)
    // with no back substitution, u(2..3) keep what they held.
    {
        const std::vector<double> a{0, 0, 1, 1}, b{0, 1, 1, 4}, c{0, 1, 1, 0}, r{0, 5, 2, 3};
        std::vector<double> u{7, 7, 7, 7};
        solve_tridiagonal(a, b, c, r, u, 3);
        EXPECT_EQ(u, (std::vector<double>{7, 5, 7, 7}));
    }
}

}  // namespace
}  // namespace kurvex
