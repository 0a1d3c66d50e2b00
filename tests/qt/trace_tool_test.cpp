// The Trace tool in the window: its button, and a press on the sample chart's curve that fills
// the table through the picture's own pixels.
#include <QRadioButton>
#include <QTableView>
#include <QTest>

#include "qt/window_fixture.h"

namespace kurvex::qt {
namespace {

TEST_F(WindowTest, ATracePressOnTheCurveFillsTheTable) {
    App& app = window->app();
    const std::string sample = std::string(KURVEX_SOURCE_DIR) + "/examples/sample-chart.jpg";
    window->platform().intercept_file_dialog = [&](const FileDialogRequest&, bool) {
        return std::optional<std::string>(sample);
    };
    menu_item(window->menuBar(), "Menu_file_loadimage")->trigger();
    QApplication::processEvents();

    QRadioButton* trace = window->control_panel()->findChild<QRadioButton*>("Option1_8");
    ASSERT_NE(trace, nullptr);
    EXPECT_EQ(trace->text(), "Trace");
    QTest::mouseClick(trace, Qt::LeftButton, Qt::NoModifier, QPoint(5, trace->height() / 2));
    ASSERT_EQ(app.state.edit_mode, Trace);
    EXPECT_EQ(app.Form2.Text3.text, "Trace a curve by its colour");

    // The orange curve crosses pixel (340, 227) of the 640 x 480 chart.
    PictureArea* area = window->image_window()->picture();
    const QPoint on_curve(int(340 * area->width() / 640.0), int(227 * area->height() / 480.0));
    QTest::mouseClick(area, Qt::LeftButton, Qt::NoModifier, on_curve);
    QApplication::processEvents();

    QTableView* grid = window->control_panel()->grid1();
    EXPECT_EQ(app.state.next_digitized_row, 101);
    EXPECT_EQ(grid->model()->rowCount(), 100);
    EXPECT_FALSE(grid->model()->index(99, 1).data().toString().trimmed().isEmpty());
    EXPECT_EQ(app.Form2.Text3.text, "Trace: 100 points added along the curve.");
    EXPECT_EQ(menu_item(window->menuBar(), "menu_edit_undo")->text(), "Undo Trace");
}

}  // namespace
}  // namespace kurvex::qt
