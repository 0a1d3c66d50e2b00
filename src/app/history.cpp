#include "model/history.h"

#include <algorithm>
#include <cmath>

#include "state/transform.h"
#include "model/app.h"
#include "workspace/document_frame.h"
#include "workspace/calibration.h"
#include "workspace/markers_tables.h"

namespace kurvex {

namespace {

// A marker's look under the pointer (the highlight of a control point) is not part of the document.
template <std::size_t N>
bool same_markers(const std::array<Shape, N>& a, const std::array<Shape, N>& b) {
    for (std::size_t i = 0; i < N; ++i) {
        const Shape &x = a[i], &y = b[i];
        if (x.left != y.left || x.top != y.top || x.width != y.width || x.height != y.height ||
            x.visible != y.visible)
            return false;
    }
    return true;
}

// Which series is current is where the user works, not part of what was made.
bool same_points(const DocumentSnapshot& a, const DocumentSnapshot& b) { return a.series.same_series(b.series); }

// Whether every series has the same points in the same places, whatever their rows' texts say
// and whichever markers the preferences hid.
bool same_places(const SeriesSet& a, const SeriesSet& b) {
    if (a.count() != b.count()) return false;
    for (std::size_t i = 0; i < a.count(); ++i) {
        if (a.shares(b, i)) continue;
        const Series &x = a[i], &y = b[i];
        if (x.name != y.name || x.color != y.color || x.marker != y.marker || x.shown != y.shown ||
            x.order != y.order || x.points.size() != y.points.size())
            return false;
        bool same = true;
        x.points.for_each_pair(y.points, [&](std::size_t, const SeriesPoint& p, const SeriesPoint& q) {
            same = same && p.x == q.x && p.y == q.y && p.errors == q.errors && p.label == q.label;
        });
        if (!same) return false;
    }
    return true;
}

bool same_texts(const SeriesSet& a, const SeriesSet& b) {
    if (a.count() != b.count()) return false;
    for (std::size_t i = 0; i < a.count(); ++i) {
        if (a.shares(b, i)) continue;
        const PointList &x = a[i].points, &y = b[i].points;
        if (x.size() != y.size()) return false;
        bool same = true;
        x.for_each_pair(y, [&](std::size_t, const SeriesPoint& p, const SeriesPoint& q) {
            same = same && p.x_text == q.x_text && p.y_text == q.y_text;
        });
        if (!same) return false;
    }
    return true;
}

// What an edit did to the series: their number, their names and looks, or the points of one.
std::string describe_series_edit(const SeriesSet& a, const SeriesSet& b) {
    if (b.count() > a.count()) return "New series";
    if (b.count() < a.count()) return "Delete series";
    for (std::size_t i = 0; i < a.count(); ++i) {
        const Series &x = a[i], &y = b[i];
        if (x.name != y.name) return "Rename series";
        if (x.color != y.color || x.marker != y.marker) return "Series look";
        if (x.shown != y.shown) return y.shown ? "Show series" : "Hide series";
        if (x.order != y.order) return "Series order";
    }
    for (std::size_t i = 0; i < a.count(); ++i) {
        if (a.shares(b, i) || a[i].points == b[i].points) continue;
        const std::size_t na = a[i].points.size(), nb = b[i].points.size();
        if (nb == 0 && na > 0) return "Clear points";
        if (nb > na + 1) return "Trace";
        if (nb > na) return "Add point";
        if (nb < na) return "Delete point";
        return "Change points";
    }
    return {};
}

bool same_controls(const DocumentSnapshot& a, const DocumentSnapshot& b) {
    if (a.last_control != b.last_control) return false;
    for (int i = 0; i <= std::min(a.last_control, control_capacity); ++i)
        if (a.control_x[i] != b.control_x[i] || a.control_y[i] != b.control_y[i]) return false;
    return true;
}

bool same_transform(const DocumentSnapshot& a, const DocumentSnapshot& b) { return a.transform == b.transform; }

// Steps that come in runs (a tension typed digit by digit, the scroll bar dragged) are one step.
bool runs_together(const std::string& label) {
    return label == "Tension";
}

}  // namespace

// Every part of the app a snapshot keeps, in one list for taking and for restoring:
// copy(snapshot's field, app's field).
template <class Snapshot, class AnyApp, class Copy>
void each_document_field(Snapshot& d, AnyApp& app, Copy copy) {
    auto& s = app.state;
    auto& f = app.image_window;
    auto& p = app.panel;
    copy(d.transform, s.transform);
    copy(d.series, s.series);
    copy(d.control_x, s.control_x), copy(d.control_y, s.control_y);
    copy(d.last_control, s.last_control);
    copy(d.curve_x, s.curve_x), copy(d.curve_y, s.curve_y);
    copy(d.curve_last, s.curve_last);
    copy(d.curve_kind, s.curve_kind), copy(d.tension, s.tension), copy(d.bspline_order, s.bspline_order);
    copy(d.x_axis, f.x_axis), copy(d.y_axis, f.y_axis), copy(d.ruler, f.ruler);
    copy(d.control_markers, f.control_markers);
    copy(d.drawing, f.picture.drawing);
    copy(d.axis_values, p.axis_values);
    copy(d.orthogonal, p.orthogonal);
    copy(d.log_scale, p.log_scale);
    copy(d.distance, p.distance_box), copy(d.tension_box, p.tension_box);
    copy(d.control_table, p.control_table);
    copy(d.curve_kinds, p.curve_kinds), copy(d.bspline_orders, p.bspline_orders), copy(d.tension_scroll, p.tension_scroll);
    copy(d.order_label, p.setting_caption);
    copy(d.ref_width, s.ref_width), copy(d.ref_height, s.ref_height);
    copy(d.region, s.region);
}

DocumentSnapshot take_snapshot(const App& app) {
    DocumentSnapshot d;
    each_document_field(d, app, [](auto& kept, const auto& now) { kept = now; });
    return d;
}

bool same_document(const DocumentSnapshot& a, const DocumentSnapshot& b) {
    return same_transform(a, b) && same_points(a, b) && same_controls(a, b) && a.curve_kind == b.curve_kind &&
           a.tension == b.tension && a.bspline_order == b.bspline_order && a.x_axis == b.x_axis &&
           a.y_axis == b.y_axis && a.ruler == b.ruler && same_markers(a.control_markers, b.control_markers) &&
           a.orthogonal == b.orthogonal && a.log_scale == b.log_scale &&
           a.tension_box == b.tension_box && a.control_table == b.control_table &&
           a.curve_kinds == b.curve_kinds && a.bspline_orders == b.bspline_orders && a.tension_scroll == b.tension_scroll &&
           a.region == b.region;
}

void restore_snapshot(App& app, const DocumentSnapshot& d) {
    AppState& s = app.state;
    ImageForm& f = app.image_window;
    each_document_field(d, app, [](const auto& kept, auto& now) { now = kept; });
    // A point highlighted when the snapshot was taken shows as an ordinary one.
    for (Shape& m : f.control_markers) {
        m.form = kCircle;
        m.border_color = s.draw_colors[kPrefControl];
    }
    app.state.selected_point = -1;
    show_current_series(app);
}

std::string describe_edit(const DocumentSnapshot& a, const DocumentSnapshot& b) {
    if (!same_places(a.series, b.series)) {
        const std::string what = describe_series_edit(a.series, b.series);
        if (!what.empty()) return what;
        return "Change points";
    }
    if (b.last_control < 0 && a.last_control >= 0) return "Clear control points";
    if (b.last_control > a.last_control) {
        // An insert moves the points after it; an add leaves every earlier point where it was.
        for (int i = 0; i <= std::min(a.last_control, control_capacity); ++i)
            if (a.control_x[i] != b.control_x[i] || a.control_y[i] != b.control_y[i])
                return "Insert control point";
        return "Add control point";
    }
    if (b.last_control < a.last_control) return "Delete control point";
    if (!same_controls(a, b)) return "Move control point";
    if (a.orthogonal != b.orthogonal) return "Orthogonal";
    if (a.log_scale != b.log_scale) return "Log scale";
    if (!(a.x_axis == b.x_axis) || !(a.y_axis == b.y_axis)) return "Move axes";
    if (a.axis_values != b.axis_values || !same_transform(a, b)) return "Axis values";
    if (a.curve_kind != b.curve_kind || !(a.curve_kinds == b.curve_kinds)) return "Curve type";
    if (a.bspline_order != b.bspline_order || !(a.bspline_orders == b.bspline_orders)) return "Order";
    if (a.tension != b.tension || !(a.tension_box == b.tension_box) || !(a.tension_scroll == b.tension_scroll))
        return "Tension";
    if (!(a.ruler == b.ruler)) return "Ruler";
    if (a.region != b.region) return b.region.empty() ? "Clear region" : "Region";
    if (!same_texts(a.series, b.series)) return "Recal";
    if (!(a.control_table == b.control_table)) return "Recalc";
    return "Edit";
}

void EditHistory::before_event(const App& app) {
    pending_ = take_snapshot(app);
    // Values typed into the axis boxes count once they are applied: a step keeps the values that
    // were in force before it, so undo takes back what was typed with it.
    if (has_settled_) pending_.axis_values = settled_text4_;
    has_pending_ = true;
}

bool EditHistory::after_event(App& app, Gesture gesture) {
    if (!has_pending_) return false;
    has_pending_ = false;
    if (gesture == Gesture::Press) open_drag_ = false;
    if (gesture != Gesture::Key) open_keys_ = false;
    DocumentSnapshot now = take_snapshot(app);
    if (same_document(pending_, now)) {
        if (gesture == Gesture::Release) open_drag_ = false;
        return false;
    }
    std::string label = describe_edit(pending_, now);
    // Everything from a press to its release is one step, named after what it did to the points
    // or the lines rather than after the table row its release writes.
    const bool in_drag = open_drag_ && (gesture == Gesture::DragMove || gesture == Gesture::Release);
    // A step that ends on the saved state is never stretched: the saved state stays one undo away.
    const bool merge = !undo_.empty() && saved_at_ != position_ &&
                       (in_drag || (undo_.back().label == label &&
                                    ((open_keys_ && gesture == Gesture::Key) || runs_together(label))));
    if (merge) {
        Step& top = undo_.back();
        top.after = std::move(now);
        const std::string whole = describe_edit(top.before, top.after);
        if (whole != "Edit") top.label = whole;
        drop_redo();
    } else {
        push({std::move(pending_), std::move(now), std::move(label)});
    }
    open_drag_ = gesture == Gesture::Press || gesture == Gesture::DragMove;
    open_keys_ = gesture == Gesture::Key;
    settled_text4_ = undo_.back().after.axis_values;
    has_settled_ = true;
    return true;
}

void EditHistory::drop_redo() {
    // The steps undone are gone, and with them a saved state that lay among them.
    if (saved_at_ && *saved_at_ > position_) saved_at_.reset();
    redo_.clear();
}

void EditHistory::push(Step step) {
    drop_redo();
    undo_.push_back(std::move(step));
    if (undo_.size() > kLimit) undo_.pop_front();
    ++position_;
}

void EditHistory::record(App& app, DocumentSnapshot before, std::string label, bool reaches_saved) {
    has_pending_ = false;  // the surrounding event keeps no step of its own
    open_drag_ = open_keys_ = false;
    DocumentSnapshot now = take_snapshot(app);
    settled_text4_ = now.axis_values;
    has_settled_ = true;
    push({std::move(before), std::move(now), std::move(label)});
    if (!reaches_saved) saved_at_.reset();
}

std::string EditHistory::undo_text() const {
    return undo_.empty() ? "Undo" : "Undo " + undo_.back().label;
}
std::string EditHistory::redo_text() const {
    return redo_.empty() ? "Redo" : "Redo " + redo_.back().label;
}

void EditHistory::undo(App& app) {
    if (undo_.empty()) return;
    Step step = std::move(undo_.back());
    undo_.pop_back();
    restore_snapshot(app, step.before);
    settled_text4_ = step.before.axis_values;
    has_settled_ = true;
    redo_.push_back(std::move(step));
    open_drag_ = open_keys_ = false;
    --position_;
}

void EditHistory::redo(App& app) {
    if (redo_.empty()) return;
    Step step = std::move(redo_.back());
    redo_.pop_back();
    restore_snapshot(app, step.after);
    settled_text4_ = step.after.axis_values;
    has_settled_ = true;
    undo_.push_back(std::move(step));
    open_drag_ = open_keys_ = false;
    ++position_;
}

void EditHistory::clear() {
    undo_.clear();
    redo_.clear();
    open_drag_ = open_keys_ = false;
    has_pending_ = false;
    has_settled_ = false;
    position_ = 0;
    saved_at_ = 0;
}

}  // namespace kurvex
