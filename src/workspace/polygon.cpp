/*
 * Tests points against polygons in picture pixels and builds convex hulls. inside_polygon counts
 * edge crossings by the even-odd rule, well_inside also requires a minimum distance from every
 * edge, and convex_hull uses a sorted two-pass monotone chain.
 */
#include "workspace/polygon.h"

#include <algorithm>
#include <cmath>

namespace kurvex {

bool inside_polygon(const std::vector<PixelPoint>& polygon, double x, double y) {
    if (polygon.size() < 3) return true;
    bool in = false;
    for (std::size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const PixelPoint& p = polygon[i];
        const PixelPoint& q = polygon[j];
        // An edge counts only when it straddles the horizontal line through y and crosses it right
        // of x. The straddle test guarantees p.y differs from q.y, so the division never divides
        // by zero.
        if ((p.y > y) != (q.y > y) && x < p.x + (y - p.y) / (q.y - p.y) * (q.x - p.x)) in = !in;
    }
    return in;
}

bool well_inside(const std::vector<PixelPoint>& polygon, double x, double y, double inset) {
    if (polygon.size() < 3) return true;
    if (!inside_polygon(polygon, x, y)) return false;
    for (std::size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const PixelPoint& p = polygon[j];
        const PixelPoint& q = polygon[i];
        const double dx = q.x - p.x, dy = q.y - p.y, n = dx * dx + dy * dy;
        // t is the nearest point's position along the edge, clamped to the segment; an edge of
        // zero length uses its end p.
        const double t = n > 0 ? std::clamp(((x - p.x) * dx + (y - p.y) * dy) / n, 0.0, 1.0) : 0;
        if (std::hypot(p.x + t * dx - x, p.y + t * dy - y) < inset) return false;
    }
    return true;
}

std::vector<PixelPoint> convex_hull(std::vector<PixelPoint> points) {
    std::sort(points.begin(), points.end(),
              [](const PixelPoint& a, const PixelPoint& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    if (points.size() < 3) return points;
    const auto cross = [](const PixelPoint& o, const PixelPoint& a, const PixelPoint& b) {
        return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
    };
    // No pass pushes more than 2n points, so the vector never overflows.
    std::vector<PixelPoint> hull(2 * points.size());
    std::size_t k = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], points[i]) <= 0) --k;
        hull[k++] = points[i];
    }
    // t keeps the lower hull's points from being popped while the upper hull is built back from
    // the far end.
    for (std::size_t i = points.size() - 1, t = k + 1; i-- > 0;) {
        while (k >= t && cross(hull[k - 2], hull[k - 1], points[i]) <= 0) --k;
        hull[k++] = points[i];
    }
    // The last point pushed is the first point again, so it is dropped.
    hull.resize(k - 1);
    return hull;
}

}  // namespace kurvex
