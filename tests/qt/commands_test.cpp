/*
 * Drives the main window through its menus and the mouse to check three commands end to end.
 * Saving digitized points writes digitize.txt in a fixed layout. Clicks with the control tool
 * produce curve segments that are actually painted in the curve colour. The axis-points command
 * asks for a value at each click in an inline box beside the point and ends with a working
 * calibration.
 */
#include <QFile>
#include <QLineEdit>
#include <QMenuBar>
#include <QTest>

#include "qt/convert.h"
#include "qt/window_fixture.h"
#include "workspace/pointer_tools.h"
#include "app/tool_choice.h"
#include "state/transform.h"
#include "workspace/document_frame.h"

namespace kurvex::qt {
namespace {

TEST_F(WindowTest, SaveDigitizeFromTheMenuWritesTheFile) {
    App& app = window->app();
    choose_tool(app, AddPoint);
    picture_press(app, 1, 0, app.image_window.x_axis.X2, app.image_window.x_axis.Y2);  // the x-axis end: (1, 0)
    window->sync();
    menu_item(window->menuBar(), "menu_save_digitize")->trigger();
    QFile f(dir.filePath("digitize.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // CRLF line ends, a bracketed header line, then the point's X and Y.
    EXPECT_EQ(f.readAll(), QByteArray("[digitized point]\r\n1.0           0.0\r\n"));
}

TEST_F(WindowTest, TheDrawnCurveReachesThePictureArea) {
    App& app = window->app();
    choose_tool(app, AddControl);
    PictureArea* area = window->image_window()->picture();
    const QPoint points[] = {{60, 200}, {150, 80}, {260, 200}};
    for (QPoint p : points) QTest::mouseClick(area, Qt::LeftButton, Qt::NoModifier, p);
    QApplication::processEvents();
    ASSERT_EQ(app.state.last_control, 2);
    ASSERT_FALSE(app.image_window.picture.drawing.empty());
    // The middle of each curve segment shows on screen in the curve colour.
    int found = 0;
    // Segment ends are in twips, so each midpoint goes through to_px_i before the pixel is read;
    // segments drawn in other colours are skipped.
    for (const Segment& s : app.image_window.picture.drawing) {
        if (s.color != app.state.draw_colors[kPrefCurve]) continue;
        const int x = to_px_i((s.x1 + s.x2) / 2), y = to_px_i((s.y1 + s.y2) / 2);
        const auto c = area->color_at_px(x, y);
        // color_at_px can return nothing, and such a point is not counted.
        if (c && from_qcolor(*c) == app.state.draw_colors[kPrefCurve]) ++found;
    }
    // More than 20 matches means many segments reached the screen, not just one.
    EXPECT_GT(found, 20) << "curve pixels painted in the curve colour";
}

TEST_F(WindowTest, AxisPointsTakeTheirValuesInABoxAtEachPoint) {
    App& app = window->app();
    app.panel.orthogonal.value = 0;
    menu_item(window->menuBar(), "menu_axes_points")->trigger();
    PictureArea* area = window->image_window()->picture();
    QLineEdit* box = area->findChild<QLineEdit*>("axis_point_value");
    ASSERT_TRUE(box);
    const struct {
        QPoint at;
        const char* value;
    } points[] = {{{60, 300}, "1"}, {{360, 300}, "4"}, {{50, 250}, "10"}, {{50, 50}, "50"}};
    for (const auto& p : points) {
        QTest::mouseClick(area, Qt::LeftButton, Qt::NoModifier, p.at);
        QApplication::processEvents();
        ASSERT_TRUE(box->isVisible()) << p.value;
        // The box stands beside its point.
        EXPECT_LT((box->geometry().center() - p.at).manhattanLength(), 120) << p.value;
        QTest::keyClicks(box, p.value);
        QTest::keyClick(box, Qt::Key_Return);
        QApplication::processEvents();
    }
    // After the fourth value is entered the box is gone.
    EXPECT_FALSE(box->isVisible());
    const auto at = [&](int x, int y) {
        const ImagePoint f = to_frame(app, to_twips(x), to_twips(y));
        return image_to_graph(app, f.x, f.y);
    };
    // x = 210 is halfway between 60 and 360, so a linear axis through 1 and 4 gives 2.5; likewise
    // y = 150 is halfway between 250 and 50, giving 30.
    EXPECT_NEAR(at(210, 300).X, 2.5, 1e-4);
    EXPECT_NEAR(at(50, 150).Y, 30, 1e-4);
    // The whole sequence of four points is one undo step.
    EXPECT_EQ(app.history.undo_text(), "Undo Axis points");
}

}  // namespace
}  // namespace kurvex::qt
