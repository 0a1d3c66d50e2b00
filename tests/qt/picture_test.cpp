#include <QRadioButton>
#include <QTableView>
#include <QTest>

#include "qt/convert.h"
#include "qt/window_fixture.h"
#include "workspace/tool_choice.h"

namespace kurvex::qt {
namespace {

// Whether the left outline of a shape shows in a colour, looking a pixel either side of its edge.
bool outline_shows(PictureArea* area, const Shape& m, Color color) {
    const int y = to_px_i(m.top + m.height / 2);
    for (int x = to_px_i(m.left) - 1; x <= to_px_i(m.left) + 1; ++x) {
        const auto c = area->color_at_px(x, y);
        if (c && from_qcolor(*c) == color) return true;
    }
    return false;
}

TEST_F(WindowTest, APressOnThePictureAddsAMarkerAndARow) {
    App& app = window->app();
    QRadioButton* add = window->control_panel()->findChild<QRadioButton*>("Option1_1");
    ASSERT_NE(add, nullptr);
    QTest::mouseClick(add, Qt::LeftButton);
    ASSERT_EQ(app.state.edit_mode, AddPoint);

    PictureArea* area = window->image_window()->picture();
    const QPoint at(150, 120);
    QTest::mouseClick(area, Qt::LeftButton, Qt::NoModifier, at);
    QApplication::processEvents();

    QTableView* grid = window->control_panel()->grid1();
    ASSERT_EQ(grid->model()->rowCount(), 1);
    EXPECT_EQ(grid->model()->index(0, 0).data().toString(), "1");
    EXPECT_FALSE(grid->model()->index(0, 1).data().toString().isEmpty());
    EXPECT_TRUE(app.form1.Shape3[1].visible);
    // The marker's outline is painted, in the digitized-point colour, around the press.
    EXPECT_TRUE(outline_shows(area, app.form1.Shape3[1], app.state.draw_colors[kPrefDigitized]));
}

TEST_F(WindowTest, ArrowKeysMoveTheCursorMarker) {
    App& app = window->app();
    PictureArea* area = window->image_window()->picture();
    QTest::mouseMove(area, QPoint(100, 100));
    QApplication::processEvents();
    const float x0 = app.state.cursor_x;
    area->setFocus();
    QTest::keyClick(area, Qt::Key_Right);
    EXPECT_FLOAT_EQ(app.state.cursor_x, x0 + 3);
    QTest::keyClick(area, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_FLOAT_EQ(app.state.cursor_x, x0 + 93);
    EXPECT_TRUE(app.form1.Shape1.visible);
    QApplication::processEvents();
    // The blue cursor marker is painted where the cursor now is.
    EXPECT_TRUE(outline_shows(area, app.form1.Shape1, palette::light_blue));
}

}  // namespace
}  // namespace kurvex::qt
