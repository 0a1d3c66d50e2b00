/*
 * Reads the text a PDF process writes for one page's drawing, and proposes a calibration from it.
 * parse_page_drawing builds a PageDrawing of words and paths. propose_from_drawing takes the
 * upright number words as labels, and the straight strokes and thin filled rectangles as segments.
 * It groups the labels into rows and columns, then looks in each group for ticks and an axis line.
 * For each axis the group with the most ticks wins; its places are scaled from points to the dpi
 * asked and fitted by propose_axis. describe_paths lists the same paths in pixels.
 */
#include "state/page_drawing.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <sstream>

#include "files/shortest_number.h"
#include "state/tick_labels.h"

namespace kurvex {

std::size_t DrawnPath::vertex_count() const {
    std::size_t n = 0;
    for (const DrawnSubpath& s : subpaths) n += s.points.size();
    return n;
}

namespace {

// Splits at spaces only: runs of spaces make one break, no field is empty, and other whitespace
// stays inside a field.
std::vector<std::string_view> fields(std::string_view line) {
    std::vector<std::string_view> f;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ') ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ') ++i;
        if (i > start) f.push_back(line.substr(start, i - start));
    }
    return f;
}

bool number(std::string_view t, double& v) {
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    // The whole token must be read and finite: "12x" fails at its end, "inf" and "nan" fail
    // isfinite, and a number beyond double's range fails on ec.
    return ec == std::errc() && end == t.data() + t.size() && std::isfinite(v);
}

std::string unescape(std::string_view t) {
    std::string out;
    for (std::size_t i = 0; i < t.size(); ++i) {
        // %XX with two hex digits becomes that byte, and %00 is dropped; a % without two hex
        // digits after it stays as it is.
        if (t[i] == '%' && i + 2 < t.size()) {
            unsigned v = 0;
            const auto [end, ec] = std::from_chars(t.data() + i + 1, t.data() + i + 3, v, 16);
            if (ec == std::errc() && end == t.data() + i + 3) {
                if (v) out += char(v);
                i += 2;
                continue;
            }
        }
        out += t[i];
    }
    return out;
}

}  // namespace

std::optional<PageDrawing> parse_page_drawing(const std::string& text, std::string* error) {
    // Each refusal fills error when one is given and returns no drawing; nothing partial comes
    // back.
    auto refuse = [&](const std::string& why) -> std::optional<PageDrawing> {
        if (error) *error = why;
        return std::nullopt;
    };
    PageDrawing page;
    bool have_page = false, ended = false;
    std::istringstream in(text);
    std::string line;
    int number_of_line = 0;
    while (std::getline(in, line)) {
        ++number_of_line;
        const std::vector<std::string_view> f = fields(line);
        // Blank lines are skipped before the end test, so blank lines after end are allowed.
        if (f.empty()) continue;
        const std::string where = " (line " + std::to_string(number_of_line) + ")";
        if (ended) return refuse("text after the end" + where);
        // page width height rotation; the rotation is read as a number and cut toward zero to an
        // int.
        if (f[0] == "page" && f.size() == 4) {
            double r = 0;
            if (!number(f[1], page.width) || !number(f[2], page.height) || !number(f[3], r))
                return refuse("a damaged page line" + where);
            page.rotate = int(r);
            have_page = true;
        } else if (!have_page) {
            return refuse("no page line first" + where);
        } else if (f[0] == "word" && f.size() == 7) {
            // word x0 y0 x1 y1 rotation text. A space in the text must arrive escaped, or the line
            // has more than seven fields and is refused.
            DrawnWord w;
            double r = 0;
            if (!number(f[1], w.x0) || !number(f[2], w.y0) || !number(f[3], w.x1) || !number(f[4], w.y1) ||
                !number(f[5], r))
                return refuse("a damaged word line" + where);
            w.rotation = int(r);
            w.text = unescape(f[6]);
            page.words.push_back(std::move(w));
        } else if (f[0] == "path" && f.size() == 8) {
            // path, then "stroke" or anything else for filled, colour in hex, line width and clip
            // box.
            DrawnPath p;
            p.stroked = f[1] == "stroke";
            unsigned rgb = 0;
            const auto [end, ec] = std::from_chars(f[2].data(), f[2].data() + f[2].size(), rgb, 16);
            if (ec != std::errc() || end != f[2].data() + f[2].size() || !number(f[3], p.line_width) ||
                !number(f[4], p.clip_x0) || !number(f[5], p.clip_y0) || !number(f[6], p.clip_x1) ||
                !number(f[7], p.clip_y1))
                return refuse("a damaged path line" + where);
            p.rgb = rgb;
            page.paths.push_back(std::move(p));
        } else if (f[0] == "sub" && f.size() >= 3 && f.size() % 2 == 1 && !page.paths.empty()) {
            // sub closed curved, then x y pairs, which the odd field count ensures. It joins the
            // last path; a sub before any path falls to the refusal below.
            DrawnSubpath s;
            s.closed = f[1] == "1";
            s.curved = f[2] == "1";
            for (std::size_t i = 3; i + 1 < f.size(); i += 2) {
                PicturePoint p;
                if (!number(f[i], p.x) || !number(f[i + 1], p.y)) return refuse("a damaged path vertex" + where);
                s.points.push_back(p);
            }
            page.paths.back().subpaths.push_back(std::move(s));
        } else if (f[0] == "truncated" && f.size() == 1) {
            page.truncated = true;
        } else if (f[0] == "end" && f.size() == 1) {
            ended = true;
        } else {
            return refuse("a line the PDF process does not write" + where);
        }
    }
    // Both a page line and end are needed, so a drawing cut off mid-way is refused rather than
    // read in part.
    if (!have_page || !ended) return refuse("the page's drawing was cut short");
    return page;
}

