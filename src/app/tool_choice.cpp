#include "app/tool_choice.h"

#include "app/startup.h"
#include "state/transform.h"
#include "workspace/calibration.h"
#include "workspace/axis_points_entry.h"

namespace kurvex {

const char* tool_hint(int index) {
    static const char* const hints[tool_count] = {
        "Align X-Y reference axes",    "Add digitized point",         "Insert spline control point",
        "Remove digitized point",      "Add spline control point",    "Move spline control point",
        "Delete spline control point", "Measure distance between two points",
        "Trace a curve by its colour",  "Find every marker like the one pressed",
        "Region: drag a rectangle over the part of the chart to trace in, or click its corners one by "
        "one and close them with a double click or a click on the first corner"};
    return (index >= 0 && index < tool_count) ? hints[index] : "";
}

void choose_tool(App& app, int index) {
    if (index < 0 || index >= tool_count) return;
    app.image_window.axis_points = AxisPointsEntry{};  // a tool chosen ends a calibration by points
    app.image_window.region_draft = RegionDraft{};     // and a region left unclosed
    set_edit_mode(app, index);
    for (int i = 0; i < tool_count; ++i) app.panel.tools[i].value = (i == index);
    if (index == Measure)
        app.image_window.ruler.visible = true;
    else if (app.prefs_window.switches[kPrefRuler].value != 1)  // the dimmed state 2 counts as off here
        app.image_window.ruler.visible = false;
    if (index != Axis) compute_transform(app);  // any tool but the axis tool commits the axes
    app.panel.hint_box.text = tool_hint(index);
}

}  // namespace kurvex
