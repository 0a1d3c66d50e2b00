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
    PanelForm& panel = app.panel;
    app.state.tension = panel.tension_scroll.value / 10.0;
    panel.tension_box.text = format_number(app.state.tension, "#####.##");
    tension_typed(app);  // setting the box's text counts as an edit of it
    regenerate(app);
}

}  // namespace

void curve_kind_chosen(App& app) {
    PanelForm& panel = app.panel;
    app.state.curve_kind = panel.curve_kinds.list_index;
    switch (app.state.curve_kind) {
        case CubicSpline:
            panel.bspline_orders.visible = false;
            panel.tension_box.visible = false;
            panel.tension_scroll.visible = false;
            panel.setting_caption.visible = false;
            break;
        case BSpline:
            panel.bspline_orders.visible = true;
            panel.tension_box.visible = false;
            panel.tension_box.enabled = false;
            panel.tension_scroll.visible = false;
            panel.setting_caption.visible = true;
            panel.setting_caption.caption = "Order";
            break;
        case TensionSpline:
            panel.bspline_orders.visible = false;
            panel.tension_box.visible = true;
            panel.tension_box.enabled = true;
            panel.tension_scroll.visible = true;
            panel.setting_caption.visible = true;
            panel.setting_caption.caption = "Tension";
            break;
        default:
            break;  // nothing selected: the controls stay as they are
    }
    regenerate(app);
}

void bspline_order_chosen(App& app) {
    regenerate(app);
}

void bspline_orders_hovered(App& app) { show_panel_hint(app, "List1"); }

void tension_typed(App& app) {
    PanelForm& panel = app.panel;
    const auto read = try_read_leading_number(panel.tension_box.text);
    if (!read) return;  // a number too large to convert: nothing changes
    const double v = *read;
    double& tension = app.state.tension;
    tension = v;
    if (v < 0.1) tension = 0.1;
    if (v > 100) tension = 100;
    panel.tension_scroll.value = round_half_even(10 * tension);
    regenerate(app);
}

void tension_box_hovered(App& app) { show_panel_hint(app, "Text2"); }

void tension_scrolled(App& app) {
    tension_from_scroll_bar(app);
}


}  // namespace kurvex
