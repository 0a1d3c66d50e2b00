#include "app/curve_settings.h"

#include "app/control_panel.h"

#include <string>

#include "workspace/curve_driver.h"
#include "curves/rounding.h"
#include "files/number_text.h"

namespace kurvex {
namespace {

void regenerate(App& app) {
    generate_curve(app);
    redraw_curve(app);
}

// The scroll bar's position changed: by its thumb, its arrows, its track or a key. The view
// reports each change after it has happened, so the position read is the new one.
void tension_from_scroll_bar(App& app) {
    PanelForm& panel = app.Form2;
    app.state.tension = panel.HScroll1.value / 10.0;
    panel.Text2.text = format_number(app.state.tension, "#####.##");
    Text2_Change(app);  // setting the box's text counts as an edit of it
    regenerate(app);
}

}  // namespace

void Combo1_Click(App& app) {
    PanelForm& panel = app.Form2;
    app.state.curve_kind = panel.Combo1.list_index;
    switch (app.state.curve_kind) {
        case CubicSpline:
            panel.List1.visible = false;
            panel.Text2.visible = false;
            panel.HScroll1.visible = false;
            panel.Label1_0.visible = false;
            break;
        case BSpline:
            panel.List1.visible = true;
            panel.Text2.visible = false;
            panel.Text2.enabled = false;
            panel.HScroll1.visible = false;
            panel.Label1_0.visible = true;
            panel.Label1_0.caption = "Order";
            break;
        case TensionSpline:
            panel.List1.visible = false;
            panel.Text2.visible = true;
            panel.Text2.enabled = true;
            panel.HScroll1.visible = true;
            panel.Label1_0.visible = true;
            panel.Label1_0.caption = "Tension";
            break;
        default:
            break;  // nothing selected: the controls stay as they are
    }
    regenerate(app);
}

void List1_Click(App& app) {
    regenerate(app);
}

void List1_MouseMove(App& app) { show_panel_hint(app, "List1"); }

void Text2_Change(App& app) {
    PanelForm& panel = app.Form2;
    const auto read = try_read_leading_number(panel.Text2.text);
    if (!read) return;  // a number too large to convert: nothing changes
    const double v = *read;
    double& tension = app.state.tension;
    tension = v;
    if (v < 0.1) tension = 0.1;
    if (v > 100) tension = 100;
    panel.HScroll1.value = round_half_even(10 * tension);
    regenerate(app);
}

void Text2_MouseMove(App& app) { show_panel_hint(app, "Text2"); }

void HScroll1_Scroll(App& app) {
    tension_from_scroll_bar(app);
}


}  // namespace kurvex
