#include "state/raster_axes.h"

#include <algorithm>
#include <cmath>
#include <regex>

#include "state/tick_labels.h"

namespace kurvex {

namespace {

constexpr int kDark = 128;

bool dark(const GreyPicture& p, int x, int y) {
    return x >= 0 && y >= 0 && x < p.width && y < p.height && p.at(x, y) < kDark;
}

// The longest run of dark pixels along a row (or a column), gaps of up to two pixels bridged.
struct Run {
    int start = 0, length = 0;
};
template <class Dark>
Run longest_run(int n, Dark is_dark) {
    Run best, now;
    int gap = 0;
    bool in = false;
    for (int i = 0; i < n; ++i) {
        if (is_dark(i)) {
            if (!in) now = {i, 0}, in = true;
            now.length = i - now.start + 1;
            gap = 0;
        } else if (in && ++gap > 2) {
            in = false;
        }
        if (in && now.length > best.length) best = now;
    }
    return best;
}

// Groups of neighbouring places (marks a few pixels wide) as their centres: the middle of the
// darkness across the mark and the places either side, which an antialiased mark shades.
template <class Weight>
std::vector<double> centres(const std::vector<int>& places, Weight weight) {
    std::vector<double> out;
    for (std::size_t i = 0; i < places.size();) {
        std::size_t j = i;
        while (j + 1 < places.size() && places[j + 1] - places[j] <= 1) ++j;
        if (j - i < 9) {  // wider is a bar, not a tick
            double sum = 0, moment = 0;
            for (int k = places[i] - 1; k <= places[j] + 1; ++k) {
                const double w = weight(k);
                sum += w, moment += w * k;
            }
            out.push_back(sum > 0 ? moment / sum : (places[i] + places[j]) / 2.0);
        }
        i = j + 1;
    }
    return out;
}

GreyPicture part(const GreyPicture& p, int x0, int y0, int x1, int y1) {
    x0 = std::clamp(x0, 0, p.width), x1 = std::clamp(x1, 0, p.width);
    y0 = std::clamp(y0, 0, p.height), y1 = std::clamp(y1, 0, p.height);
    GreyPicture out;
    if (x1 <= x0 || y1 <= y0) return out;
    out.width = x1 - x0;
    out.height = y1 - y0;
    out.pixels.reserve(std::size_t(out.width) * std::size_t(out.height));
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) out.pixels.push_back(p.at(x, y));
    return out;
}

// The words that stand in the labels' line: below the x axis their baselines line up, left of
// the y axis their right ends. Of such lines, the one that holds the most numbers, and of those
// the nearest the axis: a title, a note or stray marks stand apart.
std::vector<ReadWord> in_line(const std::vector<ReadWord>& words, bool along_x) {
    // How far from the axis: below it, the baseline's depth; left of it, the right end's distance.
    const auto off = [&](const ReadWord& w) { return along_x ? double(w.top + w.height) : -double(w.left + w.width); };
    std::vector<double> heights;
    std::vector<const ReadWord*> numbers;
    for (const ReadWord& w : words)
        if (tick_label_value(w.text)) numbers.push_back(&w), heights.push_back(w.height);
    if (numbers.size() < 2) return words;
    std::sort(heights.begin(), heights.end());
    const double reach = std::max(3.0, 0.6 * heights[heights.size() / 2]);
    std::sort(numbers.begin(), numbers.end(), [&](const ReadWord* a, const ReadWord* b) { return off(*a) < off(*b); });
    std::vector<double> best;
    for (const ReadWord* first : numbers) {
        std::vector<double> places;
        for (const ReadWord* w : numbers)
            if (std::fabs(off(*w) - off(*first)) <= reach) places.push_back(off(*w));
        if (places.size() > best.size()) best = places;
    }
    const double line = best[best.size() / 2];
    std::vector<ReadWord> out;
    for (const ReadWord& w : words)
        if (std::fabs(off(w) - line) <= reach) out.push_back(w);
    return out;
}

// Each numeric word to the nearest tick (within a third of the ticks' spacing), else at its own
// centre; words that are not numbers are kept for the fit to leave out. A tick takes one word,
// the nearest.
std::vector<LabelledTick> labelled(const std::vector<ReadWord>& read, const std::vector<double>& ticks, bool along_x,
                                   double offset_along, double line_at) {
    double spacing = 1e9;
    for (std::size_t i = 1; i < ticks.size(); ++i) spacing = std::min(spacing, ticks[i] - ticks[i - 1]);
    const double reach = ticks.size() > 1 ? std::max(4.0, spacing / 3) : 0;
    std::vector<ReadWord> words;
    for (const ReadWord& w : read)
        if (w.text.find_first_of("0123456789") != std::string::npos) words.push_back(w);
    words = in_line(words, along_x);
    struct Placed {
        LabelledTick tick;
        int at_tick = -1;
        double distance = 0;
    };
    std::vector<Placed> placed;
    for (const ReadWord& w : words) {
        const double centre = offset_along + (along_x ? w.left + w.width / 2.0 : w.top + w.height / 2.0);
        Placed p;
        double at = centre;
        for (std::size_t i = 0; i < ticks.size(); ++i) {
            const double d = std::fabs(ticks[i] - centre);
            if (d <= reach && (p.at_tick < 0 || d < p.distance)) at = ticks[i], p.at_tick = int(i), p.distance = d;
        }
        p.tick.at = along_x ? PicturePoint{at, line_at} : PicturePoint{line_at, at};
        p.tick.label = w.text;
        placed.push_back(p);
    }
    // Among powers of ten ("10^3"), a bare "10" is one whose raised exponent went unread.
    int powers = 0;
    for (const Placed& p : placed) powers += p.tick.label.rfind("10^", 0) == 0 ? 1 : 0;
    if (powers >= 2)
        for (Placed& p : placed)
            if (p.tick.label == "10") p.tick.label = "10^?";
    std::vector<LabelledTick> out;
    for (const Placed& p : placed) {
        bool nearest = true;
        for (const Placed& q : placed)
            if (&q != &p && q.at_tick >= 0 && q.at_tick == p.at_tick &&
                (q.distance < p.distance || (q.distance == p.distance && &q < &p)))
                nearest = false;
        if (nearest) out.push_back(p.tick);
    }
    std::sort(out.begin(), out.end(), [&](const LabelledTick& a, const LabelledTick& b) {
        return along_x ? a.at.x < b.at.x : a.at.y < b.at.y;
    });
    return out;
}

// Whatever dark touches one edge of a band (the tick marks and the axis line beside it) is made
// white, so that the reader sees only the labels.
enum class Edge { Top, Right };
void clear_from_edge(GreyPicture& p, Edge edge) {
    std::vector<std::pair<int, int>> stack;
    const auto push = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= p.width || y >= p.height) return;
        std::uint8_t& v = p.pixels[std::size_t(y) * std::size_t(p.width) + std::size_t(x)];
        if (v >= kDark) return;
        v = 255;
        stack.emplace_back(x, y);
    };
    if (edge == Edge::Top)
        for (int x = 0; x < p.width; ++x) push(x, 0);
    else
        for (int y = 0; y < p.height; ++y) push(p.width - 1, y);
    while (!stack.empty()) {
        const auto [x, y] = stack.back();
        stack.pop_back();
        push(x + 1, y), push(x - 1, y), push(x, y + 1), push(x, y - 1);
    }
}

