#pragma once
// Undo and redo from plain data: a step is a snapshot of the document's part of the state, taken
// before an event and kept when the event changed it.
#include <array>
#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "model/app_state.h"
#include "model/forms.h"

namespace kurvex {

struct App;

// The document: the calibration, the points, the curve and its settings, and the controls that
// show them. The tool, the cursor, the picture and the preferences are not part of it.
struct DocumentSnapshot {
    AxisTransform transform;
    // Points and curve. The series share their points with the document and the other steps.
    SeriesSet series;
    std::array<float, control_capacity + 1> control_x{}, control_y{};
    int last_control = -1;
    std::array<double, curve_capacity + 1> curve_x{}, curve_y{};
    double curve_last = 0;
    int curve_kind = CubicSpline;
    double tension = 10;
    int bspline_order = 0;
    // What shows them.
    Line x_axis, y_axis, ruler;
    std::array<Shape, 41> control_markers;
    std::vector<Segment> drawing;
    std::array<TextBox, 4> axis_values;
    CheckBox orthogonal;
    std::array<CheckBox, 2> log_scale;
    TextBox distance, tension_box;
    Grid control_table;  // the points' table is drawn from the series
    ComboBox curve_kinds;
    ListBox bspline_orders;
    ScrollBar tension_scroll;
    Label order_label;
    // The frame the positions are kept in (the box at its reference size): a new picture brings
    // its own, which an undo of the load takes back with the positions.
    float ref_width = 0, ref_height = 0;
    std::vector<ImagePoint> region;  // where Trace and Markers look, when the user drew it

    bool operator==(const DocumentSnapshot&) const = default;
};

DocumentSnapshot take_snapshot(const App& app);

// Whether two snapshots differ in the document itself; the looks of a highlighted marker under
// the pointer do not count.
bool same_document(const DocumentSnapshot& a, const DocumentSnapshot& b);

// Puts a snapshot in force. Positions are kept in the document's frame, which no zoom or resize
// changes, so a step taken before either lands on the same features as it is.
void restore_snapshot(App& app, const DocumentSnapshot& snapshot);

// What an edit did, in the words of the Edit menu ("Add point", "Move axes").
std::string describe_edit(const DocumentSnapshot& before, const DocumentSnapshot& after);

// How an event joins the steps before it: a drag is one step from its press to its release, and a
// run of keyboard nudges of the same kind is one step.
enum class Gesture { Single, Press, DragMove, Release, Key };

class EditHistory {
public:
    static constexpr std::size_t kLimit = 500;

    // Around every event that may change the document.
    void before_event(const App& app);
    // True when the event changed the document (a step was kept or merged).
    bool after_event(App& app, Gesture gesture);

    bool can_undo() const { return !undo_.empty(); }
    bool can_redo() const { return !redo_.empty(); }
    // "Undo Add point", or "Undo" when there is nothing to undo.
    std::string undo_text() const;
    std::string redo_text() const;
    void undo(App& app);
    void redo(App& app);
    // A new document (a project opened, the picture and the work on it cleared): an empty history
    // whose state counts as saved.
    void clear();

    // An edit made outside the before/after bracket, as one step from `before` to the state now,
    // called `label` in the Edit menu. It takes the place of the step the surrounding event would
    // keep. A step that changes what no undo takes back (the picture shown) leaves the saved state
    // behind for good: `reaches_saved` false.
    void record(App& app, DocumentSnapshot before, std::string label, bool reaches_saved = true);

    // The document changed since it was opened or saved: the history stands elsewhere than at the
    // step that was saved (undo and redo back to it count as saved, like an undo stack's clean index).
    bool modified() const { return !saved_at_ || *saved_at_ != position_; }
    // The state now is what a project file holds.
    void mark_saved() { saved_at_ = position_; }

private:
    struct Step {
        DocumentSnapshot before, after;
        std::string label;
    };
    DocumentSnapshot pending_;
    bool has_pending_ = false;
    bool open_drag_ = false;  // the last step can still take the moves of its drag
    bool open_keys_ = false;  // the last step can still take more nudges
    std::array<TextBox, 4> settled_text4_;
    bool has_settled_ = false;
    std::deque<Step> undo_;
    std::vector<Step> redo_;
    // Steps applied since the history began (undo goes down one, redo up one), and where the
    // saved state stands on that count; nothing once no undo or redo can reach it again.
    long long position_ = 0;
    std::optional<long long> saved_at_ = 0;

    void push(Step step);
    void drop_redo();
};

}  // namespace kurvex
