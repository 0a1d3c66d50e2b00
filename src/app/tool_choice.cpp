#include "app/tool_choice.h"

#include "app/startup.h"
#include "state/transform.h"
#include "workspace/calibration.h"

namespace kurvex {

const char* tool_hint(int index) {
    static const char* const hints[tool_count] = {
        "Align X-Y reference axes",    "Add digitized point",         "Insert spline control point",
        "Remove digitized point",      "Add spline control point",    "Move spline control point",
        "Delete spline control point", "Measure distance between two points",
        "Trace a curve by its colour"};
    return (index >= 0 && index < tool_count) ? hints[index] : "";
}

void Option1_Click(App& app, int index) {
    if (index < 0 || index >= tool_count) return;
    set_edit_mode(app, index);
    for (int i = 0; i < tool_count; ++i) app.Form2.Option1[i].value = (i == index);
    if (index == Measure)
        app.form1.Line_d.visible = true;
    else if (app.Form3.Check1[kPrefRuler].value != 1)  // the dimmed state 2 counts as off here
        app.form1.Line_d.visible = false;
    if (index != Axis) compute_transform(app);  // any tool but the axis tool commits the axes
    app.Form2.Text3.text = tool_hint(index);
}

}  // namespace kurvex