bool raised_exponents_read_flat(const std::vector<LabelledTick>& ticks) {
    static const std::regex flat("^10[0-9]{1,2}$");
    int n = 0;
    for (const LabelledTick& t : ticks) n += std::regex_match(t.label, flat) ? 1 : 0;
    return n >= 3;
}

void doubt(AxisProposal& a, const std::string& why) {
    if (!a.fit.doubtful) a.fit.note.clear();
    a.fit.doubtful = true;
    a.fit.note += (a.fit.note.empty() ? "" : "; ") + why;
}

// Where a place of the axis line lies along it, as the fit counts.
double along(const AxisEvidence& e, double at, bool along_x) {
    const double dx = e.to.x - e.from.x, dy = e.to.y - e.from.y, len = std::hypot(dx, dy);
    const PicturePoint q = along_x ? PicturePoint{at, e.from.y} : PicturePoint{e.from.x, at};
    return len > 0 ? ((q.x - e.from.x) * dx + (q.y - e.from.y) * dy) / len : 0;
}

// The tick marks no label was read at should stand where the fit puts whole steps of the labels'
// spacing: a mark that stands by a whole step's place but off it by more than the fit allows a
// labelled tick (see axis_fit.h) says the fit is that far off there too.
void check_unlabelled_marks(AxisProposal& a, const std::vector<double>& marks, bool along_x) {
    const AxisFit& f = a.fit;
    std::vector<std::pair<double, double>> used;  // value (its logarithm), place
    for (std::size_t i = 0; i < f.ticks.size(); ++i)
        if (f.ticks[i].used && f.ticks[i].read)
            used.push_back({f.log ? std::log10(*f.ticks[i].read) : *f.ticks[i].read,
                            along(a.evidence, along_x ? a.evidence.ticks[i].at.x : a.evidence.ticks[i].at.y, along_x)});
    if (used.size() < 2 || f.slope == 0) return;
    std::sort(used.begin(), used.end());
    double step = 0;
    for (std::size_t i = 1; i < used.size(); ++i) {
        const double d = used[i].first - used[i - 1].first;
        if (d > 1e-12 * std::fabs(used[i].first) && (step == 0 || d < step)) step = d;
    }
    if (step == 0) return;
    const double lo = std::min(used.front().second, used.back().second), hi = std::max(used.front().second, used.back().second);
    const double step_px = std::fabs(step / f.slope);
    std::vector<double> places;
    for (double m : marks) places.push_back(along(a.evidence, m, along_x));
    const double first = used.front().first;
    for (int k = -1; first + k * step <= used.back().first + step * 1.0001; ++k) {
        const double place = (first + k * step - f.intercept) / f.slope;
        if (place < lo - step_px * 1.01 || place > hi + step_px * 1.01) continue;
        double nearest = INFINITY;
        for (double m : places)
            if (std::fabs(m - place) < std::fabs(nearest - place)) nearest = m;
        if (std::fabs(nearest - place) > std::max(2.0, 0.15 * step_px)) continue;  // no mark there
        if (std::fabs(nearest - place) > 0.0008 * (hi - lo)) {
            doubt(a, "the tick marks do not lie where the labels' scale puts them");
            return;
        }
    }
}

