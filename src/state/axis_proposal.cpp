/*
 * Turns one axis's line and labelled ticks into a proposed calibration, and writes proposals as
 * JSON. propose_axis measures each tick's distance along the axis line and fits the labels against
 * those distances. When the fit holds, it takes the outermost used ticks as the two reference
 * places. The JSON writers pair the fit's ticks with the evidence's ticks by index, since one
 * reading is made per evidence tick.
 */
#include "state/axis_proposal.h"

#include <cmath>
#include <cstdio>
#include <optional>

#include "files/shortest_number.h"

namespace kurvex {

AxisProposal propose_axis(const AxisEvidence& e) {
    AxisProposal p;
    p.evidence = e;
    double dx = e.to.x - e.from.x, dy = e.to.y - e.from.y;
    const double len = std::sqrt(dx * dx + dy * dy);
    // With from and to at one place the direction stays zero and every tick reads 0. Otherwise
    // each reading is a projection: from (0,0) to (0,10), a tick at (3,4) reads 4.
    if (len > 0) dx /= len, dy /= len;
    std::vector<TickReading> readings;
    for (const LabelledTick& t : e.ticks)
        readings.push_back({(t.at.x - e.from.x) * dx + (t.at.y - e.from.y) * dy, t.label});
    p.fit = fit_axis(readings);
    if (!p.fit.found) return p;
    // The ends are the used ticks lowest and highest along the line, wherever they sit in the
    // list; ticks the fit left out never become ends.
    std::optional<std::size_t> lo, hi;
    for (std::size_t i = 0; i < readings.size(); ++i) {
        if (!p.fit.ticks[i].used) continue;
        if (!lo || readings[i].at < readings[*lo].at) lo = i;
        if (!hi || readings[i].at > readings[*hi].at) hi = i;
    }
    const double a = readings[*lo].at, b = readings[*hi].at;
    // Each end is its tick projected square onto the axis line.
    p.p1 = {e.from.x + a * dx, e.from.y + a * dy};
    p.p2 = {e.from.x + b * dx, e.from.y + b * dy};
    // A tick whose label the fit meets to within rounding keeps its label's value exactly, so that
    // "0" reads 0 rather than a trace of rounding left by the fit.
    const double span = std::fabs(p.fit.value_at(b) - p.fit.value_at(a));
    // With ends fitted at 0 and 100, a "0" label fitted at 3e-17 keeps 0, since 3e-17 is below
    // 1e-12 * 100.
    auto end_value = [&](std::size_t i, double at) {
        const TickFit& t = p.fit.ticks[i];
        const double fitted = p.fit.value_at(at);
        return t.read && std::fabs(*t.read - fitted) <= 1e-12 * span ? *t.read : fitted;
    };
    p.v1 = end_value(*lo, a);
    p.v2 = end_value(*hi, b);
    return p;
}

namespace {

std::string quoted(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += char(c);
        }
    }
    return out + "\"";
}

// JSON has no NaN or infinity, so these are written as null.
std::string number(double v) { return std::isfinite(v) ? shortest_number_text(v) : "null"; }

std::string point(const PicturePoint& p) { return "[" + number(p.x) + ", " + number(p.y) + "]"; }

std::string axis_json(const std::optional<AxisProposal>& a) {
    if (!a || !a->fit.found) return "null";
    const AxisFit& f = a->fit;
    std::string s = "{\"log\": " + std::string(f.log ? "true" : "false") +
                    ", \"doubtful\": " + (f.doubtful ? "true" : "false") + ", \"ticks\": [";
    for (std::size_t i = 0; i < f.ticks.size(); ++i) {
        const TickFit& t = f.ticks[i];
        if (i) s += ", ";
        s += "{\"pixel\": " + point(a->evidence.ticks[i].at) + ", \"label\": " + quoted(a->evidence.ticks[i].label) +
             ", \"value\": " + number(t.fitted) + ", \"residual\": " + (t.read ? number(t.residual) : "null") +
             ", \"used\": " + (t.used ? "true" : "false") + "}";
    }
    s += "], \"p1\": " + point(a->p1) + ", \"v1\": " + number(a->v1) + ", \"p2\": " + point(a->p2) +
         ", \"v2\": " + number(a->v2) + ", \"note\": " + quoted(f.note) + "}";
    return s;
}

}  // namespace

std::string proposal_json(const Proposal& p) {
    return "{\"x\": " + axis_json(p.x) + ",\n \"y\": " + axis_json(p.y) + ",\n \"found\": " + quoted(p.found) + "}\n";
}

}  // namespace kurvex