namespace {

// A straight stroke of the page, or the long middle line of a thin filled rectangle.
struct Segment {
    double x0, y0, x1, y1;
    // Level to within a millionth of the length plus one: (0, 100) to (200, 100.0001) counts,
    // since 0.0001 <= 0.000201. A segment with no length either way is neither horizontal nor
    // vertical.
    bool horizontal() const { return std::fabs(y1 - y0) <= 1e-6 * (1 + std::fabs(x1 - x0)) && x1 != x0; }
    bool vertical() const { return std::fabs(x1 - x0) <= 1e-6 * (1 + std::fabs(y1 - y0)) && y1 != y0; }
};

std::vector<Segment> straight_segments(const PageDrawing& page) {
    std::vector<Segment> out;
    for (const DrawnPath& p : page.paths)
        for (const DrawnSubpath& s : p.subpaths) {
            // Curved subpaths give no segments at all.
            if (s.curved) continue;
            const std::vector<PicturePoint>& v = s.points;
            if (p.stroked) {
                // Each pair of consecutive vertices makes one segment.
                for (std::size_t i = 1; i < v.size(); ++i) out.push_back({v[i - 1].x, v[i - 1].y, v[i].x, v[i].y});
                continue;
            }
            // A filled rectangle thinner than two points stands for a line along its middle.
            if (v.size() < 4 || v.size() > 5) continue;
            // Four vertices, or five when the first is repeated to close.
            double x0 = v[0].x, x1 = v[0].x, y0 = v[0].y, y1 = v[0].y;
            for (const PicturePoint& q : v) x0 = std::min(x0, q.x), x1 = std::max(x1, q.x), y0 = std::min(y0, q.y), y1 = std::max(y1, q.y);
            // Every vertex must be a corner of the bounding box, so only an unrotated rectangle
            // passes.
            bool axis_aligned = true;
            for (const PicturePoint& q : v)
                axis_aligned = axis_aligned && (q.x == x0 || q.x == x1) && (q.y == y0 || q.y == y1);
            if (!axis_aligned) continue;
            // Under 2 points thick and at least twice as long: a 100 by 0.5 bar gives its middle
            // line, while a 1 by 1 square gives nothing.
            if (y1 - y0 < 2 && x1 - x0 > 2 * (y1 - y0)) out.push_back({x0, (y0 + y1) / 2, x1, (y0 + y1) / 2});
            if (x1 - x0 < 2 && y1 - y0 > 2 * (x1 - x0)) out.push_back({(x0 + x1) / 2, y0, (x0 + x1) / 2, y1});
        }
    return out;
}

struct Label {
    double x0, y0, x1, y1;
    std::string text;
    double cx() const { return (x0 + x1) / 2; }
    double cy() const { return (y0 + y1) / 2; }
    double h() const { return y1 - y0; }
};

// The upright words that read as numbers, with an exponent set as a smaller raised word right after
// "10" ("10" and "3" for 10³) joined to it.
std::vector<Label> number_labels(const PageDrawing& page) {
    std::vector<Label> out;
    const std::vector<DrawnWord>& w = page.words;
    for (std::size_t i = 0; i < w.size(); ++i) {
        // Rotated words never become labels.
        if (w[i].rotation != 0) continue;
        Label l{w[i].x0, w[i].y0, w[i].x1, w[i].y1, w[i].text};
        if (i + 1 < w.size() && w[i + 1].rotation == 0) {
            const DrawnWord& e = w[i + 1];
            const double h = w[i].y1 - w[i].y0, eh = e.y1 - e.y0;
            // With y growing down the page, take a "10" from y 100 to 110 (h 10) and a "3" from 95
            // to 102. The "3" is raised, since 7 < 8.5, 102 < 108 and 102 > 100.
            const bool raised = eh < 0.85 * h && e.y1 < w[i].y1 - 0.2 * h && e.y1 > w[i].y0;
            const bool adjoining = e.x0 >= w[i].x1 - 0.1 * h && e.x0 - w[i].x1 < 0.3 * h;
            // Only the last two characters must be "10", so a longer base ending in 10 also takes
            // an exponent.
            const std::string base = w[i].text.size() >= 2 ? w[i].text.substr(w[i].text.size() - 2) : "";
            if (raised && adjoining && base == "10" && tick_label_value(w[i].text + "^" + e.text)) {
                l.text = w[i].text + "^" + e.text;
                l.x1 = e.x1;
                l.y0 = std::min(l.y0, e.y0);
                // The exponent word is used up here and not read again as a label.
                ++i;
            }
        }
        // Words that tick_label_value cannot read are dropped.
        if (tick_label_value(l.text)) out.push_back(l);
    }
    return out;
}

struct Found {
    AxisEvidence evidence;  // in points
    // Labels that found a tick; a label without one still adds a tick to the evidence but is not
    // counted.
    int ticked = 0;
};

// An x axis from a row of labels: each label's tick is the vertical stroke nearest its middle that
// ends just above it, and the axis line the horizontal stroke the ticks stand on.
std::optional<Found> x_axis_from(const std::vector<Label>& row, const std::vector<Segment>& segs) {
    Found f;
    std::vector<double> tick_ends;  // each tick's two ends, y
    std::vector<std::pair<double, double>> ticks;
    for (const Label& l : row) {
        const double h = l.h();
        const Segment* best = nullptr;
        for (const Segment& s : segs) {
            if (!s.vertical()) continue;
            // lower is the tick's bottom end on the page. It must lie between 2.5 label heights
            // above the label's top and 0.1 below it.
            const double lower = std::max(s.y0, s.y1);
            if (s.x0 < l.x0 - 0.5 * h || s.x0 > l.x1 + 0.5 * h) continue;
            if (lower > l.y0 + 0.1 * h || lower < l.y0 - 2.5 * h) continue;
            // Among the candidates, the one nearest the label's middle wins.
            if (!best || std::fabs(s.x0 - l.cx()) < std::fabs(best->x0 - l.cx())) best = &s;
        }
        if (!best) {
            // The y stays NaN until the axis height is known, when every tick takes it.
            f.evidence.ticks.push_back({{l.cx(), NAN}, l.text});
            continue;
        }
        f.evidence.ticks.push_back({{best->x0, NAN}, l.text});
        ticks.push_back({std::min(best->y0, best->y1), std::max(best->y0, best->y1)});
        ++f.ticked;
    }
    // Fewer than two ticks cannot place an axis.
    if (f.ticked < 2) return std::nullopt;
    // The axis line: a horizontal stroke that every tick reaches, as long as the ticks' span.
    double lo = 1e300, hi = -1e300;
    for (const LabelledTick& t : f.evidence.ticks) lo = std::min(lo, t.at.x), hi = std::max(hi, t.at.x);
    std::optional<double> axis_y;
    for (const Segment& s : segs) {
        // The line must come within 0.5 of both ends of the ticks' span, and lie within 0.5 of
        // every tick's height range.
        if (!s.horizontal() || std::max(s.x0, s.x1) < hi - 0.5 || std::min(s.x0, s.x1) > lo + 0.5) continue;
        bool reached = true;
        for (const auto& [top, bottom] : ticks) reached = reached && s.y0 >= top - 0.5 && s.y0 <= bottom + 0.5;
        // Of the lines that all ticks reach, the lowest on the page wins.
        if (reached && (!axis_y || s.y0 > *axis_y)) axis_y = s.y0;
    }
    // Without a line, the ticks' far ends from the labels stand on the axis.
    if (!axis_y) {
        // The ticks' top ends; the lowest of them is taken.
        axis_y = ticks[0].first;
        for (const auto& t : ticks) axis_y = std::max(*axis_y, t.first);
    }
    for (LabelledTick& t : f.evidence.ticks) t.at.y = *axis_y;
    f.evidence.from = {lo, *axis_y};
    f.evidence.to = {hi, *axis_y};
    // A label without a tick keeps its middle; it is an outlier to the fit when that is not where
    // its tick would be.
    return f;
}

std::optional<Found> y_axis_from(const std::vector<Label>& column, const std::vector<Segment>& segs) {
    Found f;
    std::vector<std::pair<double, double>> ticks;
    for (const Label& l : column) {
        const double h = l.h();
        const Segment* best = nullptr;
        for (const Segment& s : segs) {
            if (!s.horizontal()) continue;
            const double left = std::min(s.x0, s.x1);
            if (s.y0 < l.y0 - 0.5 * h || s.y0 > l.y1 + 0.5 * h) continue;
            // The tick starts between 0.1 label heights left of the label's right edge and 2.5 to
            // its right. Its height must be within half a label height of the label.
            if (left < l.x1 - 0.1 * h || left > l.x1 + 2.5 * h) continue;
            if (!best || std::fabs(s.y0 - l.cy()) < std::fabs(best->y0 - l.cy())) best = &s;
        }
        if (!best) {
            f.evidence.ticks.push_back({{NAN, l.cy()}, l.text});
            continue;
        }
        f.evidence.ticks.push_back({{NAN, best->y0}, l.text});
        ticks.push_back({std::min(best->x0, best->x1), std::max(best->x0, best->x1)});
        ++f.ticked;
    }
    if (f.ticked < 2) return std::nullopt;
    double lo = 1e300, hi = -1e300;
    for (const LabelledTick& t : f.evidence.ticks) lo = std::min(lo, t.at.y), hi = std::max(hi, t.at.y);
    std::optional<double> axis_x;
    for (const Segment& s : segs) {
        if (!s.vertical() || std::max(s.y0, s.y1) < hi - 0.5 || std::min(s.y0, s.y1) > lo + 0.5) continue;
        bool reached = true;
        for (const auto& [left, right] : ticks) reached = reached && s.x0 >= left - 0.5 && s.x0 <= right + 0.5;
        // The leftmost line that every tick reaches wins.
        if (reached && (!axis_x || s.x0 < *axis_x)) axis_x = s.x0;
    }
    if (!axis_x) {
        // Without such a line, the leftmost of the ticks' right ends is taken.
        axis_x = ticks[0].second;
        for (const auto& t : ticks) axis_x = std::min(*axis_x, t.second);
    }
    for (LabelledTick& t : f.evidence.ticks) t.at.x = *axis_x;
    // Up the page: from the lowest tick to the highest.
    f.evidence.from = {*axis_x, hi};
    // With from at the larger y, distances measured along the axis grow up the page.
    f.evidence.to = {*axis_x, lo};
    return f;
}

// Labels that share a line: a row by their middles' height, left to right, and a column by their
// right edges, bottom to top.
std::vector<std::vector<Label>> groups(std::vector<Label> labels, bool rows) {
    auto key = [&](const Label& l) { return rows ? l.cy() : l.x1; };
    std::sort(labels.begin(), labels.end(), [&](const Label& a, const Label& b) { return key(a) < key(b); });
    std::vector<std::vector<Label>> out;
    for (const Label& l : labels) {
        // A label joins the last group when its key lies within 0.3 of its height of the label
        // before it, so a group can drift in small steps.
        if (!out.empty() && std::fabs(key(out.back().back()) - key(l)) <= 0.3 * l.h())
            out.back().push_back(l);
        else
            out.push_back({l});
    }
    for (auto& g : out)
        std::sort(g.begin(), g.end(), [&](const Label& a, const Label& b) { return rows ? a.cx() < b.cx() : a.cy() > b.cy(); });
    // Groups of one go, as an axis needs two ticked labels.
    out.erase(std::remove_if(out.begin(), out.end(), [](const auto& g) { return g.size() < 2; }), out.end());
    return out;
}

AxisEvidence scaled(AxisEvidence e, double k) {
    // Points become pixels; every tick's place is set by now.
    auto s = [k](PicturePoint& p) { p.x *= k, p.y *= k; };
    s(e.from), s(e.to);
    for (LabelledTick& t : e.ticks) s(t.at);
    return e;
}

}  // namespace