// The fit of an axis with two labels or more. It is doubtful when its labels may be powers of ten
// whose raised exponents were read as plain digits ("102", "103"), when its values fall along the
// axis (leftward or downward: more often a minus sign missed than an axis drawn so), or when its
// tick marks stand off the scale.
std::optional<AxisProposal> fitted(const AxisEvidence& e, const std::vector<double>& marks, bool along_x) {
    if (e.ticks.size() < 2) return std::nullopt;
    AxisProposal a = propose_axis(e);
    if (raised_exponents_read_flat(e.ticks)) doubt(a, "the labels may be powers of ten whose raised exponents were read as digits");
    if (!a.fit.found) return a;
    if (a.fit.slope < 0) doubt(a, std::string("the values fall ") + (along_x ? "rightward" : "upward") + ": minus signs may have been missed");
    check_unlabelled_marks(a, marks, along_x);
    return a;
}

// The picture's grey levels stretched so that its paper is white and its ink black: a scan's grey
// paper and faded ink then part at the same level as a clean export's.
GreyPicture stretched(const GreyPicture& p) {
    std::size_t histogram[256] = {};
    for (const std::uint8_t v : p.pixels) ++histogram[v];
    const auto level = [&](double share) {
        std::size_t seen = 0;
        for (int v = 0; v < 256; ++v)
            if ((seen += histogram[v]) > share * double(p.pixels.size())) return v;
        return 255;
    };
    // Most of a chart is paper; its darkest few pixels are the ink of lines and labels.
    const int paper = level(0.5), ink = level(0.002);
    GreyPicture out = p;
    if (paper - ink < 40) return out;
    for (std::uint8_t& v : out.pixels) v = std::uint8_t(std::clamp((int(v) - ink) * 255 / (paper - ink), 0, 255));
    return out;
}

