/*
 * Runs calibration by axis points as a small state machine kept in app.image_window.axis_points,
 * where the number of marks placed is the current step. start_axis_points activates it. Each press
 * adds a mark, two for x and then two for y, and opens an empty value box; Enter checks the value
 * and stores it before the next step's hint is shown. After the fourth value, apply_axis_points
 * builds the frame through frame_from_axis_points and puts it in force as one undo record. Escape,
 * or cancel_axis_points, drops the marks and leaves the calibration untouched.
 */
#include "workspace/axis_points_entry.h"

#include <array>
#include <cmath>
#include <optional>
#include <string>

#include "model/history.h"
#include "state/axis_drag.h"
#include "state/axis_points.h"
#include "state/transform.h"
#include "workspace/calibration.h"

namespace kurvex {

namespace {

// Indexed by the number of marks already placed, each entry names the point to click next.
constexpr const char* kStepHints[4] = {
    "Axis points: click a point of known value on the x axis (a labelled tick), then type its value "
    "and press Enter. Escape stops.",
    "Axis points: click a second point of known value on the x axis, away from the first.",
    "Axis points: click a point of known value on the y axis.",
    "Axis points: click a second point of known value on the y axis, away from the first.",
};
constexpr const char* kCornerHint =
    " On square axes a click on an x point already placed gives the corner's y value.";

bool square_frame(const App& app) { return app.panel.orthogonal.value == 1; }

void lead_to_next_step(App& app) {
    const std::size_t step = app.image_window.axis_points.marks.size();
    // Counts above three reuse the last hint.
    std::string hint = kStepHints[step < 4 ? step : 3];
    // Step 2 is the first y point, the one that may sit on the corner of the axes.
    if (step == 2 && square_frame(app)) hint += kCornerHint;
    app.panel.hint_box.text = hint;
}

void apply_axis_points(App& app) {
    AxisPointsEntry& e = app.image_window.axis_points;
    std::array<ValuedPoint, 2> xs, ys;
    // Marks 0 and 1 go to the x axis and marks 2 and 3 to the y axis; their texts already passed
    // axis_value_number when Enter took them.
    for (int i = 0; i < 4; ++i) {
        const ValueMark& m = e.marks[std::size_t(i)];
        const ValuedPoint p{m.x, m.y, axis_value_number(m.text).value_or(0.0)};
        (i < 2 ? xs : ys)[std::size_t(i % 2)] = p;
    }
    std::string fault;
    const std::optional<AxisPointsFrame> f =
        frame_from_axis_points(xs, ys, app.panel.log_scale[0].value == 1, app.panel.log_scale[1].value == 1,
                               square_frame(app), &fault);
    // The entry stays active with no marks, so the next press starts again at the first x point.
    if (!f) {
        e.marks.clear();
        e.value_box = TextBox{"", false};
        app.panel.hint_box.text = "These points cannot calibrate: " + fault +
                                  " The calibration stays as it was; click the x points again.";
        return;
    }
    // The snapshot is taken before the frame changes so that undo brings back the old axes.
    const DocumentSnapshot before = take_snapshot(app);
    put_axis_frame(app, *f);
    e = AxisPointsEntry{};
    compute_transform(app);
    show_distance(app);
    app.panel.hint_box.text = "The axes are set from the points: drag their handles or type the values to adjust them.";
    app.history.record(app, before, "Axis points");
}

}  // namespace

void start_axis_points(App& app) {
    app.image_window.axis_points = AxisPointsEntry{};
    app.image_window.axis_points.active = true;
    lead_to_next_step(app);
}

void cancel_axis_points(App& app) {
    // Nothing happens when the entry is not running, so no hint is replaced.
    if (!app.image_window.axis_points.active) return;
    app.image_window.axis_points = AxisPointsEntry{};
    app.panel.hint_box.text = "Axis points stopped: the calibration stays as it was.";
}

void axis_point_press(App& app, float x, float y) {
    AxisPointsEntry& e = app.image_window.axis_points;
    if (!e.active) return;
    // A press while a value is still being typed moves that point.
    if (e.value_box.visible && !e.marks.empty()) e.marks.pop_back();
    // Four marks with no value box open means there is nothing more to place.
    if (e.marks.size() >= 4) return;
    ValueMark m{x, y, e.marks.size() < 2 ? 0 : 1, {}};
    // Only y marks on a square frame snap, and only to the two x marks; when both x marks are
    // within reach, the later one wins.
    if (m.axis == 1 && square_frame(app))
        for (std::size_t i = 0; i < e.marks.size() && i < 2; ++i)
            if (within_reach(app, e.marks[i].x, e.marks[i].y, x, y)) {
                m.x = e.marks[i].x;
                m.y = e.marks[i].y;
            }
    e.marks.push_back(m);
    e.value_box = TextBox{"", true};
    app.panel.hint_box.text = std::string("Type the value of this ") + (m.axis == 0 ? "x" : "y") +
                              " point in the box beside it and press Enter; a click elsewhere moves it.";
}

void axis_point_value_key(App& app, int key_code) {
    AxisPointsEntry& e = app.image_window.axis_points;
    if (!e.active) return;
    // 27 is Escape and 13 is Enter; other keys are ignored.
    if (key_code == 27) {
        cancel_axis_points(app);
        return;
    }
    if (key_code != 13 || !e.value_box.visible || e.marks.empty()) return;
    ValueMark& m = e.marks.back();
    std::string fault;
    const std::optional<double> v = axis_value_number(e.value_box.text, &fault);
    const bool log = app.panel.log_scale[std::size_t(m.axis)].value == 1;
    if (v && log && !(*v > 0)) fault = std::string("A value on a log ") + (m.axis == 0 ? "x" : "y") + " axis must be above 0.";
    // An even count means this is the second point of its axis, which is compared by value with
    // the first: "5" and "5.0" both read as 5 and are refused.
    if (v && fault.empty() && e.marks.size() % 2 == 0) {
        const ValueMark& other = e.marks[e.marks.size() - 2];
        if (axis_value_number(other.text) == v)
            fault = std::string("The two ") + (m.axis == 0 ? "x" : "y") + " points need different values.";
    }
    // A refused value leaves the box open with its text so that it can be corrected.
    if (!fault.empty()) {
        e.value_box.fault = fault;
        app.panel.hint_box.text = fault;
        return;
    }
    m.text = e.value_box.text;
    e.value_box = TextBox{"", false};
    if (e.marks.size() == 4)
        apply_axis_points(app);
    else
        lead_to_next_step(app);
}

}  // namespace kurvex