Proposal propose_from_drawing(const PageDrawing& page, double dpi) {
    Proposal p;
    p.exact_places = true;
    const std::vector<Label> labels = number_labels(page);
    // The checks run in order so that the message names the first thing missing.
    if (page.words.empty()) {
        p.found = page.paths.empty() ? "The page draws nothing: no text and no paths."
                                     : "The page has no text layer (its text, if any, is drawn as outlines or "
                                       "pictures): no tick labels to read.";
        return p;
    }
    if (labels.size() < 2) {
        p.found = "The page has text but fewer than two words that are numbers: no tick labels found.";
        return p;
    }
    const std::vector<Segment> segs = straight_segments(page);
    std::optional<Found> best_x, best_y;
    double best_x_y = 0;
    for (const auto& row : groups(labels, true))
        if (std::optional<Found> f = x_axis_from(row, segs))
            if (!best_x || f->ticked > best_x->ticked || (f->ticked == best_x->ticked && f->evidence.from.y > best_x_y)) {
                // Most ticks wins; on a tie, the row lower on the page (larger y).
                best_x_y = f->evidence.from.y;
                best_x = std::move(f);
            }
    double best_y_x = 0;
    for (const auto& column : groups(labels, false))
        if (std::optional<Found> f = y_axis_from(column, segs))
            if (!best_y || f->ticked > best_y->ticked || (f->ticked == best_y->ticked && f->evidence.from.x < best_y_x)) {
                // On a tie, the column further left wins.
                best_y_x = f->evidence.from.x;
                best_y = std::move(f);
            }
    // Points are 1/72 inch: at 144 dpi k is 2, so a tick 100 points in lands at pixel 200.
    const double k = dpi / 72.0;
    if (best_x) p.x = propose_axis(scaled(best_x->evidence, k));
    if (best_y) p.y = propose_axis(scaled(best_y->evidence, k));
    auto said = [](const std::optional<AxisProposal>& a, const char* name) -> std::string {
        if (!a) return std::string("no ") + name + " axis (no row of number labels with tick marks beside them)";
        // The article follows the letter: "an x axis", "a y axis".
        const std::string article = std::string(name) == "x" ? "an " : "a ";
        if (!a->fit.found) return article + name + " axis whose labels give no scale: " + a->fit.note;
        return (a->fit.doubtful ? std::string("a doubtful ") : article) + name + " axis, " +
               (a->fit.log ? "log" : "linear") + ": " + a->fit.note;
    };
    p.found = "Found " + said(p.x, "x") + "; " + said(p.y, "y") + ".";
    if (page.truncated) p.found += " The page draws more paths than were read.";
    return p;
}