// The angle (radians) by which the picture's long lines lean: the one at which its dark pixels,
// counted along rows and along columns leaning so, heap up most in one row and one column.
double skew_angle(const GreyPicture& p) {
    std::vector<std::pair<int, int>> ink;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            if (p.at(x, y) < kDark) ink.emplace_back(x, y);
    if (ink.empty()) return 0;
    const int n = p.width + p.height;
    std::vector<int> rows(std::size_t(3 * n)), columns(std::size_t(3 * n));
    const auto score = [&](double angle) {
        std::fill(rows.begin(), rows.end(), 0);
        std::fill(columns.begin(), columns.end(), 0);
        const double t = std::tan(angle);
        int best_row = 0, best_column = 0;
        for (const auto& [x, y] : ink) {
            const int r = int(std::lround(y - x * t)) + n, c = int(std::lround(x + y * t)) + n;
            best_row = std::max(best_row, ++rows[std::size_t(r)]);
            best_column = std::max(best_column, ++columns[std::size_t(c)]);
        }
        return best_row + best_column;
    };
    constexpr double degree = M_PI / 180;
    double best = 0;
    int best_score = score(0);
    for (double a = -4; a <= 4.001; a += 0.05) {
        const int s = score(a * degree);
        if (s > best_score) best_score = s, best = a * degree;
    }
    const double coarse = best;
    for (double a = -0.05; a <= 0.0501; a += 0.01) {
        const int s = score(coarse + a * degree);
        if (s > best_score) best_score = s, best = coarse + a * degree;
    }
    return best;
}

// Where a place of the picture turned by `angle` about its centre lies in the picture itself.
PicturePoint unturned(const GreyPicture& p, double angle, PicturePoint q) {
    const double cx = (p.width - 1) / 2.0, cy = (p.height - 1) / 2.0, c = std::cos(angle), s = std::sin(angle);
    return {cx + (q.x - cx) * c - (q.y - cy) * s, cy + (q.x - cx) * s + (q.y - cy) * c};
}

// The picture turned by `angle` so that lines leaning by it come out level (bilinear, white beyond
// its edges).
GreyPicture turned(const GreyPicture& p, double angle) {
    GreyPicture out;
    out.width = p.width;
    out.height = p.height;
    out.pixels.assign(p.pixels.size(), 255);
    for (int v = 0; v < p.height; ++v)
        for (int u = 0; u < p.width; ++u) {
            const PicturePoint q = unturned(p, angle, {double(u), double(v)});
            const int x = int(std::floor(q.x)), y = int(std::floor(q.y));
            if (x < 0 || y < 0 || x + 1 >= p.width || y + 1 >= p.height) continue;
            const double fx = q.x - x, fy = q.y - y;
            const double top = p.at(x, y) * (1 - fx) + p.at(x + 1, y) * fx;
            const double bottom = p.at(x, y + 1) * (1 - fx) + p.at(x + 1, y + 1) * fx;
            out.pixels[std::size_t(v) * std::size_t(p.width) + std::size_t(u)] =
                std::uint8_t(std::lround(top * (1 - fy) + bottom * fy));
        }
    return out;
}

Proposal propose_level(const GreyPicture& p, const WordReader& read_words);

}  // namespace

