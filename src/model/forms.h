#pragma once
// Plain-data models of the window controls that the logic reads and writes.
// The model is the one copy of each control's state; the Qt view only shows it.
// The view finds out what changed by comparing a model with the copy it showed last,
// so core code simply assigns fields.
#include <array>
#include <string>
#include <vector>

#include "model/axis_transform.h"
#include "model/color.h"
#include "model/series.h"

namespace kurvex {

struct Line {
    float X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;  // twips
    bool visible = true;
    Color color = 0;
    bool operator==(const Line&) const = default;
};

enum ShapeForm { kRectangle = 0, kCircle = 3 };

struct Shape {
    float left = 0, top = 0, width = 0, height = 0;  // twips
    bool visible = false;
    int form = kRectangle;
    Color border_color = 0;
    Color fill_color = 0;
    bool filled = false;
    bool operator==(const Shape&) const = default;
};

struct TextBox {
    std::string text;
    bool visible = true;
    bool enabled = true;
    std::string fault;  // why the text cannot be used, empty when it can; shown on the box
    bool operator==(const TextBox&) const = default;
};

struct Label {
    std::string caption;
    bool visible = true;
    bool operator==(const Label&) const = default;
};

struct CheckBox {
    std::string caption;
    int value = 0;  // 0 off, 1 on, 2 dimmed (only a preferences file gives 2)
    bool operator==(const CheckBox&) const = default;
};

struct OptionButton {
    std::string caption;
    bool value = false;
    bool enabled = true;
    bool operator==(const OptionButton&) const = default;
};

struct ComboBox {
    std::vector<std::string> items;
    int list_index = -1;
    bool visible = true;
    bool operator==(const ComboBox&) const = default;
};

struct ListBox {
    std::vector<std::string> items;
    int list_index = -1;  // -1: nothing selected
    bool visible = true;
    bool enabled = true;
    bool operator==(const ListBox&) const = default;
};

struct ScrollBar {
    int value = 100;
    int min = 1, max = 1000, small_change = 5, large_change = 100;
    bool visible = true;
    bool operator==(const ScrollBar&) const = default;
};

struct Frame {
    bool visible = true;
    bool enabled = true;
    bool operator==(const Frame&) const = default;
};

struct TabStrip {
    int selected = 1;  // tabs count from 1
    bool operator==(const TabStrip&) const = default;
};

// A three-column table with a heading row 0. Rows always count the heading row.
struct Grid {
    float width = 0;  // twips
    std::array<int, 3> col_width{0, 0, 0};
    std::vector<std::array<std::string, 3>> cells = std::vector<std::array<std::string, 3>>(2);