std::string describe_paths(const PageDrawing& page, double dpi) {
    const double k = dpi / 72.0;
    std::string out;
    for (std::size_t i = 0; i < page.paths.size(); ++i) {
        const DrawnPath& p = page.paths[i];
        // A vertex replaces these bounds; a path with no vertices keeps them and prints no extent.
        double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
        for (const DrawnSubpath& s : p.subpaths)
            for (const PicturePoint& q : s.points)
                x0 = std::min(x0, q.x), y0 = std::min(y0, q.y), x1 = std::max(x1, q.x), y1 = std::max(y1, q.y);
        char colour[8];
        // Only the low 24 bits are printed, as #rrggbb: 0xff0000 gives #ff0000.
        std::snprintf(colour, sizeof colour, "#%06x", unsigned(p.rgb & 0xffffff));
        // Paths are numbered from 1, e.g. "3 stroke #ff0000 vertices 2 extent 10 20 30 20", with
        // the extent in pixels.
        out += std::to_string(i + 1) + (p.stroked ? " stroke " : " fill ") + colour + " vertices " +
               std::to_string(p.vertex_count());
        if (p.vertex_count())
            out += " extent " + shortest_number_text(x0 * k) + " " + shortest_number_text(y0 * k) + " " +
                   shortest_number_text(x1 * k) + " " + shortest_number_text(y1 * k);
        out += "\n";
    }
    return out;
}

}  // namespace kurvex
