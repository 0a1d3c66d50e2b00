/*
 * Brings the program up: start_program shows the banner, fills the state record through
 * init_state, lays out and shows the windows, then puts the controls in their first state with
 * init_controls. init_state must run before init_controls, which reads the draw colours and the
 * curve kind from the state. The view is reset twice: once on the windows as they open, and once
 * after the picture box has been sized to the image window.
 */
#include "app/startup.h"

#include <cmath>

#include "app/curve_settings.h"
#include "app/preferences.h"
#include "app/control_panel.h"
#include "app/main_window.h"
#include "workspace/view_reset.h"
#include "workspace/document_frame.h"

namespace kurvex {

void start_program(App& app, StartOptions options) {
    if (options.banner) app.dialogs.message_box(kBannerText, kBannerTitle);
    init_state(app, options.preferences_file);
    // The image window's first load fits the picture area and places the lines.
    app.image_window.window.visible = true;
    reset_view(app);
    app.panel.window.visible = true;
    // Both pages share one place; the strip starts on "Digitize", so that page is the one shown.
    show_chosen_page(app);
    app.prefs_window.window.visible = false;
    arrange_windows(app);
    PictureBox& box = app.image_window.picture;
    // The picture box keeps the same margin on both sides, so its top and left offsets are
    // doubled. The second reset_view then fits the view to this new size.
    box.height = app.image_window.window.height - 2 * box.top;
    box.width = app.image_window.window.width - 2 * box.left;
    reset_view(app);
    init_controls(app);
}

void init_state(App& app, bool preferences_file) {
    AppState& s = app.state;
    s.next_handle = 0;
    s.last_control = -1;
    s.tab_control = -1;
    s.curve_kind = CubicSpline;
    s.edit_mode = NoTool;
    s.tension = 10.0;
    s.curve_last = 0;
    s.curve_x.fill(0);
    s.curve_y.fill(0);
    s.control_x.fill(0);
    s.control_y.fill(0);
    // A single default series replaces whatever series there were.
    s.series.reset(default_series(0));
    s.region.clear();
    // Read last, so any start value above that the preferences set is not overwritten.
    if (preferences_file) load_startup_preferences(app);
}

void set_table_column_widths(Grid& grid) {
    // Example: a width of 2352 gives w = 800.8, so the columns are 400, 801 and 801. These add up
    // to 2002, the width less 350.
    const double w = (grid.width - 350) * 0.4;
    grid.col_width = {static_cast<int>(std::nearbyint(0.5 * w)), static_cast<int>(std::nearbyint(w)),
                      static_cast<int>(std::nearbyint(w))};
}

void init_controls(App& app) {
    const AppState& s = app.state;
    ImageForm& f = app.image_window;
    f.cursor_marker.width = f.cursor_marker.height = cursor_size;
    f.cursor_marker.border_color = palette::light_blue;
    f.cursor_marker.form = kRectangle;
    f.cursor_marker.visible = false;
    for (Shape& m : f.control_markers) {
        m.width = m.height = 80;
        m.border_color = s.draw_colors[kPrefControl];
        m.form = kCircle;
    }
    f.color_swatch.filled = true;
    f.color_swatch.fill_color = rgb(128, 128, 128);
    f.color_swatch.visible = true;
    f.ruler.color = s.draw_colors[kPrefRuler];
    f.x_axis.color = f.y_axis.color = s.draw_colors[kPrefAxes];

    record_base_size(app);

    PanelForm& p = app.panel;
    p.hint_box.text = kStartHint;  // no tool is chosen yet: say what to do first
    p.bspline_orders.visible = false;
    p.tension_box.visible = false;
    p.tension_scroll.visible = false;
    p.setting_caption.visible = false;

    p.point_table.width = 2352;
    p.point_table.cell(0, 1) = "X";
    p.point_table.cell(0, 2) = "Y";
    set_table_column_widths(p.point_table);
    p.control_table.width = 2292;
    p.control_table.cell(0, 1) = "Xc";
    p.control_table.cell(0, 2) = "Yc";
    set_table_column_widths(p.control_table);

    p.curve_kinds.items = {"Cubic spline", "B-spline", "Tension spline"};
    // Index 0 matches the CubicSpline kind set in init_state. curve_kind_chosen then brings the
    // panel in line with it.
    p.curve_kinds.list_index = 0;
    curve_kind_chosen(app);

    app.prefs_window.window.width = 5800;
    app.prefs_window.window.height = 3600;
    // The bound last_pref is inclusive, so every preference colour, the last included, gets a
    // filled swatch.
    for (int i = 0; i <= last_pref; ++i) {
        app.prefs_window.swatches[i].filled = true;
        app.prefs_window.swatches[i].visible = true;
        app.prefs_window.swatches[i].fill_color = s.draw_colors[i];
    }
}

void set_edit_mode(App& app, int index) { app.state.edit_mode = index; }

}  // namespace kurvex