RasterAxes find_raster_axes(const GreyPicture& p) {
    RasterAxes out;
    if (p.width < 20 || p.height < 20) return out;
    // The x axis: among the rows whose dark run reaches within a tenth of the longest, the lowest.
    std::vector<Run> rows(std::size_t(p.height));
    int longest = 0;
    for (int y = p.height / 3; y < p.height; ++y) {
        rows[std::size_t(y)] = longest_run(p.width, [&](int x) { return dark(p, x, y); });
        longest = std::max(longest, rows[std::size_t(y)].length);
    }
    if (longest >= p.width * 2 / 5) {
        for (int y = p.height - 1; y >= p.height / 3; --y) {
            if (rows[std::size_t(y)].length >= longest * 9 / 10) {
                out.x.found = true;
                out.x.from = {double(rows[std::size_t(y)].start), double(y)};
                out.x.to = {double(rows[std::size_t(y)].start + rows[std::size_t(y)].length - 1), double(y)};
                break;
            }
        }
    }
    std::vector<Run> columns(std::size_t(p.width));
    longest = 0;
    for (int x = 0; x < p.width * 2 / 3; ++x) {
        columns[std::size_t(x)] = longest_run(p.height, [&](int y) { return dark(p, x, y); });
        longest = std::max(longest, columns[std::size_t(x)].length);
    }
    if (longest >= p.height * 2 / 5) {
        for (int x = 0; x < p.width * 2 / 3; ++x) {
            if (columns[std::size_t(x)].length >= longest * 9 / 10) {
                out.y.found = true;
                const Run& r = columns[std::size_t(x)];
                out.y.from = {double(x), double(r.start + r.length - 1)};
                out.y.to = {double(x), double(r.start)};
                break;
            }
        }
    }
    // The line's other edge: the rows (columns) next to the one found that run as far.
    int x_top = int(out.x.from.y), y_right = int(out.y.from.x);
    const int x_bottom = int(out.x.from.y), y_left = int(out.y.from.x);
    if (out.x.found)
        while (x_top - 1 >= 0 && longest_run(p.width, [&](int x) { return dark(p, x, x_top - 1); }).length >=
                                     (out.x.to.x - out.x.from.x) * 0.9)
            --x_top;
    if (out.y.found)
        while (y_right + 1 < p.width && longest_run(p.height, [&](int y) { return dark(p, y_right + 1, y); }).length >=
                                            (out.y.from.y - out.y.to.y) * 0.9)
            ++y_right;
    // Ticks: marks of at least three pixels standing out from the line on the side away from the
    // plot; where there are none, marks standing into the plot. A mark runs no longer than a
    // fifteenth of the picture, which lines and curves that meet the axis do.
    const int longest_mark = std::max(12, std::min(p.width, p.height) / 15);
    const auto marks_of = [&](int from, int to, auto length_at, auto darkness_at) {
        std::vector<int> out_marks, in_marks;
        for (int i = from; i <= to; ++i) {
            const auto [outward, inward] = length_at(i);
            if (outward >= 3 && outward < longest_mark) out_marks.push_back(i);
            if (inward >= 3 && inward < longest_mark) in_marks.push_back(i);
        }
        std::vector<double> outs = centres(out_marks, [&](int i) { return darkness_at(i, true); });
        std::vector<double> ins = centres(in_marks, [&](int i) { return darkness_at(i, false); });
        return outs.size() >= 2 || outs.size() >= ins.size() ? outs : ins;
    };
    const auto run_from = [&](int x, int y, int dx, int dy) {
        int n = 0;
        while (n < longest_mark && dark(p, x + dx * (1 + n), y + dy * (1 + n))) ++n;
        return n;
    };
    // The darkness of the first three pixels of a mark, past the line's own edge.
    const auto darkness_from = [&](int x, int y, int dx, int dy) {
        double d = 0;
        for (int n = 2; n <= 4; ++n) {
            const int px = x + dx * n, py = y + dy * n;
            if (px >= 0 && py >= 0 && px < p.width && py < p.height) d += 255 - p.at(px, py);
        }
        return d;
    };
    if (out.x.found) {
        const int bottom = x_bottom;
        out.x.ticks = marks_of(
            int(out.x.from.x), int(out.x.to.x),
            [&](int x) { return std::pair{run_from(x, bottom, 0, 1), run_from(x, x_top, 0, -1)}; },
            [&](int x, bool outward) { return outward ? darkness_from(x, bottom, 0, 1) : darkness_from(x, x_top, 0, -1); });
        out.x.from.y = out.x.to.y = (x_top + bottom) / 2.0;
    }
    if (out.y.found) {
        const int left = y_left;
        out.y.ticks = marks_of(
            int(out.y.to.y), int(out.y.from.y),
            [&](int y) { return std::pair{run_from(left, y, -1, 0), run_from(y_right, y, 1, 0)}; },
            [&](int y, bool outward) { return outward ? darkness_from(left, y, -1, 0) : darkness_from(y_right, y, 1, 0); });
        out.y.from.x = out.y.to.x = (left + y_right) / 2.0;
    }
    // A tick at the corner stands against the other axis's line, which hides where it ends: it is
    // on that line.
    if (out.x.found && out.y.found) {
        for (double& t : out.x.ticks)
            if (t >= y_left - 2 && t <= y_right + 2) t = out.y.from.x;
        for (double& t : out.y.ticks)
            if (t >= x_top - 2 && t <= x_bottom + 2) t = out.x.from.y;
    }
    // From pixels counted to places: a pixel's centre lies half a pixel past its corner.
    for (RasterAxis* a : {&out.x, &out.y}) {
        a->from.x += 0.5, a->from.y += 0.5, a->to.x += 0.5, a->to.y += 0.5;
        for (double& t : a->ticks) t += 0.5;
    }
    return out;
}

