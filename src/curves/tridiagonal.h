#pragma once
#include <span>

namespace kurvex {

// Solves the N x N tridiagonal system
//     a[i] * u[i-1] + b[i] * u[i] + c[i] * u[i+1] = r[i],   i = 1..N
// by the Thomas algorithm (elimination without pivoting). The vectors are 1-based: element 0 is
// never read or written, a[1] and c[N] are not read, and each span needs at least N + 1 elements.
// Only u[1..N] is written. On a zero pivot the solve stops where it is: b[1] = 0 writes nothing,
// a later zero pivot leaves u[i..N] as they were and skips the back substitution. The spline
// systems are strictly diagonally dominant, so neither exit fires for them. N < 1 does nothing.
void solve_tridiagonal(std::span<const double> a, std::span<const double> b, std::span<const double> c,
                       std::span<const double> r, std::span<double> u, int N);

}  // namespace kurvex
