#include "workspace/markers.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <unordered_map>

namespace kurvex {

namespace {

// The shares of the colour over a rectangle of the picture, a byte each (0: none, 255: all).
struct ShareMap {
    int left = 0, top = 0, width = 0, height = 0;
    std::vector<std::uint8_t> share;
    int at(int x, int y) const {
        x -= left, y -= top;
        if (x < 0 || y < 0 || x >= width || y >= height) return 0;
        return share[std::size_t(y) * std::size_t(width) + std::size_t(x)];
    }
};

bool inside(const std::vector<PixelPoint>& area, double x, double y) {
    if (area.size() < 3) return true;
    // Convex: on the same side of every edge.
    int sign = 0;
    for (std::size_t i = 0; i < area.size(); ++i) {
        const PixelPoint& p = area[i];
        const PixelPoint& q = area[(i + 1) % area.size()];
        const double cross = (q.x - p.x) * (y - p.y) - (q.y - p.y) * (x - p.x);
        const int s = cross > 0 ? 1 : cross < 0 ? -1 : 0;
        if (s == 0) continue;
        if (sign == 0) sign = s;
        else if (s != sign) return false;
    }
    return true;
}

// The shares of the colours met, by a small cache in front of the match's own.
class ShareCache {
public:
    explicit ShareCache(const ColourMatch& match) : match_(match), keys_(kSlots, 0xffffffffu), values_(kSlots, 0) {}
    void row(const std::uint32_t* pixels, int n, std::uint8_t* out) {
        for (int x = 0; x < n; ++x) {
            const std::uint32_t c = pixels[x];
            const std::size_t slot = (c ^ (c >> 11) ^ (c >> 19)) * 0x9e3779b1u >> 16 & (kSlots - 1);
            if (keys_[slot] != c) keys_[slot] = c, values_[slot] = std::uint8_t(match_.share(c) * 255 + 0.5);
            out[x] = values_[slot];
        }
    }

private:
    static constexpr std::size_t kSlots = std::size_t(1) << 16;
    const ColourMatch& match_;
    std::vector<std::uint32_t> keys_;
    std::vector<std::uint8_t> values_;
};

ShareMap share_map(const PixelSource& picture, const ColourMatch& match, int left, int top, int right, int bottom) {
    ShareMap m;
    m.left = std::max(0, left), m.top = std::max(0, top);
    m.width = std::max(0, std::min(picture.width(), right) - m.left);
    m.height = std::max(0, std::min(picture.height(), bottom) - m.top);
    m.share.assign(std::size_t(m.width) * std::size_t(m.height), 0);
    std::vector<std::uint32_t> pixels(std::size_t(m.width));
    ShareCache cache(match);
    for (int y = 0; y < m.height; ++y) {
        if (m.width > 0) picture.row(m.left, m.top + y, m.width, pixels.data());
        cache.row(pixels.data(), m.width, &m.share[std::size_t(y) * std::size_t(m.width)]);
    }
    return m;
}

// What the first look for markers needs of the template: its extent, and how many of its pixels
// of the colour the fewest rows of its middle half hold.
struct MarkerRows {
    int width = 1, height = 1;  // the marker's extent
    int reach = 0;              // how far around a centre the search reads the shares
    int row_need = 1;           // a row through the marker's middle holds this many within its width
};

// Where a marker may be, in tiles of kSide x kSide pixels of a rectangle: every few rows of it are
// looked at (a marker's middle half holds at least one of them), and the tiles around every
// stretch of those rows that holds a marker's row worth of the colour within a marker's width
// are marked. A thin line of the colour, or a sharp bend of it, marks none.
class MarkerTiles {
public:
    static constexpr int kSide = 32;
    MarkerTiles(int width, int height, const MarkerRows& marker)
        : width_(width), height_(height), marker_(marker), tiles_x_((width + kSide - 1) / kSide),
          tiles_y_((height + kSide - 1) / kSide), marked_(std::size_t(tiles_x_) * std::size_t(tiles_y_), 0),
          every_(std::max(1, marker.height / 2 - 1)) {}
    // Whether row y (of the rectangle) is one looked at.
    bool looks_at(int y) const {
        const int first = std::min(every_ / 2, height_ - 1);
        return y >= first && (y - first) % every_ == 0;
    }
    // Row y's shares, when it is one looked at.
    void look(int y, const std::uint8_t* shares) {
        const int w = std::max(1, marker_.width), pad = marker_.reach;
        // The stretches where the last w pixels hold enough of the colour.
        int count = 0, from = -1;
        for (int x = 0; x <= width_; ++x) {
            bool hit = false;
            if (x < width_) {
                count += shares[x] >= 128;
                if (x >= w) count -= shares[x - w] >= 128;
                hit = count >= marker_.row_need;
            }
            if (hit && from < 0) from = x;
            if (!hit && from >= 0) {
                mark(from - w - pad, y - marker_.height / 4 - pad, x + pad, y + marker_.height / 4 + pad);
                from = -1;
            }
        }
    }
    bool marked(int tx, int ty) const { return marked_[std::size_t(ty) * std::size_t(tiles_x_) + std::size_t(tx)]; }
    // The stretches [from, to) of marked tiles across tile row ty, in pixels, left to right.
    std::vector<std::pair<int, int>> stretches(int ty) const {
        std::vector<std::pair<int, int>> out;
        for (int tx = 0; tx < tiles_x_;) {
            if (!marked(tx, ty)) {
                ++tx;
                continue;
            }
            int end = tx;
            while (end < tiles_x_ && marked(end, ty)) ++end;
            out.push_back({tx * kSide, std::min(width_, end * kSide)});
            tx = end;
        }
        return out;
    }
    int tiles_x() const { return tiles_x_; }
    int tiles_y() const { return tiles_y_; }

private:
    void mark(int x0, int y0, int x1, int y1) {
        const int tx0 = std::max(0, x0 / kSide), tx1 = std::min(tiles_x_ - 1, x1 / kSide);
        const int ty0 = std::max(0, y0 / kSide), ty1 = std::min(tiles_y_ - 1, y1 / kSide);
        for (int ty = ty0; ty <= ty1; ++ty)
            for (int tx = tx0; tx <= tx1; ++tx) marked_[std::size_t(ty) * std::size_t(tiles_x_) + std::size_t(tx)] = 1;
    }
    int width_, height_;
    MarkerRows marker_;
    int tiles_x_, tiles_y_;
    std::vector<std::uint8_t> marked_;
    int every_;
};

// The shares over a rectangle, worked out only in the tiles where a marker may be; elsewhere the
// map holds none, so a picture costs a fraction of reading it.
ShareMap share_map_near_markers(const PixelSource& picture, const ColourMatch& match, int left, int top, int right,
                                int bottom, const MarkerRows& marker, std::optional<MarkerTiles>& marked) {
    ShareMap m;
    m.left = std::max(0, left), m.top = std::max(0, top);
    m.width = std::max(0, std::min(picture.width(), right) - m.left);
    m.height = std::max(0, std::min(picture.height(), bottom) - m.top);
    m.share.assign(std::size_t(m.width) * std::size_t(m.height), 0);
    if (m.width == 0 || m.height == 0) return m;
    MarkerTiles& tiles = marked.emplace(m.width, m.height, marker);
    constexpr int kTile = MarkerTiles::kSide;
    std::vector<std::uint32_t> pixels(std::size_t(m.width));
    std::vector<std::uint8_t> shares(std::size_t(m.width));
    ShareCache cache(match);
    for (int y = 0; y < m.height; ++y) {
        if (!tiles.looks_at(y)) continue;
        picture.row(m.left, m.top + y, m.width, pixels.data());
        cache.row(pixels.data(), m.width, shares.data());
        tiles.look(y, shares.data());
    }
    for (int ty = 0; ty < tiles.tiles_y(); ++ty)
        for (int tx = 0; tx < tiles.tiles_x();) {
            if (!tiles.marked(tx, ty)) {
                ++tx;
                continue;
            }
            int end = tx;
            while (end < tiles.tiles_x() && tiles.marked(end, ty)) ++end;
            const int x0 = tx * kTile, n = std::min(m.width, end * kTile) - x0;
            for (int y = ty * kTile; y < std::min(m.height, (ty + 1) * kTile); ++y) {
                picture.row(m.left + x0, m.top + y, n, pixels.data());
                cache.row(pixels.data(), n, &m.share[std::size_t(y) * std::size_t(m.width) + std::size_t(x0)]);
            }
            tx = end;
        }
    return m;
}

// The centre of the colour's pixels in the square of half side s around (cx, cy).
PixelPoint centroid(const ShareMap& m, int cx, int cy, int s) {
    double sum = 0, sx = 0, sy = 0;
    for (int y = cy - s; y <= cy + s; ++y)
        for (int x = cx - s; x <= cx + s; ++x) {
            const double v = m.at(x, y);
            sum += v, sx += v * (x + 0.5), sy += v * (y + 0.5);
        }
    if (sum <= 0) return {cx + 0.5, cy + 0.5};
    return {sx / sum, sy / sum};
}

struct Template {
    int s = 0;                      // half side
    std::vector<std::uint8_t> share;  // (2s+1)^2, row by row
    std::vector<std::pair<int, int>> on;  // offsets of its pixels that hold most of the colour
    double total = 0;               // the sum of its shares
};

// How alike the picture around (cx, cy) is to the template, both seen through a 3 x 3 box: the
// shares both hold over the shares either holds (1: the same). `soft_total` is the sum of the
// template's shares.
double likeness(const ShareMap& m, const std::vector<std::uint8_t>& soft, int soft_total, int s, int cx, int cy) {
    int both = 0, either = 0;
    const int side = 2 * s + 1;
    const int x0 = cx - s - m.left, y0 = cy - s - m.top;
    if (x0 >= 0 && y0 >= 0 && x0 + side <= m.width && y0 + side <= m.height) {
        // Wholly inside the map, as nearly always: row by row without looking at the edges. What
        // either holds is what the two hold together less what both hold (min + max = a + b).
        int picture_total = 0;
        for (int dy = 0; dy < side; ++dy) {
            const std::uint8_t* a = &soft[std::size_t(dy * side)];
            const std::uint8_t* b = &m.share[std::size_t(y0 + dy) * std::size_t(m.width) + std::size_t(x0)];
            for (int dx = 0; dx < side; ++dx) both += std::min(a[dx], b[dx]), picture_total += b[dx];
        }
        either = soft_total + picture_total - both;
        return either > 0 ? double(both) / either : 0;
    }
    for (int dy = -s; dy <= s; ++dy)
        for (int dx = -s; dx <= s; ++dx) {
            const int a = soft[std::size_t((dy + s) * side + dx + s)];
            const int b = m.at(cx + dx, cy + dy);
            both += std::min(a, b), either += std::max(a, b);
        }
    return either > 0 ? double(both) / either : 0;
}

// The share at a place between pixel centres, interpolated from the four around it.
double share_between(const ShareMap& m, double x, double y) {
    x -= 0.5, y -= 0.5;
    const int ix = int(std::floor(x)), iy = int(std::floor(y));
    const double fx = x - ix, fy = y - iy;
    return (1 - fy) * ((1 - fx) * m.at(ix, iy) + fx * m.at(ix + 1, iy)) +
           fy * ((1 - fx) * m.at(ix, iy + 1) + fx * m.at(ix + 1, iy + 1));
}

// How far the colour around a place is from being its own mirror image through it: over a disc a
// little larger than the marker, the differences between each place and its mirror image, each
// counting for less the larger it is. A marker (a disc, a ring, a cross, a square) is its own
// mirror image; a line leaving it on one side, or a neighbour touching it, has none, and as its
// differences are large they count for little, so they pull the centre next to nothing. Both
// places are sampled between pixels alike, so neither side is smoother than the other.
class Asymmetry {
public:
    // Over the places within `reach` of a centre within `bound` of pixel (cx, cy)'s centre.
    Asymmetry(const ShareMap& m, double reach, int cx, int cy, double bound) {
        r_ = int(std::ceil(reach));
        // The shares around, with room for the mirror images of the farthest places.
        margin_ = r_ + int(std::ceil(bound)) + 2;
        left_ = cx - margin_, top_ = cy - margin_;
        side_ = 2 * margin_ + 1;
        share_.resize(std::size_t(side_) * std::size_t(side_));
        for (int y = 0; y < side_; ++y)
            for (int x = 0; x < side_; ++x) share_[std::size_t(y * side_ + x)] = float(m.at(left_ + x, top_ + y));
        // Half the disc: the other half holds the same pairs the other way round.
        for (int j = 0; j < r_; ++j)
            for (int i = -r_; i < r_; ++i) {
                const double ux = i + 0.5, uy = j + 0.5;
                const double fade = std::clamp(reach - std::sqrt(ux * ux + uy * uy), 0.0, 1.0);
                if (fade > 0) places_.push_back({i, j, float(fade)});
            }
    }
    double at(PixelPoint c) const {
        constexpr float kSpread = 90.0f * 90.0f;  // a difference of this many shares counts half
        // Every place c + u lies the same fraction of a pixel past a pixel centre, and so does
        // every c - u: one set of weights for each side.
        const double ax = c.x - 0.5 - left_, ay = c.y - 0.5 - top_;
        const int bx = int(std::floor(ax)), by = int(std::floor(ay));
        const float fx = float(ax - bx), fy = float(ay - by);
        const Side plus = side_of(bx, by, fx + 0.5f, fy + 0.5f);
        const Side minus = side_of(bx, by, fx - 0.5f, fy - 0.5f);
        float cost = 0;
        for (const Place& p : places_) {
            if (!others_.empty() && (theirs(c.x + p.i + 0.5, c.y + p.j + 0.5) || theirs(c.x - p.i - 0.5, c.y - p.j - 0.5)))
                continue;
            const float d = sample(plus, p.i, p.j) - sample(minus, -p.i, -p.j);
            cost += p.fade * (d * d) / (d * d + kSpread);
        }
        return cost;
    }
    // Markers touching this one, each a disc of the radius given around its centre: a place
    // where one lies, or whose mirror image does, counts for nothing, so that what is seen of
    // this marker alone places it.
    void leave_out(const std::vector<PixelPoint>& centres, double radius) {
        for (const PixelPoint& o : centres) others_.push_back(o);
        radius2_ = radius * radius;
    }

private:
    struct Place {
        int i, j;
        float fade;
    };
    struct Side {
        int x, y;      // the pixel below and left of the place for i = j = 0
        float fx, fy;  // how far past it
    };
    Side side_of(int bx, int by, float ox, float oy) const {
        const int kx = int(std::floor(ox)), ky = int(std::floor(oy));
        return {bx + kx, by + ky, ox - float(kx), oy - float(ky)};
    }
    float sample(const Side& s, int i, int j) const {
        const float* p = &share_[std::size_t((s.y + j) * side_ + s.x + i)];
        return (1 - s.fy) * ((1 - s.fx) * p[0] + s.fx * p[1]) + s.fy * ((1 - s.fx) * p[side_] + s.fx * p[side_ + 1]);
    }
    bool theirs(double x, double y) const {
        for (const PixelPoint& o : others_)
            if ((x - o.x) * (x - o.x) + (y - o.y) * (y - o.y) < radius2_) return true;
        return false;
    }
    int r_ = 0, margin_ = 0, left_ = 0, top_ = 0, side_ = 0;
    std::vector<float> share_;
    std::vector<Place> places_;
    std::vector<PixelPoint> others_;
    double radius2_ = 0;
};

// The centre of a marker found near (cx, cy): the place within `bound` of it that the colour
// within `reach` of it (the marker and a pixel round it) is most nearly its own mirror image
// through, sought on ever finer steps down to an eighth of a pixel, then between them.
PixelPoint refine(const ShareMap& m, double reach, int cx, int cy, double bound,
                  const std::vector<PixelPoint>& touching = {}) {
    Asymmetry asymmetry(m, reach, cx, cy, bound);
    if (!touching.empty()) asymmetry.leave_out(touching, reach - 1.0);
    constexpr double kLast = 0.125;
    // Every place looked at lies on a grid of kLast steps from the pixel's centre, and the
    // search comes back to many of them: each is measured once.
    constexpr int kGrid = 24, kGridSide = 2 * kGrid + 1;
    std::vector<double> measured(std::size_t(kGridSide) * std::size_t(kGridSide), -1);
    const auto cost = [&](PixelPoint p) {
        const double gx = (p.x - cx - 0.5) / kLast, gy = (p.y - cy - 0.5) / kLast;
        const int ix = int(std::lround(gx)), iy = int(std::lround(gy));
        if (ix != gx || iy != gy || std::abs(ix) > kGrid || std::abs(iy) > kGrid) return asymmetry.at(p);
        double& v = measured[std::size_t(iy + kGrid) * std::size_t(kGridSide) + std::size_t(ix + kGrid)];
        if (v < 0) v = asymmetry.at(p);
        return v;
    };
    PixelPoint c{cx + 0.5, cy + 0.5};
    double best = cost(c);
    for (double step = bound > 2 ? 1.0 : 0.5; step >= kLast; step /= 2) {
        for (bool moved = true; moved;) {
            moved = false;
            const PixelPoint from = c;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    if (dx == 0 && dy == 0) continue;
                    const PixelPoint p{from.x + dx * step, from.y + dy * step};
                    if (std::abs(p.x - cx - 0.5) > bound || std::abs(p.y - cy - 0.5) > bound) continue;
                    const double e = cost(p);
                    if (e < best) best = e, c = p, moved = true;
                }
        }
    }
    // The last fraction of a step from the parabola through the best place and its neighbours
    // on either side, across and down.
    const auto vertex = [&](double minus, double plus) {
        const double curve = minus - 2 * best + plus;
        return curve > 0 ? std::clamp(0.5 * kLast * (minus - plus) / curve, -kLast, kLast) : 0.0;
    };
    const double ox = vertex(cost({c.x - kLast, c.y}), cost({c.x + kLast, c.y}));
    const double oy = vertex(cost({c.x, c.y - kLast}), cost({c.x, c.y + kLast}));
    return {c.x + ox, c.y + oy};
}

// What a press took as the marker to look for.
struct Marker {
    std::shared_ptr<ColourMatch> match;
    Template t;
    std::vector<std::uint8_t> soft;  // the template seen through a 3 x 3 box
    double ink_reach = 0;             // how far the marker reaches from its centre, and a pixel more
};

// The pressed marker's colour and shape, from the picture around the press (within kMarkerReach
// of it); false, and why in `out`, when there is none.
bool take_marker(const PixelSource& picture, const MarkerRequest& request, MarkerResult& out, Marker& marker) {
    const PickedColour picked = pick_colour(picture, request.start, request.pick_radius, request.tolerance, request.area);
    if (!picked.found) {
        out.why = "no marker of a colour of its own here";
        return false;
    }
    out.color = picked.color;
    marker.match = std::make_shared<ColourMatch>(picked.color, picked.background, request.tolerance);
    const ColourMatch& match = *marker.match;
    constexpr int kLargest = (kMarkerReach - 1) / 3;  // the largest marker's half side
    const int px = int(std::floor(request.start.x)), py = int(std::floor(request.start.y));
    const ShareMap near = share_map(picture, match, px - 3 * kLargest, py - 3 * kLargest, px + 3 * kLargest + 1,
                                    py + 3 * kLargest + 1);
    const auto core = [&](int x, int y) { return near.at(x, y) >= 128; };

    // The pressed marker: the smallest square around it whose edge holds little of the colour
    // (only a line through it crosses there), centred again on what it holds until it settles.
    int cx = px, cy = py;
    {
        const int r = std::max(1, int(std::lround(request.pick_radius)));
        double best = 1e300;
        for (int y = py - r; y <= py + r; ++y)
            for (int x = px - r; x <= px + r; ++x)
                if (core(x, y)) {
                    const double d = std::hypot(x - px, y - py);
                    if (d < best) best = d, cx = x, cy = y;
                }
        if (best == 1e300) {
            out.why = "no marker of a colour of its own here";
            return false;
        }
    }
    int s = 0;
    // A marker standing alone (no line of its colour through it) is its connected pixels of the
    // colour: a ring pressed on its rim is found whole.
    {
        std::vector<std::uint8_t> seen(std::size_t(4 * kLargest + 1) * std::size_t(4 * kLargest + 1), 0);
        const auto idx = [&](int x, int y) {
            return std::size_t(y - cy + 2 * kLargest) * std::size_t(4 * kLargest + 1) + std::size_t(x - cx + 2 * kLargest);
        };
        std::vector<std::pair<int, int>> todo{{cx, cy}};
        seen[idx(cx, cy)] = 1;
        bool bounded = true;
        double sum = 0, sx = 0, sy = 0;
        int l = cx, r = cx, tp = cy, b = cy;
        while (!todo.empty() && bounded) {
            const auto [x, y] = todo.back();
            todo.pop_back();
            const double v = near.at(x, y);
            sum += v, sx += v * (x + 0.5), sy += v * (y + 0.5);
            l = std::min(l, x), r = std::max(r, x), tp = std::min(tp, y), b = std::max(b, y);
            if (r - l > 2 * kLargest || b - tp > 2 * kLargest) bounded = false;
            for (int ny = y - 1; ny <= y + 1; ++ny)
                for (int nx = x - 1; nx <= x + 1; ++nx) {
                    if (std::abs(nx - cx) > 2 * kLargest || std::abs(ny - cy) > 2 * kLargest) {
                        bounded = false;
                        continue;
                    }
                    if (!seen[idx(nx, ny)] && core(nx, ny)) seen[idx(nx, ny)] = 1, todo.push_back({nx, ny});
                }
        }
        // Thin (a ring, a cross): its own pixels; a solid blob may be two markers touching,
        // which the squares below tell apart.
        if (bounded && sum > 0) {
            int count = 0;
            for (auto v : seen) count += v;
            const double box = double(r - l + 1) * double(b - tp + 1);
            if (count < 0.5 * box) {
                cx = int(std::floor(sx / sum)), cy = int(std::floor(sy / sum));
                s = std::max({cx - l, r - cx, cy - tp, b - cy}) + 2;
            }
        }
    }
    for (int round = 0; round < 6 && s == 0; ++round) {
        int inside_count = 0;
        s = 0;
        for (int k = 1; k <= kLargest; ++k) {
            int edge = 0;
            for (int d = -k; d <= k; ++d) {
                edge += core(cx + d, cy - k) + core(cx + d, cy + k);
                if (d > -k && d < k) edge += core(cx - k, cy + d) + core(cx + k, cy + d);
            }
            if (inside_count >= 4 && edge <= std::max(4, 8 * k / 5)) {
                s = k;
                break;
            }
            inside_count += edge;
        }
        if (s == 0) {
            out.why = "the colour pressed runs on too far to be a marker";
            return false;
        }
        const PixelPoint c = centroid(near, cx, cy, s - 1);
        const int nx = int(std::floor(c.x)), ny = int(std::floor(c.y));
        if (nx == cx && ny == cy) break;
        cx = nx, cy = ny;
        if (round < 5) s = 0;
    }
    // A line of the colour alone has no marker on it: its square holds no more than the line.
    // A line runs on through the square, crossing its edge twice; a marker touching the pressed
    // one crosses it once.
    {
        int edge = 0, within = 0, crossings = 0;
        // The edge once round, corner to corner.
        std::vector<int> round;
        for (int d = -s; d < s; ++d) round.push_back(core(cx + d, cy - s));
        for (int d = -s; d < s; ++d) round.push_back(core(cx + s, cy + d));
        for (int d = s; d > -s; --d) round.push_back(core(cx + d, cy + s));
        for (int d = s; d > -s; --d) round.push_back(core(cx - s, cy + d));
        for (std::size_t i = 0; i < round.size(); ++i) {
            edge += round[i];
            crossings += round[i] && !round[(i + round.size() - 1) % round.size()];
        }
        for (int dy = 1 - s; dy < s; ++dy)
            for (int dx = 1 - s; dx < s; ++dx) within += core(cx + dx, cy + dy);
        if (crossings != 1 && within < 1.5 * (edge / 2.0) * (2 * s - 1) + 4) {
            out.why = "the colour pressed is a line, not a marker";
            return false;
        }
    }
    // The marker is what is its own mirror image through its centre: a neighbour touching it, or
    // a line leaving it, is not, and is left out of the template.
    const PixelPoint pressed = refine(near, s + 1.0, cx, cy, 2.5);
    cx = int(std::floor(pressed.x)), cy = int(std::floor(pressed.y));
    const auto own = [&](int dx, int dy) {
        const double x = cx + dx + 0.5, y = cy + dy + 0.5;
        const int v = near.at(cx + dx, cy + dy);
        return share_between(near, 2 * pressed.x - x, 2 * pressed.y - y) < v / 4 ? 0 : v;
    };
    {
        int reach = 0;
        for (int dy = 1 - s; dy < s; ++dy)
            for (int dx = 1 - s; dx < s; ++dx)
                if (own(dx, dy) >= 32) reach = std::max({reach, std::abs(dx), std::abs(dy)});
        s = std::min(s, reach + 2);
    }
    Template t;
    t.s = s;
    const int side = 2 * s + 1;
    t.share.resize(std::size_t(side) * std::size_t(side));
    for (int dy = -s; dy <= s; ++dy)
        for (int dx = -s; dx <= s; ++dx) {
            // The square's edge holds only what crosses it: no part of the marker.
            const bool edge = std::abs(dx) == s || std::abs(dy) == s;
            const int v = edge ? 0 : own(dx, dy);
            t.share[std::size_t((dy + s) * side + dx + s)] = std::uint8_t(v);
            t.total += v;
            if (v >= 128) t.on.push_back({dx, dy});
        }
    // Two markers of one size overlapping are their own mirror image through the middle between
    // them, and would be taken for one: every pair on the chart would then give that middle, a
    // place where no marker is. Such a template is long, and narrower at its middle than across
    // either half (a long diamond or an ellipse is widest at its middle).
    if (t.on.size() >= 12) {
        double mx = 0, my = 0;
        for (const auto& [dx, dy] : t.on) mx += dx, my += dy;
        mx /= double(t.on.size()), my /= double(t.on.size());
        double sxx = 0, syy = 0, sxy = 0;
        for (const auto& [dx, dy] : t.on) {
            const double ex = dx - mx, ey = dy - my;
            sxx += ex * ex, syy += ey * ey, sxy += ex * ey;
        }
        const double mean = (sxx + syy) / 2, half = std::sqrt((sxx - syy) * (sxx - syy) / 4 + sxy * sxy);
        const double major = mean + half, minor = mean - half;
        if (minor > 0 && major > 1.3 * minor) {
            const double angle = 0.5 * std::atan2(2 * sxy, sxx - syy);
            const double ux = std::cos(angle), uy = std::sin(angle);
            std::map<int, int> across;  // pixels of the template in each unit step along its length
            for (const auto& [dx, dy] : t.on) ++across[int(std::lround((dx - mx) * ux + (dy - my) * uy))];
            int middle = 0, widest = 0, widest_at = 0;
            for (const auto& [u, n] : across) {
                if (std::abs(u) <= 1) middle = std::max(middle, n);
                if (n > widest) widest = n, widest_at = u;
            }
            if (std::abs(widest_at) >= 2 && middle < 0.95 * widest) {
                out.why = "the marker pressed touches another of its colour: press on a marker that stands alone";
                return false;
            }
        }
    }
    // The template seen through the same 3 x 3 box as the picture.
    std::vector<std::uint8_t> soft(t.share.size());
    for (int dy = -s; dy <= s; ++dy)
        for (int dx = -s; dx <= s; ++dx) {
            int v = 0;
            for (int ny = dy - 1; ny <= dy + 1; ++ny)
                for (int nx = dx - 1; nx <= dx + 1; ++nx)
                    if (std::abs(nx) <= s && std::abs(ny) <= s) v += t.share[std::size_t((ny + s) * side + nx + s)];
            soft[std::size_t((dy + s) * side + dx + s)] = std::uint8_t(v / 9);
        }
    out.size = side;
    // How far the marker reaches from its centre, and a pixel more: the neighbour touching it lies
    // mostly beyond.
    double ink_reach = 0;
    for (int dy = -s; dy <= s; ++dy)
        for (int dx = -s; dx <= s; ++dx)
            if (t.share[std::size_t((dy + s) * side + dx + s)] >= 32)
                ink_reach = std::max(ink_reach, std::hypot(cx + dx + 0.5 - pressed.x, cy + dy + 0.5 - pressed.y));
    ink_reach = std::min(ink_reach + 1.5, s + 1.0);
    marker.t = std::move(t);
    marker.soft = std::move(soft);
    marker.ink_reach = ink_reach;
    return true;
}

// Every marker like the template in a map of the shares whose centre lies inside the area, from
// keep_from down to (not including) keep_to, into found.
// With `tiles`, the map holds shares only in the tiles marked (row y of the map is row
// y + tile_row_offset of the tiles), and only those are read.
void search(const ShareMap& m, const Marker& marker, const MarkerRequest& request, double keep_from, double keep_to,
            std::vector<PixelPoint>& found, const MarkerTiles* tiles = nullptr, int tile_row_offset = 0) {
    const Template& t = marker.t;
    const int s = t.s;
    const std::vector<std::uint8_t>& soft = marker.soft;
    int soft_total = 0;
    for (const std::uint8_t v : soft) soft_total += v;
    const double ink_reach = marker.ink_reach;
    const int on_count = int(t.on.size());
    struct Candidate {
        int x, y, count;
    };
    std::vector<Candidate> candidates;
    const int need = std::max(3, int(0.7 * on_count));
    // The pieces of the colour: runs of its pixels in each row, joined to the runs they touch in
    // the row above. Only pieces holding as much as a marker are looked at further, so a picture
    // costs little more than reading it.
    struct Piece {
        int l, t, r, b, count;
    };
    std::vector<int> parent;
    std::vector<Piece> pieces;
    const auto find = [&](int i) {
        while (parent[std::size_t(i)] != i) i = parent[std::size_t(i)] = parent[std::size_t(parent[std::size_t(i)])];
        return i;
    };
    {
        struct RowRun {
            int lo, hi, piece;
        };
        std::vector<RowRun> above, here;
        // The stretches of each row to read: the whole row, or the marked tiles across it.
        const std::vector<std::pair<int, int>> whole{{0, m.width}};
        std::vector<std::pair<int, int>> marked;
        int marked_row = -1;
        for (int y = 0; y < m.height; ++y) {
            here.clear();
            const std::uint8_t* row = &m.share[std::size_t(y) * std::size_t(m.width)];
            std::size_t k = 0;
            if (tiles) {
                const int ty = (y + tile_row_offset) / MarkerTiles::kSide;
                if (ty != marked_row) marked = tiles->stretches(ty), marked_row = ty;
            }
            for (const auto& [from, to] : tiles ? marked : whole) {
                for (int x = from; x < to;) {
                    // Eight pixels at a time over what holds little of the colour, as most does.
                    if ((x & 7) == 0 && x + 8 <= to) {
                        std::uint64_t eight;
                        std::memcpy(&eight, row + x, 8);
                        if ((eight & 0x8080808080808080ull) == 0) {
                            x += 8;
                            continue;
                        }
                    }
                    if (row[x] < 128) {
                        ++x;
                        continue;
                    }
                    int e = x;
                    while (e + 1 < m.width && row[e + 1] >= 128) ++e;
                    int id = int(pieces.size());
                    pieces.push_back({x, y, e, y, e - x + 1});
                    parent.push_back(id);
                    // Runs above that touch this one, corners included.
                    while (k < above.size() && above[k].hi < x - 1) ++k;
                    for (std::size_t j = k; j < above.size() && above[j].lo <= e + 1; ++j) {
                        const int a = find(above[j].piece), c = find(id);
                        if (a != c) parent[std::size_t(c)] = a;
                    }
                    here.push_back({x, e, id});
                    x = e + 1;
                }
            }
            std::swap(above, here);
        }
        // Each piece's extent and size, gathered at its root.
        for (int i = 0; i < int(pieces.size()); ++i) {
            const int root = find(i);
            if (root == i) continue;
            Piece& p = pieces[std::size_t(root)];
            const Piece& q = pieces[std::size_t(i)];
            p.l = std::min(p.l, q.l), p.t = std::min(p.t, q.t), p.r = std::max(p.r, q.r), p.b = std::max(p.b, q.b);
            p.count += q.count;
        }
    }
    const int box = 2 * s - 1;  // the template's inside
    // The template's own extent.
    int tw = 0, th = 0;
    for (const auto& [dx, dy] : t.on) tw = std::max(tw, 2 * std::abs(dx) + 1), th = std::max(th, 2 * std::abs(dy) + 1);
    for (int i = 0; i < int(pieces.size()); ++i) {
        if (parent[std::size_t(i)] != i || pieces[std::size_t(i)].count < need) continue;
        const Piece& p = pieces[std::size_t(i)];
        if (p.r - p.l < tw + 2 && p.b - p.t < th + 2) {
            // A piece no larger than a marker: one candidate, at its middle.
            candidates.push_back({m.left + (p.l + p.r) / 2, m.top + (p.t + p.b) / 2, p.count});
            continue;
        }
        // Larger (markers touching, or on a line of their colour): every place inside it whose
        // square holds about as much of the colour as the template's.
        const int l = std::max(0, p.l - s), r = std::min(m.width - 1, p.r + s);
        const int t0 = std::max(0, p.t - s), b0 = std::min(m.height - 1, p.b + s);
        const int cols = r - l + 1;
        // Each column's count over the last `box` rows; looked at every `step` rows (the best
        // match is sought within two pixels of each candidate).
        std::vector<std::uint16_t> column(std::size_t(cols), 0);
        const int step = std::clamp(s / 4, 1, 4);
        // A square about full of the colour is inside a patch of it (a bar, a filled area), where
        // no marker stands apart: a marker leaves most of the square round it clear, but for the
        // line or the neighbour it touches.
        const int solid = on_count + (box * box - on_count) * 3 / 5;
        for (int y = t0; y <= b0; ++y) {
            const std::uint8_t* in = &m.share[std::size_t(y) * std::size_t(m.width) + std::size_t(l)];
            std::uint16_t* c = column.data();
            for (int x = 0; x < cols; ++x) c[x] = std::uint16_t(c[x] + (in[x] >> 7));
            if (y - box >= t0) {
                const std::uint8_t* out_row = &m.share[std::size_t(y - box) * std::size_t(m.width) + std::size_t(l)];
                for (int x = 0; x < cols; ++x) c[x] = std::uint16_t(c[x] - (out_row[x] >> 7));
            }
            if (y - t0 < box - 1 || (y - t0) % step != 0) continue;
            const int cyy = y - (box - 1) / 2;
            int run = 0;
            for (int x = l; x <= r; ++x) {
                run += column[std::size_t(x - l)];
                if (x - l >= box) run -= column[std::size_t(x - l - box)];
                if (x - l < box - 1 || run < need || run > solid) continue;
                candidates.push_back({m.left + x - (box - 1) / 2, m.top + cyy, run});
            }
        }
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.count > b.count; });
    const double apart = std::max(2.0, 0.3 * std::min(tw, th));
    const double passed = std::max(1.5, std::min(0.5 * std::min(tw, th), 0.85 * std::min(tw, th) - 3.5));
    const int cell = std::max(1, int(std::ceil(apart)));
    std::unordered_map<std::uint64_t, std::vector<PixelPoint>> taken;
    const auto key = [](int gx, int gy) { return (std::uint64_t(std::uint32_t(gx)) << 32) | std::uint32_t(gy); };
    const auto near_taken = [&](double x, double y, double r) {
        const int gx = int(std::floor(x / cell)), gy = int(std::floor(y / cell));
        const int reach = int(std::ceil(r / cell));
        for (int i = gx - reach; i <= gx + reach; ++i)
            for (int j = gy - reach; j <= gy + reach; ++j) {
                const auto it = taken.find(key(i, j));
                if (it == taken.end()) continue;
                for (const PixelPoint& p : it->second)
                    if ((p.x - x) * (p.x - x) + (p.y - y) * (p.y - y) < r * r) return true;
            }
        return false;
    };
    const auto take = [&](double x, double y, std::unordered_map<std::uint64_t, std::vector<PixelPoint>>& into) {
        into[key(int(std::floor(x / cell)), int(std::floor(y / cell)))].push_back({x, y});
    };
    std::vector<Candidate> seeds;
    for (const Candidate& c : candidates) {
        if (near_taken(c.x, c.y, apart)) continue;
        take(c.x, c.y, taken);
        seeds.push_back(c);
    }
    // Each seed: the best match within two pixels of it, kept when alike enough and not one
    // already found.
    constexpr double kAlike = 0.7;
    taken.clear();
    std::vector<PixelPoint> here;     // every marker found, kept or not
    std::vector<PixelPoint> matched;  // where each matched the template best, to a pixel
    for (const Candidate& c : seeds) {
        // Well inside a marker already found: that marker's. (A neighbour overlapping it has its
        // centre farther off than the search from a seed reaches.)
        if (near_taken(c.x + 0.5, c.y + 0.5, passed)) continue;
        double best = -1;
        int bx = c.x, by = c.y;
        // The picture around the seed, seen through the 3 x 3 box.
        const int reach = s + 4;
        ShareMap patch;
        patch.left = c.x - reach - 1, patch.top = c.y - reach - 1;
        patch.width = patch.height = 2 * reach + 3;
        patch.share.resize(std::size_t(patch.width) * std::size_t(patch.height));
        {
            // Sums over three columns, then over three rows of those.
            const int pw = patch.width, ph = patch.height;
            std::vector<int> across(std::size_t(pw) * std::size_t(ph + 2));
            const int x0 = patch.left - 1 - m.left, y0 = patch.top - 1 - m.top;
            if (x0 >= 0 && y0 >= 0 && x0 + pw + 2 <= m.width && y0 + ph + 2 <= m.height) {
                // Wholly inside the map, as nearly always: straight from its rows.
                for (int y = 0; y < ph + 2; ++y) {
                    const std::uint8_t* in = &m.share[std::size_t(y0 + y) * std::size_t(m.width) + std::size_t(x0)];
                    int* out = &across[std::size_t(y) * std::size_t(pw)];
                    for (int x = 0; x < pw; ++x) out[x] = in[x] + in[x + 1] + in[x + 2];
                }
            } else {
                for (int y = 0; y < ph + 2; ++y)
                    for (int x = 0; x < pw; ++x) {
                        const int mx = patch.left + x, my = patch.top + y - 1;
                        across[std::size_t(y) * std::size_t(pw) + std::size_t(x)] =
                            m.at(mx - 1, my) + m.at(mx, my) + m.at(mx + 1, my);
                    }
            }
            for (int y = 0; y < ph; ++y)
                for (int x = 0; x < pw; ++x) {
                    const std::size_t i = std::size_t(y) * std::size_t(pw) + std::size_t(x);
                    const int v = across[i] + across[i + std::size_t(pw)] + across[i + 2 * std::size_t(pw)];
                    patch.share[i] = std::uint8_t(v / 9);
                }
        }
        // The likeness at each place near the seed, worked out once: the climb and the check
        // after it come back to the same places.
        constexpr int kNear = 4, kNearSide = 2 * kNear + 1;
        std::array<double, kNearSide * kNearSide> known;
        known.fill(-1);
        const auto like = [&](int x, int y) {
            const int i = x - c.x + kNear, j = y - c.y + kNear;
            if (i < 0 || j < 0 || i >= kNearSide || j >= kNearSide) return likeness(patch, soft, soft_total, s, x, y);
            double& v = known[std::size_t(j * kNearSide + i)];
            if (v < 0) v = likeness(patch, soft, soft_total, s, x, y);
            return v;
        };
        // Up the likeness from the seed, a pixel at a time, at most two pixels off it.
        best = like(bx, by);
        for (bool moved = true; moved;) {
            moved = false;
            const int fx = bx, fy = by;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int x = fx + dx, y = fy + dy;
                    if ((dx == 0 && dy == 0) || std::abs(x - c.x) > 2 || std::abs(y - c.y) > 2) continue;
                    const double l = like(x, y);
                    if (l > best) best = l, bx = x, by = y, moved = true;
                }
        }
        if (best < kAlike) continue;
        const PixelPoint centre = refine(m, ink_reach, bx, by, 1.2);
        // Two markers touching mirror each other through the middle between them, which is no
        // marker: the centre must still look like one.
        double there = 0;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                there = std::max(there, like(int(std::floor(centre.x)) + dx, int(std::floor(centre.y)) + dy));
        if (there < kAlike) continue;
        if (!inside(request.area, centre.x, centre.y)) continue;
        if (near_taken(centre.x, centre.y, std::max(1.5, s / 2.0))) continue;
        take(centre.x, centre.y, taken);
        here.push_back(centre);
        matched.push_back({bx + 0.5, by + 0.5});
    }
    // Markers that touch or overlap pull each other's centre towards the middle between them (the
    // two together are their own mirror image through it): each is measured again leaving out
    // where its neighbours lie, twice, as their centres settle too.
    // Both rounds start from the best match, which the neighbour pulls on less; the first leaves
    // out the neighbours where they best match too.
    std::vector<PixelPoint> settled = matched;
    for (int round = 0; round < 2; ++round) {
        std::vector<PixelPoint> again = here;
        for (std::size_t i = 0; i < here.size(); ++i) {
            std::vector<PixelPoint> touching;
            for (std::size_t j = 0; j < here.size(); ++j)
                if (j != i && std::hypot(here[j].x - here[i].x, here[j].y - here[i].y) < 2 * ink_reach)
                    touching.push_back(settled[j]);
            if (!touching.empty())
                again[i] = refine(m, ink_reach, int(std::floor(matched[i].x)), int(std::floor(matched[i].y)), 1.5, touching);
        }
        settled = again;
        if (round == 1) here = std::move(again);
    }
    for (const PixelPoint& c : here)
        if (c.y >= keep_from && c.y < keep_to) found.push_back(c);
}

