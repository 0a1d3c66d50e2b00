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

// Groups of neighbouring places (marks a few pixels wide) as their centres.
std::vector<double> centres(const std::vector<int>& places) {
    std::vector<double> out;
    for (std::size_t i = 0; i < places.size();) {
        std::size_t j = i;
        while (j + 1 < places.size() && places[j + 1] - places[j] <= 1) ++j;
        if (j - i < 6) out.push_back((places[i] + places[j]) / 2.0);  // wider is a bar, not a tick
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

// Each numeric word to the nearest tick (within a third of the ticks' spacing), else at its own
// centre; words that are not numbers are kept for the fit to leave out.
std::vector<LabelledTick> labelled(const std::vector<ReadWord>& words, const std::vector<double>& ticks, bool along_x,
                                   double offset_along, double line_at) {
    double spacing = 1e9;
    for (std::size_t i = 1; i < ticks.size(); ++i) spacing = std::min(spacing, ticks[i] - ticks[i - 1]);
    const double reach = ticks.size() > 1 ? std::max(4.0, spacing / 3) : 0;
    std::vector<LabelledTick> out;
    for (const ReadWord& w : words) {
        if (w.text.find_first_of("0123456789") == std::string::npos) continue;
        const double centre = offset_along + (along_x ? w.left + w.width / 2.0 : w.top + w.height / 2.0);
        double at = centre;
        for (double t : ticks)
            if (std::fabs(t - centre) <= reach && std::fabs(t - centre) < std::fabs(at - centre) + (at == centre ? reach : 0))
                at = t;
        LabelledTick tick;
        tick.at = along_x ? PicturePoint{at, line_at} : PicturePoint{line_at, at};
        tick.label = w.text;
        out.push_back(tick);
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

// The fit of an axis with two labels or more; doubtful when its labels may be powers of ten read
// flat.
std::optional<AxisProposal> fitted(const AxisEvidence& e) {
    if (e.ticks.size() < 2) return std::nullopt;
    AxisProposal a = propose_axis(e);
    if (raised_exponents_read_flat(e.ticks)) {
        a.fit.doubtful = true;
        a.fit.note += " The labels may be powers of ten whose raised exponents were read as digits.";
    }
    return a;
}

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
    // Ticks: marks of at least three pixels standing out from the line, outside the plot, just
    // past the line's own thickness.
    if (out.x.found) {
        const int y = int(out.x.from.y);
        std::vector<int> marks;
        for (int x = int(out.x.from.x); x <= int(out.x.to.x); ++x) {
            int below = 0;
            while (below < 8 && dark(p, x, y + 1 + below)) ++below;
            // A line several pixels thick shows the same everywhere; a tick stands out from its
            // neighbours.
            if (below >= 3 && below < 8) marks.push_back(x);
        }
        out.x.ticks = centres(marks);
    }
    if (out.y.found) {
        const int x = int(out.y.from.x);
        std::vector<int> marks;
        for (int y = int(out.y.to.y); y <= int(out.y.from.y); ++y) {
            int left = 0;
            while (left < 8 && dark(p, x - 1 - left, y)) ++left;
            if (left >= 3 && left < 8) marks.push_back(y);
        }
        out.y.ticks = centres(marks);
    }
    return out;
}

Proposal propose_from_pixels(const GreyPicture& p, const WordReader& read_words) {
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
        if (below.width > 0) e.ticks = labelled(read_words(below), axes.x.ticks, true, std::max(0, x0), y);
        proposal.x = fitted(e);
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
        if (left.width > 0) e.ticks = labelled(read_words(left), axes.y.ticks, false, std::max(0, y0), x);
        proposal.y = fitted(e);
        found += std::string(found.empty() ? "" : "; ") + "y axis line found, " + std::to_string(e.ticks.size()) +
                 " labels read left of it";
    }
    proposal.found = found + ".";
    return proposal;
}

}  // namespace kurvex