Proposal propose_from_pixels(const GreyPicture& picture, const WordReader& read_words) {
    const GreyPicture p = stretched(picture);
    const double angle = skew_angle(p);
    // Less than a pixel's lean across the picture is left as it is.
    if (std::fabs(angle) * std::max(p.width, p.height) < 1) return propose_level(p, read_words);
    Proposal proposal = propose_level(turned(p, angle), read_words);
    for (std::optional<AxisProposal>* axis : {&proposal.x, &proposal.y}) {
        if (!*axis) continue;
        AxisProposal& a = **axis;
        for (PicturePoint* q : {&a.p1, &a.p2, &a.evidence.from, &a.evidence.to}) *q = unturned(p, angle, *q);
        for (LabelledTick& t : a.evidence.ticks) t.at = unturned(p, angle, t.at);
    }
    return proposal;
}

namespace {

// The ticks of an axis and the corner where the other axis's line crosses it: a tick there is
// hidden in that line, and a label below (beside) it belongs to it.
std::vector<double> with_corner(std::vector<double> ticks, const RasterAxis& other, double corner) {
    if (!other.found) return ticks;
    for (double t : ticks)
        if (std::fabs(t - corner) <= 3) return ticks;
    ticks.insert(std::upper_bound(ticks.begin(), ticks.end(), corner), corner);
    return ticks;
}

Proposal propose_level(const GreyPicture& p, const WordReader& read_words) {
    Proposal proposal;
    const RasterAxes axes = find_raster_axes(p);
    if (!axes.x.found && !axes.y.found) {
        proposal.found = "No axis lines were found in the picture's pixels: no axes proposed.";
        return proposal;
    }
    std::string found;
    if (axes.x.found) {
        const int y = int(axes.x.from.y);
        const int band = std::clamp(p.height / 12, 24, 90);
        const int x0 = int(axes.x.from.x) - 40, x1 = int(axes.x.to.x) + 40;
        GreyPicture below = part(p, x0, y + 1, x1, y + 1 + band);
        clear_from_edge(below, Edge::Top);
        AxisEvidence e;
        e.from = axes.x.from;
        e.to = axes.x.to;
        if (below.width > 0)
            e.ticks = labelled(read_words(below), with_corner(axes.x.ticks, axes.y, axes.y.from.x), true, std::max(0, x0),
                               axes.x.from.y);
        proposal.x = fitted(e, axes.x.ticks, true);
        found += "x axis line found, " + std::to_string(e.ticks.size()) + " labels read below it";
    }
    if (axes.y.found) {
        const int x = int(axes.y.from.x);
        const int band = std::clamp(p.width / 6, 40, 160);
        const int y0 = int(axes.y.to.y) - 20, y1 = int(axes.y.from.y) + 20;
        GreyPicture left = part(p, x - band, y0, x, y1);
        clear_from_edge(left, Edge::Right);
        AxisEvidence e;
        e.from = axes.y.from;
        e.to = axes.y.to;
        if (left.width > 0)
            e.ticks = labelled(read_words(left), with_corner(axes.y.ticks, axes.x, axes.x.from.y), false, std::max(0, y0),
                               axes.y.from.x);
        proposal.y = fitted(e, axes.y.ticks, false);
        found += std::string(found.empty() ? "" : "; ") + "y axis line found, " + std::to_string(e.ticks.size()) +
                 " labels read left of it";
    }
    proposal.found = found + ".";
    return proposal;
}

}  // namespace

}  // namespace kurvex
