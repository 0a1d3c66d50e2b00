/*
 * Checks the state a first start leaves on a 12000 by 9000 frame: the version banner is the first
 * message, editing state is reset, the panel and image window sit side by side, and the picture
 * box fills the image window less its margins, with its size recorded in the state. Default axes
 * are placed at fixed fractions of the box and must map to graph 0 and 1, and the tables, curve
 * list and hidden curve settings get their initial contents. The frame size is set before
 * start_program so that the layout numbers checked below follow from it.
 */
#include <gtest/gtest.h>

#include "support/points.h"
#include "app/startup.h"
#include "state/transform.h"
#include "support/work_dir.h"

namespace kurvex {
namespace {

// Start-up reads and writes the preferences file in the working directory.
using StartupTest = testing::WorkDirTest;

TEST_F(StartupTest, StartsWithBannerDefaultsAndHiddenPreferences) {
    app.frame.window.width = 12000;
    app.frame.window.height = 9000;
    start_program(app);

    // ASSERT stops the test before front() is called on an empty list.
    ASSERT_FALSE(platform.messages.empty());
    EXPECT_EQ(platform.messages.front().text, "Kurvex version 1");
    EXPECT_EQ(platform.messages.front().title, "Kurvex");

    const AppState& s = app.state;
    EXPECT_EQ(s.edit_mode, NoTool);
    EXPECT_EQ(s.last_control, -1);
    EXPECT_EQ(s.series.current().points.size(), 0u);
    EXPECT_EQ(s.tab_control, -1);
    // Tension 10 and the cubic spline are the defaults, and the curve list shows the cubic spline
    // at index 0.
    EXPECT_EQ(s.tension, 10.0);
    EXPECT_EQ(s.curve_kind, CubicSpline);

    // The layout of a first start: panel at the right, image window beside it.
    EXPECT_EQ(app.panel.window.left, 9012);
    // The image window is 9011 wide and ends just before the panel's left edge at 9012; both
    // windows are 8200 high within the 9000 frame.
    EXPECT_EQ(app.image_window.window.width, 9011);
    EXPECT_EQ(app.image_window.window.height, 8200);
    EXPECT_EQ(app.panel.window.height, 8200);
    EXPECT_TRUE(app.image_window.window.visible);
    EXPECT_TRUE(app.panel.window.visible);
    EXPECT_FALSE(app.prefs_window.window.visible);

    // Picture area fills the image window less its margins; sizes recorded.
    const PictureBox& box = app.image_window.picture;
    // The margins are symmetric: with a left margin of 200, the box would be 9011 - 400 = 8611
    // wide.
    EXPECT_EQ(box.width, 9011 - 2 * box.left);
    EXPECT_EQ(box.height, 8200 - 2 * box.top);
    EXPECT_EQ(s.base_width, box.width);
    EXPECT_EQ(s.ref_height, box.height);

    // Default axes: origin (0, 0), x end x = 1, y end y = 1.
    const Line& lx = app.image_window.x_axis;
    const Line& ly = app.image_window.y_axis;
    // The origin sits at a quarter of the width and three quarters of the height, the y axis end
    // at a quarter of the height, and the ruler at mid height; the mapping of these points must
    // give exact 0 and 1 to within 1e-9.
    EXPECT_FLOAT_EQ(lx.X1, box.width / 4);
    EXPECT_FLOAT_EQ(lx.Y1, 3 * box.height / 4);
    EXPECT_FLOAT_EQ(ly.Y2, box.height / 4);
    EXPECT_FLOAT_EQ(app.image_window.ruler.Y1, box.height / 2);
    const GraphPoint o = image_to_graph(app, lx.X1, lx.Y1);
    const GraphPoint xe = image_to_graph(app, lx.X2, lx.Y2);
    const GraphPoint ye = image_to_graph(app, ly.X2, ly.Y2);
    EXPECT_NEAR(o.X, 0, 1e-9);
    EXPECT_NEAR(o.Y, 0, 1e-9);
    EXPECT_NEAR(xe.X, 1, 1e-9);
    EXPECT_NEAR(ye.Y, 1, 1e-9);
    EXPECT_EQ(lx.color, palette::light_red);
    EXPECT_EQ(app.image_window.ruler.color, palette::brown);

    // Tables, curve box and the hidden curve settings.
    EXPECT_EQ(app.panel.point_table.cell(0, 1), "X");
    EXPECT_EQ(app.panel.point_table.cell(0, 2), "Y");
    EXPECT_EQ(app.panel.control_table.cell(0, 1), "Xc");
    EXPECT_EQ(app.panel.control_table.cell(0, 2), "Yc");
    EXPECT_EQ(app.panel.point_table.col_width, (std::array<int, 3>{400, 801, 801}));  // (2352-350)*0.4 = 800.8
    EXPECT_EQ(app.panel.curve_kinds.list_index, 0);
    EXPECT_EQ(app.panel.curve_kinds.items.at(0), "Cubic spline");
    EXPECT_FALSE(app.panel.bspline_orders.visible);
    EXPECT_FALSE(app.panel.tension_box.visible);
    EXPECT_FALSE(app.panel.tension_scroll.visible);
    EXPECT_FALSE(app.panel.setting_caption.visible);
    EXPECT_TRUE(app.panel.digitize_page.visible);
    EXPECT_FALSE(app.panel.spline_page.visible);
    // The six preference swatches already show the draw colors even though the preferences window
    // is hidden.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(app.prefs_window.swatches[i].fill_color, s.draw_colors[i]);
    EXPECT_FALSE(app.image_window.cursor_marker.visible);
    // Control markers are created at start, at least 41 of them, each 80 wide.
    EXPECT_EQ(app.image_window.control_markers[40].width, 80);
}

}  // namespace
}  // namespace kurvex
