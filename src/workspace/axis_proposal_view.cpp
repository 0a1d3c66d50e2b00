/*
 * Holds a proposed pair of axes as a view in app.image_window.proposal. view_of builds it from a
 * Proposal, turning each axis fit into per-tick texts and a summary, and say() puts that summary
 * into the hint box. A label edited by the user is written back into the axis's evidence, and that
 * axis is fitted again with propose_axis. accept_axis_proposal converts the two valued places of
 * each axis from picture pixels to frame coordinates and sets the axes through
 * frame_from_axis_points in one undo record. Accepting or dismissing clears the view.
 */
#include "workspace/axis_proposal_view.h"

#include <charconv>
#include <cmath>
#include <optional>

#include "files/shortest_number.h"
#include "model/frame.h"
#include "model/history.h"
#include "model/units.h"
#include "state/axis_drag.h"
#include "state/axis_points.h"
#include "state/tick_labels.h"
#include "workspace/calibration.h"

namespace kurvex {

// Four significant digits in general form: 1234.56 shows as "1235" and 0.0000123 as "1.23e-05";
// any zero, -0 included, shows as "0".
std::string proposal_number(double v) {
    if (!std::isfinite(v)) return "?";
    if (v == 0) return "0";
    char buf[32];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 4);
    return ec == std::errc() ? std::string(buf, end) : shortest_number_text(v);
}

namespace {

// The view is turned back into evidence, so labels edited in the view take part in the next fit.
AxisEvidence evidence_of(const ProposedAxis& a) {
    AxisEvidence e;
    e.from = {a.from_x, a.from_y};
    e.to = {a.to_x, a.to_y};
    for (const ProposedTick& t : a.ticks) e.ticks.push_back({{t.px, t.py}, t.label});
    return e;
}

ProposedAxis view_of(const AxisEvidence& e, const AxisProposal& p) {
    ProposedAxis a;
    a.from_x = e.from.x, a.from_y = e.from.y, a.to_x = e.to.x, a.to_y = e.to.y;
    const AxisFit& f = p.fit;
    a.found = f.found;
    a.log = f.log;
    a.doubtful = f.doubtful;
    double largest = 0;
    // On a linear axis a value within a billionth of the largest of zero is zero: the fit's
    // rounding ("4e-17") says nothing the user can use. A log axis's small values are its own.
    double span = 0;
    // span is the largest magnitude of any fitted value. Example: with a span of 100, a fitted
    // 4e-17 is at most 1e-7 and shows as "0".
    for (const TickFit& t : f.ticks) span = std::max(span, std::fabs(t.fitted));
    const auto shown = [&](double v) { return proposal_number(!f.log && std::fabs(v) <= 1e-9 * span ? 0.0 : v); };
    for (std::size_t i = 0; i < e.ticks.size(); ++i) {
        ProposedTick t{e.ticks[i].at.x, e.ticks[i].at.y, e.ticks[i].label, {}, false};
        // The i-th tick of the fit is taken as belonging to the i-th tick of the evidence; ticks
        // past the fit's count keep no fitted text.
        if (f.found && i < f.ticks.size()) {
            t.fitted = shown(f.ticks[i].fitted);
            t.used = f.ticks[i].used;
            // Only ticks the fit used count toward the largest residual.
            if (t.used) largest = std::max(largest, std::fabs(f.ticks[i].residual));
        }
        a.ticks.push_back(std::move(t));
    }
    a.p1x = p.p1.x, a.p1y = p.p1.y, a.v1 = p.v1, a.p2x = p.p2.x, a.p2y = p.p2.y, a.v2 = p.v2;
    // A summary reads, for example, "doubtful, log, <note>, largest residual 0.02 (0.4 px)".
    a.summary = !f.found ? f.note
                         : std::string(f.doubtful ? "doubtful, " : "") + (f.log ? "log, " : "linear, ") + f.note +
                               ", largest residual " + shown(largest) + " (" +
                               proposal_number(f.largest_off_by) + " px)";
    return a;
}

void say(App& app) {
    const AxisProposalView& v = app.image_window.proposal;
    std::string hint = "Proposed axes. x: " + (v.x.found ? v.x.summary : std::string("none")) +
                       ". y: " + (v.y.found ? v.y.summary : std::string("none")) + ".";
    // When either axis lacks a scale, the whole hint is replaced by the proposal's own finding
    // text.
    if (proposal_acceptable(app))
        hint += (v.x.doubtful || v.y.doubtful) ? " Check the labels before you accept: the fit is doubtful."
                                               : " Accept takes it; a misread label can be corrected first.";
    else
        hint = v.found + " Nothing is taken.";
    app.panel.hint_box.text = hint;
}

}  // namespace