    int rows() const { return static_cast<int>(cells.size()); }
    // Growing keeps the rows there were and adds empty ones; shrinking drops the tail.
    void set_rows(int n) { cells.resize(static_cast<std::size_t>(n < 0 ? 0 : n)); }
    std::string& cell(int row, int col) { return cells.at(static_cast<std::size_t>(row)).at(static_cast<std::size_t>(col)); }
    const std::string& cell(int row, int col) const {
        return cells.at(static_cast<std::size_t>(row)).at(static_cast<std::size_t>(col));
    }
    bool operator==(const Grid&) const = default;
};

// One segment of the picture's drawing layer (what redraw_curve draws).
struct Segment {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // twips
    Color color = 0;
    bool operator==(const Segment&) const = default;
};

enum class PointerShape { Arrow, Cross, DiagonalResize };

struct PictureBox {
    float left = 0, top = 0, width = 0, height = 0;  // twips, in the image window
    bool has_picture = false;   // the view holds the pixels; the core knows only that there are some
    int picture_revision = 0;   // bumped whenever a new picture is set or the picture is cleared
    float own_width = 0, own_height = 0;  // twips, the picture's own size (0 without a picture)
    std::vector<Segment> drawing;  // drawing layer, painted over the picture
    bool operator==(const PictureBox&) const = default;
};

struct Window {
    std::string caption;
    float left = 0, top = 0, width = 0, height = 0;  // twips, outer size
    bool visible = true;
    bool operator==(const Window&) const = default;
};

// The frame.
struct MainForm {
    Window window{"Kurvex DEMO", 0, 0, 12000, 9000, true};
    bool grid_checked = false;  // View > "Grid": the calibration grid over the picture
    bool magnifier_checked = false;  // View > "Magnifier": the loupe beside the pointer
    bool ended = false;  // set when the program has been told to end
    std::vector<std::string> recent_files;  // File > Recent, newest first, full paths
    std::string project_file;               // full path of the project last opened or saved, empty when none
};

// A place pressed in "Axis points" calibration and the value typed for it.
struct ValueMark {
    float x = 0, y = 0;  // twips
    int axis = 0;        // 0 the x axis, 1 the y axis
    std::string text;    // the value as typed; empty until its box takes it
    bool operator==(const ValueMark&) const = default;
};

// Calibration by points of known value, while it is under way: the places pressed so far (two on
// the x axis, then two on the y axis) and the small box at the last one that takes its value.
struct AxisPointsEntry {
    bool active = false;
    std::vector<ValueMark> marks;
    TextBox value_box{"", false};
    bool operator==(const AxisPointsEntry&) const = default;
};

// A region under way with the Region tool, in the frame's twips: the corners clicked so far, and
// while the button is held the press a drag spans a rectangle from and the pointer's place.
struct RegionDraft {
    std::vector<ImagePoint> corners;
    bool held = false;
    ImagePoint press, pointer;
    bool operator==(const RegionDraft&) const = default;
};

// A calibration proposed from the chart's own tick labels, shown over the picture until it is
// accepted or put aside. Places are in the picture's own pixels.
struct ProposedTick {
    double px = 0, py = 0;
    std::string label;   // as read; the user may correct it
    std::string fitted;  // the value the fit gives at the tick, as shown
    bool used = false;   // the fit rests on it; a tick left out is shown so
    bool operator==(const ProposedTick&) const = default;
};

struct ProposedAxis {
    bool found = false;  // a scale was fitted
    double from_x = 0, from_y = 0, to_x = 0, to_y = 0;  // the axis line
    std::vector<ProposedTick> ticks;
    bool log = false, doubtful = true;
    double p1x = 0, p1y = 0, v1 = 0, p2x = 0, p2y = 0, v2 = 0;  // two places and their values
    std::string summary;  // "linear, 6 tick labels agree, largest residual 0.0001 px"
    bool operator==(const ProposedAxis&) const = default;
};

struct AxisProposalView {
    bool shown = false;
    ProposedAxis x, y;
    std::string found;  // what the source found, in words
    bool exact = false;  // ticks where a PDF page draws them, not read off pixels
    bool operator==(const AxisProposalView&) const = default;
};

// The image window: picture area, overlay lines, markers and readouts.
struct ImageForm {
    Window window{"Image", 0, 0, 9000, 8000, true};
    PictureBox picture{120, 720, 8000, 6000};
    Line x_axis, y_axis;  // the two reference axes; they share their first end, the origin
    Line ruler;           // the measuring line of the Measure tool
    AxisPointsEntry axis_points;  // calibration by points of known value, while under way
    RegionDraft region_draft;     // a region being drawn, until it is closed
    AxisProposalView proposal;    // axes proposed from the tick labels, until accepted or put aside
    Shape cursor_marker;           // where the keyboard cursor is
    std::array<Shape, 41> control_markers;  // control points 0..40
    Shape color_swatch;            // the colour under the pointer
    TextBox graph_readout;         // graph coordinates under the pointer ("X-Y ")
    TextBox color_readout;         // the colour under the pointer, as numbers
    TextBox twips_readout;         // the pointer's place in twips ("Twip")
    Label caption;                 // the picture's path and size
    PointerShape pointer = PointerShape::Arrow;  // pointer over the window outside the picture
    // What a fitted box leaves free of the window's outer size (twips): frame, title bar, readouts
    // and the margins around the box. The view measures it; 0 leaves twice the box's offsets.
    float fit_margin_width = 0, fit_margin_height = 0;
};

// The control panel.
struct PanelForm {
    Window window{"Control panel", 0, 0, 2868, 7536, true};
    TabStrip tabs;
    Frame spline_page;
    Frame digitize_page;
    std::array<OptionButton, 11> tools{  // one for each pointer tool, in EditMode order
        OptionButton{"Axis"},   OptionButton{"Add point"}, OptionButton{"Insert "},
        OptionButton{"Delete"},
        OptionButton{"Add "},   OptionButton{"Move"},      OptionButton{"Delete"},
        OptionButton{"Measure"}, OptionButton{"Trace"},     OptionButton{"Markers"},
        OptionButton{"Region"}};
    CheckBox orthogonal{"Orthogonal", 1};
    std::array<CheckBox, 2> log_scale{CheckBox{"log"}, CheckBox{"log"}};  // the x and the y axis
    TextBox distance_box;          // the ruler's length in graph units
    TextBox tension_box{"10.0", false};
    TextBox hint_box;
    TextBox trace_tolerance{"30"};  // how far a pixel's colour may be from the traced curve's
    TextBox trace_count{"100"};     // how many points a trace spreads evenly in x
    // How a trace spreads its points: evenly in x (as many as trace_count), in every column, or
    // at the curve's corners.
    ComboBox trace_spacing{{"evenly in x", "every column", "corners"}, 0};
    CheckBox follow_loops{"Follow loops"};  // a trace follows a curve that turns back in x
    // x start, x end, y start, y end
    std::array<TextBox, 4> axis_values{TextBox{"0.00"}, TextBox{"1.00"}, TextBox{"0.00"}, TextBox{"1.00"}};
    Grid point_table;    // digitized points
    PointList point_table_points;  // the points point_table's rows were last written from
    Grid control_table;  // control points
    ComboBox curve_kinds;
    ListBox bspline_orders{{}, -1, false};
    ScrollBar tension_scroll;
    Label setting_caption{"Tension", false};  // over the order list or the tension box
};

// The preferences window.
struct PrefsForm {
    Window window{"Preference", 0, 0, 5800, 3600, false};
    std::array<CheckBox, 6> switches{CheckBox{"Digitized points", 1}, CheckBox{"Spline control points", 1},
                                   CheckBox{"Control polylines", 1}, CheckBox{"Spline curve", 1},
                                   CheckBox{"Ruler", 1},             CheckBox{"Axes", 1}};
    std::array<Shape, 6> swatches;  // fill_color is the pending colour
};

}  // namespace kurvex
