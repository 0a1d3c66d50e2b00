#include "workspace/calibration.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "state/transform.h"
#include "workspace/markers_tables.h"

namespace kurvex {

namespace {
constexpr const char* kValueNames[4] = {"x start value", "x end value", "y start value", "y end value"};
constexpr const char* kRefusedHintEnd =
    " The calibration stays as it was until the box holds a value it can take.";

}  // namespace

void compute_transform(App& app) {
    std::array<std::string, 4> faults;
    const std::optional<AxisTransform> t = make_transform(app, &faults);
    for (int i = 0; i < 4; ++i) app.panel.axis_values[i].fault = faults[i];
    if (t) app.state.transform = *t;  // otherwise the previous transform stays in force
    // The pink box alone is easy to miss on a busy panel; a refusal the boxes no longer give
    // leaves the hint box too.
    std::string& hint = app.panel.hint_box.text;
    const bool refusal_shown = hint.find(kRefusedHintEnd) != std::string::npos;
    const auto refused =
        std::find_if(faults.begin(), faults.end(), [](const std::string& f) { return !f.empty(); });
    if (refused != faults.end())
        hint = std::string("The ") + kValueNames[refused - faults.begin()] + " is refused: " + *refused +
               kRefusedHintEnd;
    else if (refusal_shown && t)
        hint = "The axis values are in force.";
    // The tables, and so digitize.txt and spline.txt, show what the calibration in force gives,
    // as the CSV and the clipboard do.
    refresh_tables(app);
}

void put_axis_frame(App& app, const AxisPointsFrame& f) {
    Line& lx = app.image_window.x_axis;
    Line& ly = app.image_window.y_axis;
    lx.X1 = f.x_axis.X1, lx.Y1 = f.x_axis.Y1, lx.X2 = f.x_axis.X2, lx.Y2 = f.x_axis.Y2;
    ly.X1 = f.y_axis.X1, ly.Y1 = f.y_axis.Y1, ly.X2 = f.y_axis.X2, ly.Y2 = f.y_axis.Y2;
    for (int i = 0; i < 4; ++i) {
        app.panel.axis_values[std::size_t(i)].text = f.values[std::size_t(i)];
        app.panel.axis_values[std::size_t(i)].fault.clear();
    }
}

}  // namespace kurvex
