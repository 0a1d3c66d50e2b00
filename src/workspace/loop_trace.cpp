#include "workspace/loop_trace.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "workspace/polygon.h"

namespace kurvex {

namespace {

// How much of the curve's colour the picture holds at a place, between pixel centres by bilinear
// interpolation, so that centres found along an arc or across the line fall between pixels.
class Shares {
public:
    Shares(const PixelSource& picture, const ColourMatch& match) : picture_(picture), match_(match) {}
    double pixel(int x, int y) const {
        if (x < 0 || y < 0 || x >= picture_.width() || y >= picture_.height()) return 0;
        return match_.share(picture_.rgb(x, y));
    }
    double at(double x, double y) const {
        const double u = x - 0.5, v = y - 0.5;
        const int i = int(std::floor(u)), j = int(std::floor(v));
        const double fu = u - i, fv = v - j;
        return (1 - fu) * (1 - fv) * pixel(i, j) + fu * (1 - fv) * pixel(i + 1, j) + (1 - fu) * fv * pixel(i, j + 1) +
               fu * fv * pixel(i + 1, j + 1);
    }

private:
    const PixelSource& picture_;
    const ColourMatch& match_;
};

// A share this large counts as the line; a run must reach kCore somewhere to be one.
constexpr double kPart = 0.3, kCore = 0.5;

PixelPoint operator+(PixelPoint a, PixelPoint b) { return {a.x + b.x, a.y + b.y}; }
PixelPoint operator-(PixelPoint a, PixelPoint b) { return {a.x - b.x, a.y - b.y}; }
PixelPoint operator*(double k, PixelPoint a) { return {k * a.x, k * a.y}; }
double length(PixelPoint a) { return std::hypot(a.x, a.y); }

// The line's centre across it at q, along the normal (nx, ny): the centre of the run of the
// colour nearest q, weighted by the share of each sample. False when no run lies within reach.
bool centre_across(const Shares& s, PixelPoint& q, PixelPoint normal, double reach) {
    constexpr double kStep = 0.25;
    const int n = int(std::ceil(reach / kStep));
    std::vector<double> v(std::size_t(2 * n + 1));
    for (int k = -n; k <= n; ++k) v[std::size_t(k + n)] = s.at(q.x + k * kStep * normal.x, q.y + k * kStep * normal.y);
    // The run holding the sample nearest q.
    int best = -1;
    for (int d = 0; d <= n && best < 0; ++d)
        for (int k : {n - d, n + d})
            if (v[std::size_t(k)] >= kPart) {
                best = k;
                break;
            }
    if (best < 0) return false;
    int lo = best, hi = best;
    while (lo > 0 && v[std::size_t(lo - 1)] >= kPart) --lo;
    while (hi < 2 * n && v[std::size_t(hi + 1)] >= kPart) ++hi;
    double sum = 0, moment = 0, top = 0;
    for (int k = lo; k <= hi; ++k) {
        sum += v[std::size_t(k)];
        moment += v[std::size_t(k)] * (k - n) * kStep;
        top = std::max(top, v[std::size_t(k)]);
    }
    if (top < kCore || sum <= 0) return false;
    q = q + (moment / sum) * normal;
    return true;
}

// The run of the colour on an arc of `radius` around p, within `spread` radians either way of the
// heading: the one whose centre lies nearest the heading, centred across the line.
bool probe(const Shares& s, PixelPoint p, double heading, double radius, double spread, double thickness,
           PixelPoint& found) {
    const int n = std::max(4, int(std::ceil(spread * radius / 0.4)));
    std::vector<double> v(std::size_t(2 * n + 1));
    const auto angle = [&](int k) { return heading + spread * k / n; };
    for (int k = -n; k <= n; ++k)
        v[std::size_t(k + n)] = s.at(p.x + radius * std::cos(angle(k)), p.y + radius * std::sin(angle(k)));
    bool any = false;
    double best_angle = 0, best_off = 1e300;
    for (int k = 0; k <= 2 * n;) {
        if (v[std::size_t(k)] < kPart) {
            ++k;
            continue;
        }
        double sum = 0, moment = 0, top = 0;
        int e = k;
        for (; e <= 2 * n && v[std::size_t(e)] >= kPart; ++e) {
            sum += v[std::size_t(e)];
            moment += v[std::size_t(e)] * angle(e - n);
            top = std::max(top, v[std::size_t(e)]);
        }
        if (top >= kCore) {
            const double a = moment / sum;
            if (std::abs(a - heading) < best_off) best_off = std::abs(a - heading), best_angle = a, any = true;
        }
        k = e;
    }
    if (!any) return false;
    PixelPoint q = p + radius * PixelPoint{std::cos(best_angle), std::sin(best_angle)};
    if (!centre_across(s, q, {-std::sin(best_angle), std::cos(best_angle)}, thickness / 2 + 1.5)) return false;
    found = q;
    return true;
}

struct Walked {
    std::vector<PixelPoint> places;
    std::vector<std::size_t> breaks;  // indices into places where a jump lands
    bool closed = false;
};

// Follows the line from `start` with `heading` (radians) until it ends, leaves the area, or (with
// `may_close`) comes back round to the start.
Walked walk_path(const Shares& s, const TraceRequest& request, PixelPoint start, double heading, double thickness,
                 bool may_close, double longest) {
    Walked out;
    const double step = std::max(3.0, 1.5 * thickness);
    const double bridge = bridged_gap(thickness);
    constexpr double kInset = 2;
    PixelPoint p = start;
    double travelled = 0;
    while (travelled < longest) {
        PixelPoint q;
        bool jumped = false;
        bool found = probe(s, p, heading, step, 80 * std::numbers::pi / 180, thickness, q);
        for (double r = 2 * step; !found && r <= bridge; r += step) {
            found = probe(s, p, heading, r, 30 * std::numbers::pi / 180, thickness, q);
            jumped = found;
        }
        if (!found || !well_inside(request.area, q.x, q.y, kInset)) break;
        const PixelPoint d = q - p;
        if (length(d) < 0.5) break;  // no headway: a blob, not a line
        if (jumped) out.breaks.push_back(out.places.size());
        out.places.push_back(q);
        travelled += length(d);
        heading = std::atan2(d.y, d.x);
        if (may_close && travelled > 6 * step && length(q - start) < step) {
            out.closed = true;
            break;
        }
        p = q;
    }
    return out;
}

}  // namespace

LoopTrace trace_loop(const PixelSource& picture, const TraceRequest& request) {
    LoopTrace result;
    const PickedColour picked =
        pick_colour(picture, request.start, request.pick_radius, request.tolerance, request.area);
    if (!picked.found) return result;
    const ColourMatch match(picked.color, picked.background, request.tolerance);
    const Shares s(picture, match);

    // The pixel of the colour nearest the press.
    const int reach = std::clamp(int(std::lround(request.pick_radius)), 1, 64) + 2;
    const int px = int(std::floor(request.start.x)), py = int(std::floor(request.start.y));
    int sx = -1, sy = -1;
    double nearest = 1e300;
    for (int y = py - reach; y <= py + reach; ++y)
        for (int x = px - reach; x <= px + reach; ++x) {
            if (s.pixel(x, y) < kCore) continue;
            const double d = std::hypot(x + 0.5 - request.start.x, y + 0.5 - request.start.y);
            if (d < nearest) nearest = d, sx = x, sy = y;
        }
    if (sx < 0) return result;

    // The line's width from its runs along the row and the column there: a line at angle t runs
    // w / |sin t| across a row and w / |cos t| down a column.
    const auto run = [&](int dx, int dy) {
        double sum = s.pixel(sx, sy);
        for (int dir : {-1, 1})
            for (int k = 1; k < 60; ++k) {
                const double v = s.pixel(sx + dir * k * dx, sy + dir * k * dy);
                if (v < 0.05) break;
                sum += v;
            }
        return sum;
    };
    const double h = run(1, 0), v = run(0, 1);
    const double thickness = std::max(1.0, h * v / std::hypot(h, v));

    // The line's direction there: the main axis of the colour's pixels around it.
    const double r = std::max(3.0, 2 * thickness);
    double sw = 0, mx = 0, my = 0;
    std::vector<std::pair<PixelPoint, double>> near;
    for (int y = sy - int(r) - 1; y <= sy + int(r) + 1; ++y)
        for (int x = sx - int(r) - 1; x <= sx + int(r) + 1; ++x) {
            const double w = s.pixel(x, y);
            if (w < kPart || std::hypot(x - sx, y - sy) > r) continue;
            near.push_back({{x + 0.5, y + 0.5}, w});
            sw += w, mx += w * (x + 0.5), my += w * (y + 0.5);
        }
    mx /= sw, my /= sw;
    double cxx = 0, cyy = 0, cxy = 0;
    for (const auto& [p, w] : near) {
        cxx += w * (p.x - mx) * (p.x - mx), cyy += w * (p.y - my) * (p.y - my), cxy += w * (p.x - mx) * (p.y - my);
    }
    double heading = 0.5 * std::atan2(2 * cxy, cxx - cyy);
    // The way graph x grows goes first.
    if (std::cos(heading) * request.x_direction.x + std::sin(heading) * request.x_direction.y < 0)
        heading += std::numbers::pi;
    PixelPoint start{sx + 0.5, sy + 0.5};
    if (!centre_across(s, start, {-std::sin(heading), std::cos(heading)}, thickness / 2 + 1.5)) return result;
    if (!well_inside(request.area, start.x, start.y, 0)) return result;

    const double longest = 10.0 * (picture.width() + picture.height());
    const Walked ahead = walk_path(s, request, start, heading, thickness, true, longest);
    result.found = true;
    result.color = picked.color;
    result.thickness = thickness;
    result.closed = ahead.closed;
    if (ahead.closed) {
        result.path.push_back(start);
        for (std::size_t b : ahead.breaks) result.breaks.push_back(b + 1);
        result.path.insert(result.path.end(), ahead.places.begin(), ahead.places.end());
        // The last place lies within a step of the start: the path closes on it.
        return result;
    }
    const Walked back = walk_path(s, request, start, heading + std::numbers::pi, thickness, false, longest);
    // Back from the far end of the walk behind the start, through the start, and on ahead.
    for (std::size_t i = back.places.size(); i-- > 0;) result.path.push_back(back.places[i]);
    for (std::size_t b : back.breaks) result.breaks.push_back(back.places.size() - b);  // the jump lands on the place after
    result.path.push_back(start);
    const std::size_t offset = result.path.size();
    for (std::size_t b : ahead.breaks) result.breaks.push_back(offset + b);
    result.path.insert(result.path.end(), ahead.places.begin(), ahead.places.end());
    std::sort(result.breaks.begin(), result.breaks.end());
    return result;
}

namespace {

// The pieces of a path between its jumps, each a polyline; a closed path ends where it began.
std::vector<std::vector<PixelPoint>> pieces_of(const LoopTrace& t) {
    std::vector<std::vector<PixelPoint>> pieces(1);
    std::size_t next = 0;
    for (std::size_t i = 0; i < t.path.size(); ++i) {
        if (next < t.breaks.size() && t.breaks[next] == i) {
            ++next;
            if (!pieces.back().empty()) pieces.emplace_back();
        }
        pieces.back().push_back(t.path[i]);
    }
    if (t.closed && t.breaks.empty() && !t.path.empty()) pieces.back().push_back(t.path.front());
    return pieces;
}

double polyline_length(const std::vector<PixelPoint>& line) {
    double l = 0;
    for (std::size_t i = 1; i < line.size(); ++i) l += length(line[i] - line[i - 1]);
    return l;
}

// The places at the lengths asked for along the pieces, as if they were laid end to end.
std::vector<PixelPoint> at_lengths(const std::vector<std::vector<PixelPoint>>& pieces, const std::vector<double>& at) {
    std::vector<PixelPoint> out;
    std::size_t piece = 0, i = 0;
    double before = 0;  // the length of the pieces and segments passed
    for (double want : at) {
        while (piece < pieces.size()) {
            const std::vector<PixelPoint>& line = pieces[piece];
            if (line.size() == 1) {
                if (want <= before) break;
                ++piece, i = 0;
                continue;
            }
            if (i + 1 >= line.size()) {
                ++piece, i = 0;
                continue;
            }
            const double seg = length(line[i + 1] - line[i]);
            if (want <= before + seg) break;
            before += seg;
            ++i;
        }
        if (piece >= pieces.size()) {
            out.push_back(pieces.back().back());
            continue;
        }
        const std::vector<PixelPoint>& line = pieces[piece];
        if (line.size() == 1) {
            out.push_back(line.front());
            continue;
        }
        const double seg = length(line[i + 1] - line[i]);
        const double f = seg > 0 ? std::clamp((want - before) / seg, 0.0, 1.0) : 0;
        out.push_back(line[i] + f * (line[i + 1] - line[i]));
    }
    return out;
}

void simplify(const std::vector<PixelPoint>& line, std::size_t a, std::size_t b, double tolerance,
              std::vector<bool>& keep) {
    if (b <= a + 1) return;
    const PixelPoint d = line[b] - line[a];
    const double n = length(d);
    double worst = -1;
    std::size_t at = a;
    for (std::size_t i = a + 1; i < b; ++i) {
        const PixelPoint e = line[i] - line[a];
        const double off = n > 0 ? std::abs(d.x * e.y - d.y * e.x) / n : length(e);
        if (off > worst) worst = off, at = i;
    }
    if (worst <= tolerance) return;
    keep[at] = true;
    simplify(line, a, at, tolerance, keep);
    simplify(line, at, b, tolerance, keep);
}

}  // namespace

std::vector<PixelPoint> loop_points(const LoopTrace& traced, TraceSpacing spacing, int count) {
    std::vector<PixelPoint> out;
    if (!traced.found || traced.path.empty()) return out;
    const std::vector<std::vector<PixelPoint>> pieces = pieces_of(traced);
    if (spacing == TraceSpacing::Corners) {
        for (const std::vector<PixelPoint>& line : pieces) {
            std::vector<bool> keep(line.size(), false);
            keep.front() = keep.back() = true;
            simplify(line, 0, line.size() - 1, 0.5 + traced.thickness / 4, keep);
            for (std::size_t i = 0; i < line.size(); ++i)
                if (keep[i] && !(traced.closed && pieces.size() == 1 && i + 1 == line.size() && line.size() > 1))
                    out.push_back(line[i]);
        }
        return out;
    }
    double total = 0;
    for (const std::vector<PixelPoint>& line : pieces) total += polyline_length(line);
    // About one point a pixel along the path, and never more: a short stroke gets a few.
    const int most = int(std::floor(total)) + 1;
    count = spacing == TraceSpacing::EveryColumn ? most : std::clamp(count, 1, most);
    std::vector<double> at;
    // Round a closed path the last point stops a step short of the first.
    const int steps = traced.closed ? count : std::max(1, count - 1);
    for (int j = 0; j < count; ++j) at.push_back(count == 1 ? total / 2 : total * j / steps);
    return at_lengths(pieces, at);
}

}  // namespace kurvex
