#pragma once
// Control points shared by the curve tests, and small geometry helpers.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace kurvex::testing {

struct ControlPoints {
    std::vector<float> x, y;
    int last() const { return static_cast<int>(x.size()) - 1; }
};

// An irregular zig-zag of `count` points in twips: unequal spans, turns both ways.
inline ControlPoints zigzag(int count) {
    ControlPoints p;
    for (int i = 0; i < count; ++i) {
        p.x.push_back(static_cast<float>(300 + 170 * i + 45 * (i % 3)));
        p.y.push_back(static_cast<float>(2000 + ((i * 7) % 5) * 260 - (i % 2) * 410));
    }
    return p;
}

// Equally spaced points on a slanted line.
inline ControlPoints collinear(int count) {
    ControlPoints p;
    for (int i = 0; i < count; ++i) {
        p.x.push_back(static_cast<float>(500 + 120 * i));
        p.y.push_back(static_cast<float>(4000 - 75 * i));
    }
    return p;
}

inline double distance_to_segment(double px, double py, double ax, double ay, double bx, double by) {
    const double dx = bx - ax, dy = by - ay;
    const double len2 = dx * dx + dy * dy;
    const double t = len2 > 0 ? std::clamp(((px - ax) * dx + (py - ay) * dy) / len2, 0.0, 1.0) : 0.0;
    return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

inline double distance_to_polyline(double px, double py, const ControlPoints& p) {
    double best = INFINITY;
    for (std::size_t i = 0; i + 1 < p.x.size(); ++i)
        best = std::min(best, distance_to_segment(px, py, p.x[i], p.y[i], p.x[i + 1], p.y[i + 1]));
    return best;
}

// The largest extent of the control points, the scale for tolerances.
inline double span(const ControlPoints& p) {
    const auto [x0, x1] = std::minmax_element(p.x.begin(), p.x.end());
    const auto [y0, y1] = std::minmax_element(p.y.begin(), p.y.end());
    return std::max(*x1 - *x0, *y1 - *y0);
}

}  // namespace kurvex::testing
