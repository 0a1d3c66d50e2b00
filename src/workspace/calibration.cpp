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

}  // namespace kurvex
