#include <QAccessible>
#include <QCheckBox>
#include <QLineEdit>
#include <QTest>

#include "qt/convert.h"
#include "qt/window_fixture.h"
#include "state/calibration_grid.h"
#include "state/transform.h"

namespace kurvex::qt {
namespace {

// Whether a pixel within one of (x, y) shows the grid colour.
bool grid_shows_near(PictureArea* area, double x, double y) {
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy) {
            const auto c = area->color_at_px(static_cast<int>(std::lround(x)) + dx, static_cast<int>(std::lround(y)) + dy);
            if (c && from_qcolor(*c) == kGridColor) return true;
        }
    return false;
}

TEST_F(WindowTest, TheLogBoxesAndTheGridReachTheCore) {
    App& app = window->app();
    ControlPanel* panel = window->control_panel();
    QCheckBox* log_y = nullptr;
    for (QCheckBox* box : panel->findChildren<QCheckBox*>())
        if (box->accessibleName() == "Log y axis") log_y = box;
    ASSERT_NE(log_y, nullptr);
    EXPECT_EQ(log_y->text(), "log");
    // Beside the y value row, overlapping none of the page's other controls.
    for (QWidget* other : log_y->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (other != log_y && other->isVisible()) {
            EXPECT_FALSE(other->geometry().intersects(log_y->geometry())) << ss(other->objectName());
        }
    }
    EXPECT_LE(log_y->geometry().right(), log_y->parentWidget()->width());
    EXPECT_GE(log_y->geometry().width(), log_y->sizeHint().width());

    // Ticking it with the default values (0 and 1) is refused, and the box with 0 says so.
    QTest::mouseClick(log_y, Qt::LeftButton);
    EXPECT_EQ(app.panel.log_scale[1].value, 1);
    EXPECT_FALSE(app.state.transform.y_log);
    QLineEdit* y_start = panel->findChild<QLineEdit*>("Text4_2");
    ASSERT_NE(y_start, nullptr);
    EXPECT_FALSE(y_start->toolTip().isEmpty());

    app.panel.axis_values[2].text = "1";
    app.panel.axis_values[3].text = "1000";
    app.panel.log_scale[1].value = 0;
    window->sync();
    QTest::mouseClick(log_y, Qt::LeftButton);
    EXPECT_TRUE(app.state.transform.y_log);
    EXPECT_TRUE(y_start->toolTip().isEmpty());

    // View > Grid draws the lines where graph_to_image puts their values.
    QAction* grid = menu_item(window->menuBar(), "menu_view_grid");
    ASSERT_NE(grid, nullptr);
    EXPECT_TRUE(grid->isCheckable());
    EXPECT_FALSE(grid->isChecked());
    grid->trigger();
    EXPECT_TRUE(app.frame.grid_checked);
    EXPECT_TRUE(grid->isChecked());
    QApplication::processEvents();
    PictureArea* area = window->image_window()->picture();
    const AxisTransform t = app.state.transform;
    const std::vector<GridLine> lines = calibration_grid(app);
    ASSERT_GE(lines.size(), 10u);
    for (const GridLine& g : lines) {
        if (g.value == (g.constant_x ? 0 : 1)) continue;  // under the axis lines, drawn over the grid
        // A point of the line's value, the other coordinate taken a third of the way along it.
        const GraphPoint along = image_to_graph(t, g.x1 + (g.x2 - g.x1) / 3, g.y1 + (g.y2 - g.y1) / 3);
        const auto p = g.constant_x ? graph_to_image(t, g.value, along.Y) : graph_to_image(t, along.X, g.value);
        ASSERT_TRUE(p);
        EXPECT_TRUE(grid_shows_near(area, to_px(p->x), to_px(p->y))) << g.label;
    }
    // Between lines there is no grid.
    const auto between = graph_to_image(t, 0.05, 3.3);  // off every line, whatever the steps
    ASSERT_TRUE(between);
    EXPECT_FALSE(grid_shows_near(area, to_px(between->x), to_px(between->y)));

    grid->trigger();
    QApplication::processEvents();
    const auto on_line = graph_to_image(t, 0.13, lines.front().constant_x ? 10.0 : lines.front().value);
    EXPECT_FALSE(grid_shows_near(area, to_px(on_line->x), to_px(on_line->y)));
}

}  // namespace
}  // namespace kurvex::qt
