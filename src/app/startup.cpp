#include "app/startup.h"

#include <cmath>

#include "app/curve_settings.h"
#include "app/preferences.h"
#include "app/control_panel.h"
#include "app/main_window.h"
#include "workspace/view_reset.h"
#include "workspace/rescale.h"

namespace kurvex {

void start_program(App& app, StartOptions options) {
    if (options.banner) app.dialogs.message_box(kBannerText, kBannerTitle);
    init_state(app, options.preferences_file);
    // The image window's first load fits the picture area and places the lines.
    app.form1.window.visible = true;
    Picture1_DblClick(app);
    app.Form2.window.visible = true;
    // Both pages share one place; the strip starts on "Digitize", so that page is the one shown.
    TabStrip1_Click(app);
    app.Form3.window.visible = false;
    resize_child(app);
    PictureBox& box = app.form1.Picture1;
    box.height = app.form1.window.height - 2 * box.top;
    box.width = app.form1.window.width - 2 * box.left;
    Picture1_DblClick(app);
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
    s.digitized_x.assign(digitized_capacity + 1, 0.0f);
    s.digitized_y.assign(digitized_capacity + 1, 0.0f);
    if (preferences_file) load_startup_preferences(app);
}

void set_grid_column_widths(Grid& grid) {
    const double w = (grid.width - 350) * 0.4;
    grid.col_width = {static_cast<int>(std::nearbyint(0.5 * w)), static_cast<int>(std::nearbyint(w)),
                      static_cast<int>(std::nearbyint(w))};
}

void init_controls(App& app) {
    const AppState& s = app.state;
    ImageForm& f = app.form1;
    f.Shape1.width = f.Shape1.height = cursor_size;
    f.Shape1.border_color = palette::light_blue;
    f.Shape1.form = kRectangle;
    f.Shape1.visible = false;
    for (Shape& m : f.Shape2) {
        m.width = m.height = 80;
        m.border_color = s.draw_colors[kPrefControl];
        m.form = kCircle;
    }
    for (Shape& m : f.Shape3) {
        m.width = m.height = 50;
        m.border_color = s.draw_colors[kPrefDigitized];
        m.form = kRectangle;
    }
    f.Shape4.filled = true;
    f.Shape4.fill_color = rgb(128, 128, 128);
    f.Shape4.visible = true;
    f.Line_d.color = s.draw_colors[kPrefRuler];
    f.Line_x.color = f.Line_y.color = s.draw_colors[kPrefAxes];

    keep_image_size(app, 0);

    PanelForm& p = app.Form2;
    p.Text3.text = kStartHint;  // no tool is chosen yet: say what to do first
    p.List1.visible = false;
    p.Text2.visible = false;
    p.HScroll1.visible = false;
    p.Label1_0.visible = false;

    p.Grid1.width = 2352;
    p.Grid1.cell(0, 1) = "X";
    p.Grid1.cell(0, 2) = "Y";
    app.state.next_digitized_row = 1;
    set_grid_column_widths(p.Grid1);
    p.Grid2.width = 2292;
    p.Grid2.cell(0, 1) = "Xc";
    p.Grid2.cell(0, 2) = "Yc";
    set_grid_column_widths(p.Grid2);

    p.Combo1.items = {"Cubic spline", "B-spline", "Tension spline"};
    p.Combo1.list_index = 0;
    Combo1_Click(app);

    app.Form3.window.width = 5800;
    app.Form3.window.height = 3600;
    for (int i = 0; i <= last_pref; ++i) {
        app.Form3.Shape1[i].filled = true;
        app.Form3.Shape1[i].visible = true;
        app.Form3.Shape1[i].fill_color = s.draw_colors[i];
    }
}

void set_edit_mode(App& app, int index) { app.state.edit_mode = index; }

}  // namespace kurvex
