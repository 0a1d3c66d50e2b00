/*
 * Solves a tridiagonal system in one forward sweep, which stores the elimination multipliers in
 * gamma, followed by one backward sweep.
 */
#include "curves/tridiagonal.h"

#include <cassert>
#include <cstddef>
#include <vector>

namespace kurvex {

void solve_tridiagonal(std::span<const double> a, std::span<const double> b, std::span<const double> c,
                       std::span<const double> r, std::span<double> u, int N) {
    if (N < 1) return;
    const auto n = static_cast<std::size_t>(N);
    assert(a.size() > n && b.size() > n && c.size() > n && r.size() > n && u.size() > n);

    if (b[1] == 0) return;
    std::vector<double> gamma(n + 1);
    double beta = b[1];
    u[1] = r[1] / beta;
    for (std::size_t i = 2; i <= n; ++i) {
        // gamma[i] is the multiplier that links u[i-1] to u[i] in the back substitution.
        gamma[i] = c[i - 1] / beta;
        beta = b[i] - gamma[i] * a[i];
        if (beta == 0) return;
        u[i] = (r[i] - u[i - 1] * a[i]) / beta;
    }
    // With size_t, the loop ends when i reaches 0 because 0 >= 1 is false, so the index never
    // wraps. For N = 1 it does not run at all.
    for (std::size_t i = n - 1; i >= 1; --i) u[i] = u[i] - u[i + 1] * gamma[i + 1];
}

}  // namespace kurvex