// The area's bounding box, within the picture.
void area_box(const MarkerRequest& request, int w, int h, int& left, int& top, int& right, int& bottom) {
    left = 0, top = 0, right = w, bottom = h;
    if (request.area.size() >= 3) {
        double l = 1e300, tp = 1e300, rt = -1e300, bt = -1e300;
        for (const PixelPoint& p : request.area)
            l = std::min(l, p.x), tp = std::min(tp, p.y), rt = std::max(rt, p.x), bt = std::max(bt, p.y);
        left = std::max(0, int(std::floor(l))), top = std::max(0, int(std::floor(tp)));
        right = std::min(w, int(std::ceil(rt))), bottom = std::min(h, int(std::ceil(bt)));
    }
}

// What the first look for markers needs of the template.
MarkerRows marker_rows(const Template& t) {
    const int s = t.s;
    MarkerRows rows;
    int l = s, r = -s, tp = s, b = -s;
    for (const auto& [dx, dy] : t.on) l = std::min(l, dx), r = std::max(r, dx), tp = std::min(tp, dy), b = std::max(b, dy);
    rows.width = std::max(1, r - l + 1), rows.height = std::max(1, b - tp + 1);
    rows.reach = s + 6;
    // The fewest pixels of the colour a row through the middle half of the marker holds.
    int fewest = 2 * s + 1;
    for (int dy = tp + rows.height / 4; dy <= b - rows.height / 4; ++dy) {
        int n = 0;
        for (const auto& on : t.on) n += on.second == dy;
        fewest = std::min(fewest, n);
    }
    rows.row_need = std::max(1, int(0.6 * fewest));
    return rows;
}

