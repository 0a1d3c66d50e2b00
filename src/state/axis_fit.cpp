#include "state/axis_fit.h"

#include <algorithm>
#include <cmath>

#include "state/tick_labels.h"

namespace kurvex {

double AxisFit::value_at(double at) const {
    const double v = intercept + slope * at;
    return log ? std::pow(10.0, v) : v;
}

namespace {

struct Line {
    double intercept = 0, slope = 0;
};

// Least squares of value against position over the ticks chosen.
std::optional<Line> least_squares(const std::vector<double>& at, const std::vector<double>& v,
                                  const std::vector<bool>& use) {
    double n = 0, sa = 0, sv = 0;
    for (std::size_t i = 0; i < at.size(); ++i)
        if (use[i]) n += 1, sa += at[i], sv += v[i];
    if (n < 2) return std::nullopt;
    const double ma = sa / n, mv = sv / n;
    double saa = 0, sav = 0;
    for (std::size_t i = 0; i < at.size(); ++i)
        if (use[i]) saa += (at[i] - ma) * (at[i] - ma), sav += (at[i] - ma) * (v[i] - mv);
    if (!(saa > 0) || sav == 0) return std::nullopt;
    const double slope = sav / saa;
    return Line{mv - slope * ma, slope};
}

// How far, in pixels, a tick lies from the place its value has on the line.
double off_by(const Line& l, double at, double v) { return (v - l.intercept) / l.slope - at; }

struct Candidate {
    bool log = false;
    Line line;
    std::vector<bool> use;
    int count = 0;
    double spread = 0;  // sum of squared off_by of the ticks used
};

}  // namespace

AxisFit fit_axis(const std::vector<TickReading>& ticks) {
    AxisFit fit;
    const std::size_t n = ticks.size();
    fit.ticks.resize(n);
    std::vector<double> at(n);
    double lo = 0, hi = 0;
    int numbers = 0;
    for (std::size_t i = 0; i < n; ++i) {
        at[i] = ticks[i].at;
        fit.ticks[i].read = tick_label_value(ticks[i].label);
        if (!fit.ticks[i].read) continue;
        lo = numbers == 0 ? at[i] : std::min(lo, at[i]);
        hi = numbers == 0 ? at[i] : std::max(hi, at[i]);
        ++numbers;
    }
    const double extent = hi - lo;
    const double agree = std::max(1.5, 0.01 * extent);

    std::optional<Candidate> best;
    for (const bool log : {false, true}) {
        std::vector<double> v(n, 0);
        std::vector<bool> usable(n, false);
        for (std::size_t i = 0; i < n; ++i) {
            const std::optional<double>& r = fit.ticks[i].read;
            if (!r || (log && !(*r > 0))) continue;
            v[i] = log ? std::log10(*r) : *r;
            usable[i] = true;
        }
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t j = i + 1; j < n; ++j) {
                if (!usable[i] || !usable[j] || at[i] == at[j] || v[i] == v[j]) continue;
                const double slope = (v[j] - v[i]) / (at[j] - at[i]);
                Line line{v[i] - slope * at[i], slope};
                Candidate c{log, line, std::vector<bool>(n, false), 0, 0};
                for (std::size_t k = 0; k < n; ++k)
                    if (usable[k] && std::fabs(off_by(line, at[k], v[k])) <= agree) c.use[k] = true;
                // Refit over the ticks that agree, and take those that agree with the refit.
                for (int round = 0; round < 2; ++round) {
                    const std::optional<Line> refit = least_squares(at, v, c.use);
                    if (!refit) break;
                    c.line = *refit;
                    for (std::size_t k = 0; k < n; ++k)
                        c.use[k] = usable[k] && std::fabs(off_by(c.line, at[k], v[k])) <= agree;
                }
                c.count = 0;
                c.spread = 0;
                for (std::size_t k = 0; k < n; ++k)
                    if (c.use[k]) {
                        ++c.count;
                        const double d = off_by(c.line, at[k], v[k]);
                        c.spread += d * d;
                    }
                // More ticks win; among as many, the closer fit; a linear fit wins a tie.
                if (!best || c.count > best->count ||
                    (c.count == best->count && c.spread < best->spread * (1 - 1e-9) - 1e-18))
                    best = std::move(c);
            }
    }
    if (!best || best->count < 2) {
        fit.note = numbers < 2 ? "fewer than two tick labels are numbers"
                               : "no two tick labels give a scale that the others agree with";
        return fit;
    }
    fit.found = true;
    fit.log = best->log;
    fit.intercept = best->line.intercept;
    fit.slope = best->line.slope;
    int left_out = 0;
    for (std::size_t i = 0; i < n; ++i) {
        TickFit& t = fit.ticks[i];
        t.fitted = fit.value_at(at[i]);
        t.used = best->use[i];
        if (t.read) {
            t.residual = *t.read - t.fitted;
            if (!fit.log || *t.read > 0) t.off_by = off_by(best->line, at[i], fit.log ? std::log10(*t.read) : *t.read);
            if (!t.used) ++left_out;
        }
        if (t.used) fit.largest_off_by = std::max(fit.largest_off_by, std::fabs(t.off_by));
    }
    // A tick a thousandth of the labels' extent from where its value puts it is as far off as a
    // reading may be; a little less is asked, for the ticks whose labels were not read.
    const double close = 0.0008 * extent;
    if (best->count < 3)
        fit.note = "only two tick labels give the scale: nothing checks it";
    else if (left_out * 2 > best->count)
        fit.note = "too many tick labels disagree with the scale the others give";
    else if (fit.largest_off_by > close)
        fit.note = "the tick labels do not lie where one scale puts them";
    fit.doubtful = !fit.note.empty();
    if (!fit.doubtful)
        fit.note = std::to_string(best->count) + " tick labels agree" +
                   (left_out ? ", " + std::to_string(left_out) + " left out" : std::string());
    return fit;
}

}  // namespace kurvex
