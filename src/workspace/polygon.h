#pragma once
// Polygons in picture pixels: the plot area and the regions the user draws.
#include <vector>

#include "workspace/trace.h"

namespace kurvex {

// Whether (x, y) lies inside the polygon, by the even-odd rule: any polygon, convex or not. A
// polygon of fewer than three corners holds everything.
bool inside_polygon(const std::vector<PixelPoint>& polygon, double x, double y);

// Inside the polygon and at least `inset` from each of its edges.
bool well_inside(const std::vector<PixelPoint>& polygon, double x, double y, double inset);

// The smallest convex polygon holding every point, counter-clockwise in picture pixels.
std::vector<PixelPoint> convex_hull(std::vector<PixelPoint> points);

}  // namespace kurvex