// The centres found, in reading order, as the result.
void finish(MarkerResult& out, std::vector<PixelPoint> found) {
    std::sort(found.begin(), found.end(), [](const PixelPoint& a, const PixelPoint& b) {
        return std::lround(a.y) != std::lround(b.y) ? a.y < b.y : a.x < b.x;
    });
    out.centres = std::move(found);
    out.found = !out.centres.empty();
    if (!out.found) out.why = "no marker like this one in the plot";
}

}  // namespace

MarkerResult find_markers(const PixelSource& picture, const MarkerRequest& request) {
    MarkerResult out;
    Marker marker;
    if (!take_marker(picture, request, out, marker)) return out;
    int left, top, right, bottom;
    area_box(request, picture.width(), picture.height(), left, top, right, bottom);
    const int s = marker.t.s;
    std::optional<MarkerTiles> tiles;
    const ShareMap m = share_map_near_markers(picture, *marker.match, left - s, top - s, right + s, bottom + s,
                                              marker_rows(marker.t), tiles);
    std::vector<PixelPoint> found;
    search(m, marker, request, -1e300, 1e300, found, tiles ? &*tiles : nullptr);
    finish(out, std::move(found));
    return out;
}

MarkerResult find_markers_in_rows(const PixelSource& around_press, const MarkerRequest& request,
                                  const RowReader& read_rows, std::size_t max_bytes, std::string& error) {
    MarkerResult out;
    error.clear();
    Marker marker;
    if (!take_marker(around_press, request, out, marker)) return out;
    int left, top, right, bottom;
    area_box(request, around_press.width(), around_press.height(), left, top, right, bottom);
    const int s = marker.t.s;
    const int x0 = std::max(0, left - s), x1 = std::min(around_press.width(), right + s);
    const int y0 = std::max(0, top - s), y1 = std::min(around_press.height(), bottom + s);
    std::vector<PixelPoint> found;
    if (x1 <= x0 || y1 <= y0) {
        finish(out, std::move(found));
        return out;
    }
    // Each band is searched for the markers whose centres lie in it, less `overlap` rows at its
    // foot: the next band begins twice that much higher, so every marker, and every place its
    // centre is sought from, is seen whole in the band that keeps it.
    const int width = x1 - x0, overlap = 3 * s + 8;
    const std::size_t fit = max_bytes / 2 / std::size_t(width);
    if (fit < std::size_t(4 * overlap)) {
        error = "the picture is too wide to be searched in bands";
        return out;
    }
    const int band_rows = int(std::min<std::size_t>(fit, std::max(4 * overlap, 1024)));
    // The rows held, and what of them is searched: only the tiles where a marker may be, as when
    // the picture is held whole.
    MarkerTiles tiles(width, y1 - y0, marker_rows(marker.t));
    ShareMap band, seen;
    seen.left = x0, seen.width = width;
    band.left = x0, band.top = y0, band.width = width, band.height = 0;
    band.share.reserve(std::size_t(band_rows) * std::size_t(width));
    ShareCache cache(*marker.match);
    double keep_from = -1e300;
    const auto search_band = [&](bool last) {
        const double keep_to = last ? 1e300 : double(band.top + band.height - overlap);
        constexpr int kTile = MarkerTiles::kSide;
        seen.top = band.top, seen.height = band.height;
        seen.share.assign(band.share.size(), 0);
        for (int y = 0; y < band.height; ++y) {
            const int ty = (band.top + y - y0) / kTile;
            const std::size_t at = std::size_t(y) * std::size_t(width);
            for (int tx = 0; tx < tiles.tiles_x(); ++tx) {
                if (!tiles.marked(tx, ty)) continue;
                const int from = tx * kTile, n = std::min(width, from + kTile) - from;
                std::memcpy(&seen.share[at + std::size_t(from)], &band.share[at + std::size_t(from)], std::size_t(n));
            }
        }
        search(seen, marker, request, keep_from, keep_to, found, &tiles, band.top - y0);
        keep_from = keep_to;
        if (last) return;
        const int kept = 2 * overlap;
        std::memmove(band.share.data(), &band.share[std::size_t(band.height - kept) * std::size_t(width)],
                     std::size_t(kept) * std::size_t(width));
        band.top += band.height - kept;
        band.height = kept;
        band.share.resize(std::size_t(kept) * std::size_t(width));
    };
    error = read_rows([&](int y, const std::uint32_t* rgb) {
        if (y < y0 || y >= y1) return;
        band.share.resize(std::size_t(band.height + 1) * std::size_t(width));
        std::uint8_t* shares = &band.share[std::size_t(band.height) * std::size_t(width)];
        cache.row(rgb + x0, width, shares);
        if (tiles.looks_at(y - y0)) tiles.look(y - y0, shares);
        ++band.height;
        if (band.height >= band_rows) search_band(false);
    });
    if (!error.empty()) return out;
    search_band(true);
    finish(out, std::move(found));
    return out;
}

}  // namespace kurvex
