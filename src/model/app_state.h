#pragma once
// The one program-wide state record.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/axis_transform.h"
#include "model/color.h"
#include "model/series.h"
#include "model/vector_page.h"

namespace kurvex {

enum EditMode : int {
    NoTool = -1,
    Axis = 0,
    AddPoint = 1,
    InsertControl = 2,
    RemovePoint = 3,
    AddControl = 4,
    MoveControl = 5,
    DeleteControl = 6,
    Measure = 7,
    Trace = 8,
    Markers = 9,
    Region = 10,
};

// The pointer tools, one button each on the panel.
constexpr int tool_count = 11;

// A handle on the picture that a press can take and drag.
enum class Handle : int {
    None,
    Origin,
    XAxisEnd,
    YAxisEnd,
    RulerFirst,
    RulerSecond,
    RulerMiddle,
    Control,  // the control point numbered grabbed_control
    Point,    // the selected digitized point of the current series
};

enum CurveKind : int { CubicSpline = 0, BSpline = 1, TensionSpline = 2 };

// Indices of the six drawing preferences.
enum PrefIndex : int {
    kPrefDigitized = 0,
    kPrefControl = 1,
    kPrefPolyline = 2,
    kPrefCurve = 3,
    kPrefRuler = 4,
    kPrefAxes = 5,
};

constexpr int hit_tolerance = 240;
constexpr int cursor_size = 100;
// The points the "[digitized coordinates]" lines of a project hold, which every reader of the
// format takes; more go into the project's series section.
constexpr int digitized_capacity = 100;
// The most points a project holds in all its series: far more than any figure has, and within
// what a project file and the tables can carry.
constexpr std::size_t kMaxProjectPoints = 1000000;
// The most series a project holds.
constexpr std::size_t kMaxProjectSeries = 1000;
// The points one trace adds at most.
constexpr int kTracePoints = 100;
constexpr int control_capacity = 40;
constexpr int curve_capacity = 200;
constexpr int last_pref = 5;

struct AppState {
    // The calibration in force, set by compute_transform or by opening a project.
    AxisTransform transform;

    // The digitized points, in as many series as the figure has; the tools fill the current one.
    SeriesSet series;

    // Control points 0..last_control.
    std::array<float, control_capacity + 1> control_x{};
    std::array<float, control_capacity + 1> control_y{};
    int last_control = -1;

    // Sampled curve points 0..floor(curve_last); curve_last may hold a fraction (200/3).
    std::array<double, curve_capacity + 1> curve_x{};
    std::array<double, curve_capacity + 1> curve_y{};
    double curve_last = 0;

    // Where Trace and Markers look, in the frame, when the user drew it: a polygon of three or more
    // corners. Empty: inside the plot area the axes span.
    std::vector<ImagePoint> region;

    // Editing.
    int edit_mode = NoTool;
    int selected_control = 0;
    int next_handle = 0;
    int tab_control = -1;
    float cursor_x = 0, cursor_y = 0;
    bool control_markers_shown = false;
    // From a press on the picture to its release: the handle the pointer took, which follows it
    // however far it moves between two events.
    bool pointer_held = false;
    Handle grabbed = Handle::None;
    int grabbed_control = -1;
    // The digitized point of the current series that the picture and the table highlight, and that
    // a drag, the arrow keys or Delete edit; -1 when none.
    long selected_point = -1;

    // Curve settings.
    int curve_kind = CubicSpline;
    double tension = 10.0;
    int bspline_order = 0;

    // Picture sizes and file.
    double base_width = 0, base_height = 0;
    float ref_width = 0, ref_height = 0;
    std::string image_file;

    // The paths of the PDF page the picture was rendered from, when it was; shared, never edited.
    std::shared_ptr<const VectorPage> vector_page;

    // Committed drawing colours, by preference index.
    std::array<Color, 6> draw_colors{palette::green,      palette::light_red, palette::green,
                                     palette::light_blue, palette::brown,     palette::light_red};
};

}  // namespace kurvex
