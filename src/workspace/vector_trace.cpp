/*
 * Turns a Trace press on a vector page into points taken straight from the page's path data. The
 * press is first mapped from twips into page pixels and checked against the drawn region. The
 * nearest path within reach, whose clip shows the press, is picked. A small path counts as a
 * marker and gathers the centre of every path drawn alike; any other path gives up its own
 * vertices. Each point is added as a twips position until the project refuses one, and the hint
 * box reports the count.
 */
#include "workspace/vector_trace.h"

#include <algorithm>
#include <cmath>

#include "model/frame.h"
#include "workspace/region_tool.h"
#include "model/units.h"
#include "state/transform.h"
#include "workspace/pointer_tools.h"

namespace kurvex {

namespace {

// Bounds start inverted so the first vertex sets both sides; a path with no vertices keeps
// negative w() and h().
struct Extent {
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    double w() const { return x1 - x0; }
    double h() const { return y1 - y0; }
};

// Subpaths hold flat x, y pairs; a trailing odd value is skipped by the i + 1 bound.
Extent extent_of(const VectorPath& p) {
    Extent e;
    for (const auto& s : p.subpaths)
        for (std::size_t i = 0; i + 1 < s.size(); i += 2)
            e.x0 = std::min(e.x0, s[i]), e.x1 = std::max(e.x1, s[i]), e.y0 = std::min(e.y0, s[i + 1]),
            e.y1 = std::max(e.y1, s[i + 1]);
    return e;
}

std::size_t vertices(const VectorPath& p) {
    std::size_t n = 0;
    for (const auto& s : p.subpaths) n += s.size() / 2;
    return n;
}

// Whether (x, y) lies inside a subpath taken as closed (even-odd).
bool inside(const std::vector<double>& s, double x, double y) {
    const std::size_t n = s.size() / 2;
    bool in = false;
    // j trails i, so the edge from the last vertex back to the first is tested too; the y test
    // guarantees yj != yi before the division.
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
        const double xi = s[2 * i], yi = s[2 * i + 1], xj = s[2 * j], yj = s[2 * j + 1];
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
    }
    return in;
}

// The distance from (x, y) to the nearest edge of a path (or its one vertex), in pixels; 0 inside
// a filled one.
double distance_to(const VectorPath& p, double x, double y) {
    double best = 1e300;
    for (const auto& s : p.subpaths) {
        const std::size_t n = s.size() / 2;
        // A filled subpath of three or more vertices that contains the press ends the search at
        // distance 0.
        if (!p.stroked && n >= 3 && inside(s, x, y)) return 0;
        for (std::size_t i = 0; i < n; ++i) {
            const double ax = s[2 * i], ay = s[2 * i + 1];
            // Edges run only from each vertex to the next, so a lone vertex or the final one is
            // measured as a point.
            if (n == 1 || i + 1 == n) {
                best = std::min(best, std::hypot(x - ax, y - ay));
                continue;
            }
            const double bx = s[2 * i + 2], by = s[2 * i + 3];
            const double dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
            // The projection is clamped to the segment: for (0,0)–(10,0) and a press at (15,3), t
            // = 1.5 becomes 1 and the distance is hypot(5, 3) ≈ 5.83.
            const double t = len2 > 0 ? std::clamp(((x - ax) * dx + (y - ay) * dy) / len2, 0.0, 1.0) : 0;
            best = std::min(best, std::hypot(x - (ax + t * dx), y - (ay + t * dy)));
        }
    }
    return best;
}

bool shown(const VectorPath& p, double x, double y) {
    return x >= p.clip_x0 && x <= p.clip_x1 && y >= p.clip_y0 && y <= p.clip_y1;
}

}  // namespace

bool trace_vector_press(App& app, float x, float y) {
    const std::shared_ptr<const VectorPage> page = app.state.vector_page;
    const PictureBox& box = app.image_window.picture;
    // Each early false lets the caller trace by colour instead.
    if (!page || page->picture != app.state.image_file || !box.has_picture) return false;
    const double w = box.own_width / kTwipsPerPixel, h = box.own_height / kTwipsPerPixel;
    if (!(w > 0) || !(h > 0) || !make_transform(app)) return false;
    // kx and ky are twips per page pixel, turning the press into page pixels and points back into
    // twips.
    const double kx = frame_width(app) / w, ky = frame_height(app) / h;
    const double px = x / kx, py = y / ky;
    // As far as a few pixels of the screen reach, in the page's pixels.
    const double reach = std::max(2.0, 4 * kTwipsPerPixel / std::min(box.width / w, box.height / h));

    // A region drawn keeps the points inside it, as it keeps a trace by colour.
    const std::vector<PixelPoint> region = drawn_region_pixels(app, int(std::lround(w)), int(std::lround(h)));
    if (!inside_polygon(region, px, py)) return false;
    const auto kept = [&](double vx, double vy) { return inside_polygon(region, vx, vy); };

    const VectorPath* hit = nullptr;
    // Starting at reach admits only paths that near; with <=, the later path in page order wins a
    // tie.
    double best = reach;
    for (const VectorPath& p : page->paths) {
        if (!shown(p, px, py)) continue;
        const double d = distance_to(p, px, py);
        if (d <= best) best = d, hit = &p;
    }
    if (!hit) return false;

    std::vector<std::pair<double, double>> points;
    const Extent e = extent_of(*hit);
    // With a reach of 2 pixels, a marker spans at most 4 * 2 + 12 = 20 pixels.
    const bool marker = vertices(*hit) <= 64 && std::max(e.w(), e.h()) <= 4 * reach + 12;
    std::string what;
    if (marker) {
        // Every marker drawn alike: the same colour and kind, vertices and size.
        for (const VectorPath& p : page->paths) {
            if (p.stroked != hit->stroked || p.rgb != hit->rgb || vertices(p) != vertices(*hit)) continue;
            const Extent f = extent_of(p);
            // Sizes must agree within 1%; the tiny constant lets zero-width extents match.
            if (std::fabs(f.w() - e.w()) > 0.01 * e.w() + 1e-9 || std::fabs(f.h() - e.h()) > 0.01 * e.h() + 1e-9) continue;
            const double cx = (f.x0 + f.x1) / 2, cy = (f.y0 + f.y1) / 2;
            if (shown(p, cx, cy) && kept(cx, cy)) points.push_back({cx, cy});
        }
        what = " markers";
    } else {
        for (const auto& s : hit->subpaths)
            for (std::size_t i = 0; i + 1 < s.size(); i += 2)
                if (shown(*hit, s[i], s[i + 1]) && kept(s[i], s[i + 1])) points.push_back({s[i], s[i + 1]});
        what = " vertices of the drawn path";
    }
    std::size_t added = 0;
    for (const auto& [vx, vy] : points) {
        // The first refused point stops the loop, so the hint can report how many were left out.
        if (!add_digitized_point(app, vx * kx, vy * ky)) break;
        ++added;
    }
    app.panel.hint_box.text = "Trace: " + std::to_string(added) + what + " taken as points, exactly as the page draws them" +
                              (added < points.size() ? " (the project could hold no more)." : ".");
    return true;
}

}  // namespace kurvex