void show_axis_proposal(App& app, const Proposal& p) {
    AxisProposalView& v = app.image_window.proposal;
    // The view is reset first, so nothing from an earlier proposal survives on an axis the new one
    // lacks.
    v = AxisProposalView{};
    v.shown = true;
    v.found = p.found;
    v.exact = p.exact_places;
    if (p.x) v.x = view_of(p.x->evidence, *p.x);
    if (p.y) v.y = view_of(p.y->evidence, *p.y);
    say(app);
}

void edit_proposed_label(App& app, int axis, std::size_t tick, const std::string& text) {
    AxisProposalView& v = app.image_window.proposal;
    ProposedAxis& a = axis == 0 ? v.x : v.y;
    // A hidden proposal or an out-of-range tick is ignored; any axis value other than 0 picks y.
    if (!v.shown || tick >= a.ticks.size()) return;
    a.ticks[tick].label = text;
    const AxisEvidence e = evidence_of(a);
    // The new fit also replaces the axis's two valued places and its summary.
    a = view_of(e, propose_axis(e));
    say(app);
}

bool proposal_acceptable(const App& app) {
    const AxisProposalView& v = app.image_window.proposal;
    return v.shown && v.x.found && v.y.found;
}

bool accept_axis_proposal(App& app) {
    AxisProposalView& v = app.image_window.proposal;
    if (!proposal_acceptable(app)) {
        app.panel.hint_box.text = "The proposal has no scale on both axes, so it cannot be taken.";
        return false;
    }
    const PictureBox& box = app.image_window.picture;
    // The picture's own size in pixels; kx and ky scale picture pixels to frame coordinates.
    const double w = box.own_width / kTwipsPerPixel, h = box.own_height / kTwipsPerPixel;
    // A picture without a size is refused with no hint.
    if (!(w > 0) || !(h > 0)) return false;
    const double kx = frame_width(app) / w, ky = frame_height(app) / h;
    // Read off pixels, a labelled tick's own value is truer than the fit's there, which carries
    // the tick's sub-pixel residual: a place at a tick the fit rests on takes its label's value
    // (0, not 0.0006). A page's drawing is exact, and keeps the fit's values.
    auto at = [&](const ProposedAxis& a, double px, double py, double value) {
        // A place within one pixel of a used tick whose label reads as a number takes that number.
        if (!v.exact)
            for (const ProposedTick& t : a.ticks)
                if (t.used && std::hypot(t.px - px, t.py - py) < 1.0)
                    if (const std::optional<double> label = tick_label_value(t.label)) value = *label;
        return ValuedPoint{px * kx, py * ky, value};
    };
    std::string fault;
    // The frame is not squared, and the exact flag is passed on.
    const std::optional<AxisPointsFrame> f = frame_from_axis_points(
        {at(v.x, v.x.p1x, v.x.p1y, v.x.v1), at(v.x, v.x.p2x, v.x.p2y, v.x.v2)},
        {at(v.y, v.y.p1x, v.y.p1y, v.y.v1), at(v.y, v.y.p2x, v.y.p2y, v.y.v2)}, v.x.log, v.y.log, false, &fault,
        v.exact);
    if (!f) {
        app.panel.hint_box.text = "The proposal cannot calibrate: " + fault;
        return false;
    }
    const DocumentSnapshot before = take_snapshot(app);
    put_axis_frame(app, *f);
    app.panel.log_scale[0].value = v.x.log ? 1 : 0;
    app.panel.log_scale[1].value = v.y.log ? 1 : 0;
    // The proposed frame may lean; squaring it would move the axes off the ticks.
    app.panel.orthogonal.value = 0;
    // Clearing the view stops the proposal from being shown or accepted again.
    v = AxisProposalView{};
    compute_transform(app);
    show_distance(app);
    app.panel.hint_box.text = "The proposed axes are in force.";
    app.history.record(app, before, "Accept axes");
    return true;
}

void dismiss_axis_proposal(App& app) {
    // Nothing happens when no proposal is shown, so the hint stays as it is.
    if (!app.image_window.proposal.shown) return;
    app.image_window.proposal = AxisProposalView{};
    app.panel.hint_box.text = "The proposal is put aside: the calibration stays as it was.";
}

}  // namespace kurvex
