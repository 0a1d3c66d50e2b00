#include <QImage>
#include <QListWidget>
#include <QMouseEvent>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <QWheelEvent>

#include "support/points.h"
#include "workspace/document_frame.h"
#include "qt/convert.h"
#include "qt/window_fixture.h"
#include "workspace/zoom.h"
#include "state/transform.h"
#include "app/curve_settings.h"
#include "workspace/pointer_tools.h"
#include "app/tool_choice.h"
#include "workspace/cursor.h"
#include "app/main_window.h"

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
    ASSERT_EQ(testing::point_count(app), 1u);
    EXPECT_FALSE(testing::point(app, 1).marker_hidden);
    // The marker's outline is painted, in the digitized-point colour, around the press: a 50-twip
    // square centred on the point.
    Shape marker;
    marker.left = testing::point(app, 1).x - 25;
    marker.top = testing::point(app, 1).y - 25;
    marker.width = marker.height = 50;
    marker.visible = true;
    EXPECT_TRUE(outline_shows(area, marker, app.state.draw_colors[kPrefDigitized]));

    // Ctrl+Z takes the point back: its row and its marker go.
    QAction* undo = menu_item(window->menuBar(), "menu_edit_undo");
    ASSERT_NE(undo, nullptr);
    EXPECT_EQ(undo->text(), "Undo Add point");
    QTest::keyClick(area, Qt::Key_Z, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(testing::point_count(app), 0u);
    EXPECT_EQ(grid->model()->index(0, 1).data().toString().trimmed(), "");
    EXPECT_FALSE(outline_shows(area, marker, app.state.draw_colors[kPrefDigitized]));
    EXPECT_EQ(undo->text(), "Undo");
    EXPECT_FALSE(undo->isEnabled());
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
    EXPECT_TRUE(app.image_window.cursor_marker.visible);
    QApplication::processEvents();
    // The blue cursor marker is painted where the cursor now is.
    EXPECT_TRUE(outline_shows(area, app.image_window.cursor_marker, palette::light_blue));
}

}  // namespace
}  // namespace kurvex::qt

namespace kurvex::qt {
namespace {

TEST_F(WindowTest, OnlyTabEnterAndArrowsActOnThePicture) {
    App& app = window->app();
    choose_tool(app, Measure);
    PictureArea* area = window->image_window()->picture();
    area->setFocus();
    const Line ruler = app.image_window.ruler;
    app.state.cursor_x = ruler.X1;  // on the ruler's first end: an arrow would drag it
    app.state.cursor_y = ruler.Y1;
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } idle_keys[] = {{Qt::Key_NumLock, Qt::NoModifier}, {Qt::Key_ScrollLock, Qt::NoModifier},
                     {Qt::Key_Print, Qt::NoModifier},   {Qt::Key_Percent, Qt::ShiftModifier},
                     {Qt::Key_Ampersand, Qt::ShiftModifier}, {Qt::Key_Escape, Qt::NoModifier}};
    for (const auto& k : idle_keys) {
        QTest::keyClick(area, k.key, k.modifiers);
        EXPECT_EQ(app.image_window.ruler, ruler) << k.key;
        EXPECT_EQ(app.state.cursor_x, ruler.X1) << k.key;
    }
    EXPECT_TRUE(app.image_window.cursor_marker.visible) << "any key shows the cursor marker";
    // Shift+Tab arrives as Backtab and still jumps between the ruler's handles.
    app.state.next_handle = 1;
    QTest::keyClick(area, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(app.state.next_handle, 2);
    QTest::keyClick(area, Qt::Key_Left);
    EXPECT_NE(app.image_window.ruler, ruler) << "an arrow on a handle drags it";
}

// Tab goes from handle to handle inside the picture; Ctrl+Tab and Ctrl+Shift+Tab take the focus
// out of it, and coming in by the keyboard the hint box says so.
TEST_F(WindowTest, CtrlTabLeavesThePictureAndTheHintSaysSo) {
    App& app = window->app();
    choose_tool(app, Axis);
    PictureArea* area = window->image_window()->picture();
    for (const Qt::KeyboardModifiers back :
         {Qt::KeyboardModifiers(), Qt::KeyboardModifiers(Qt::ShiftModifier)}) {
        area->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
        ASSERT_TRUE(area->hasFocus());
        QTest::keyClick(area, Qt::Key_Tab);
        EXPECT_TRUE(area->hasFocus());
        const int handle = app.state.next_handle;
        QTest::keyClick(area, back ? Qt::Key_Backtab : Qt::Key_Tab, Qt::ControlModifier | back);
        EXPECT_FALSE(area->hasFocus()) << int(back);
        EXPECT_EQ(app.state.next_handle, handle) << "leaving is no jump";
    }
    area->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    EXPECT_EQ(app.panel.hint_box.text, kPictureKeysHint);
    area->clearFocus();
    choose_tool(app, Axis);
    area->setFocus(Qt::MouseFocusReason);  // a click keeps the tool's hint
    EXPECT_EQ(app.panel.hint_box.text, tool_hint(Axis));
}

TEST_F(WindowTest, KeyboardSelectionsActLikeClicks) {
    App& app = window->app();
    auto* tabs = window->control_panel()->findChild<QTabBar*>("TabStrip1");
    ASSERT_NE(tabs, nullptr);
    tabs->setFocus();
    QTest::keyClick(tabs, Qt::Key_Right);
    EXPECT_EQ(app.panel.tabs.selected, 2);
    EXPECT_TRUE(app.panel.spline_page.visible);
    EXPECT_FALSE(app.panel.digitize_page.visible);

    // Three control points, B-spline: an arrow key in the order list changes the order drawn.
    choose_tool(app, AddControl);
    for (float x : {1000.f, 2000.f, 3000.f}) picture_press(app, 1, 0, x, x);
    app.panel.curve_kinds.list_index = BSpline;
    curve_kind_chosen(app);
    window->sync();
    auto* list = window->control_panel()->findChild<QListWidget*>("List1");
    ASSERT_NE(list, nullptr);
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(app.panel.bspline_orders.list_index, list->currentRow());
    EXPECT_EQ(app.state.bspline_order, std::max(1, 2 - list->currentRow()));  // entry "0" draws order 1
}

}  // namespace
}  // namespace kurvex::qt

namespace kurvex::qt {
namespace {

TEST_F(WindowTest, DraggingThePictureCornerResizesItAndTheAxesGoWithThePicture) {
    App& app = window->app();
    ImageWindow* image = window->image_window();
    PictureArea* area = image->picture();
    const QRect box = area->geometry();
    const Line axis = app.image_window.x_axis;
    // The pointer beside the picture reaches the scrolled surface that holds it.
    QWidget* canvas = area->parentWidget();
    auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent e(type, QPointF(at), canvas->mapToGlobal(QPointF(at)), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(canvas, &e);
    };
    const QPoint corner = box.bottomRight() + QPoint(1, 1);
    const QPoint start = corner + QPoint(-2, 6);  // beside the picture, within reach of its corner
    send(QEvent::MouseMove, start, Qt::NoButton);
    EXPECT_EQ(app.image_window.pointer, PointerShape::DiagonalResize);
    send(QEvent::MouseButtonPress, start, Qt::LeftButton);
    // The corner follows the pointer step by step; a jump farther than its reach would lose it.
    QPoint end = start;
    while (end.x() > start.x() - box.width() / 2) {
        end -= QPoint(8, 2);
        send(QEvent::MouseMove, end, Qt::LeftButton);
    }
    send(QEvent::MouseButtonRelease, end, Qt::NoButton);
    QApplication::processEvents();
    EXPECT_NEAR(area->width(), box.width() / 2, 10);
    // The axes stay where they are on the picture: shown on the smaller box, they shrink with it.
    EXPECT_EQ(app.image_window.x_axis, axis);
    EXPECT_NEAR(shown_line(app, app.image_window.x_axis).X2 / axis.X2, area->width() / double(box.width()), 0.02);
}

}  // namespace
}  // namespace kurvex::qt

namespace kurvex::qt {
namespace {

// A box larger than the image window (a project saved on a larger screen) scrolls: every part of
// the picture and its resize corner can be reached, and positions stay positions on the box.
TEST_F(WindowTest, APictureBoxLargerThanTheWindowScrolls) {
    App& app = window->app();
    ImageWindow* image = window->image_window();
    QScrollArea* scroll = image->scroll_area();
    EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible()) << "a fitted box needs no scrolling";

    app.image_window.picture.width = 3000 * kTwipsPerPixel;
    app.image_window.picture.height = 2000 * kTwipsPerPixel;
    window->sync();
    QApplication::processEvents();
    const QScrollBar* h = scroll->horizontalScrollBar();
    const QScrollBar* v = scroll->verticalScrollBar();
    EXPECT_TRUE(h->isVisible());
    EXPECT_TRUE(v->isVisible());
    PictureArea* area = image->picture();
    EXPECT_GE(h->maximum() + scroll->viewport()->width(), area->geometry().right() + 1 + 16);
    EXPECT_GE(v->maximum() + scroll->viewport()->height(), area->geometry().bottom() + 1 + 16);

    // Scrolled to the far corner, a press there still reads a position near the box's corner.
    scroll->horizontalScrollBar()->setValue(h->maximum());
    scroll->verticalScrollBar()->setValue(v->maximum());
    QApplication::processEvents();
    float pressed_x = -1, pressed_y = -1;
    area->on_press = [&](int, int, float x, float y) { pressed_x = x, pressed_y = y; };
    const QPoint at(2990, 1990);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), area->mapToGlobal(QPointF(at)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(area, &press);
    EXPECT_FLOAT_EQ(pressed_x, 2990 * kTwipsPerPixel);
    EXPECT_FLOAT_EQ(pressed_y, 1990 * kTwipsPerPixel);
    EXPECT_TRUE(area->visibleRegion().contains(at));
}

}  // namespace
}  // namespace kurvex::qt

namespace kurvex::qt {
namespace {

// Ctrl+wheel zooms about the pointer: the place under it stays under it; Ctrl+0 fits again.
TEST_F(WindowTest, CtrlWheelZoomsAboutThePointer) {
    App& app = window->app();
    PictureArea* area = window->image_window()->picture();
    QWidget* viewport = window->image_window()->scroll_area()->viewport();
    const float fitted = app.image_window.picture.width;
    const QPoint at(300, 200);
    // What a click on a place of the box reads.
    const auto graph_at = [&](QPoint p) {
        const ImagePoint in_frame = to_frame(app, to_twips(p.x()), to_twips(p.y()));
        return image_to_graph(app, in_frame.x, in_frame.y);
    };
    const GraphPoint before = graph_at(at);
    const QPoint in_view = area->mapTo(viewport, at);
    for (int i = 0; i < 3; ++i) {
        QWheelEvent wheel(QPointF(area->mapFrom(viewport, in_view)), area->mapToGlobal(QPointF(area->mapFrom(viewport, in_view))),
                          QPoint(), QPoint(0, 120), Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(area, &wheel);
        QApplication::processEvents();
    }
    EXPECT_NEAR(app.image_window.picture.width, fitted * 1.953125f, 1);
    // A touchpad turns a notch in eighths; they add up to one more step, and each is taken (none
    // goes on to scroll the window).
    for (int i = 0; i < 8; ++i) {
        const QPointF pos(area->mapFrom(viewport, in_view));
        QWheelEvent wheel(pos, area->mapToGlobal(pos), QPoint(), QPoint(0, 15), Qt::NoButton,
                          Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(area, &wheel);
        EXPECT_TRUE(wheel.isAccepted());
        QApplication::processEvents();
        if (i < 7) {
            EXPECT_NEAR(app.image_window.picture.width, fitted * 1.953125f, 1);
        }
    }
    EXPECT_NEAR(app.image_window.picture.width, fitted * 2.44140625f, 1);
    const QPoint now = area->mapFrom(viewport, in_view);
    const GraphPoint after = graph_at(now);
    EXPECT_NEAR(after.X, before.X, 0.01);
    EXPECT_NEAR(after.Y, before.Y, 0.01);

    menu_item(window->menuBar(), "menu_view_fit")->trigger();
    double fit_w = 0, fit_h = 0;
    fitted_box_size(app, fit_w, fit_h);
    EXPECT_NEAR(app.image_window.picture.width, fit_w, 1);
    // The fit of the window as it is now: the whole box in view.
    QApplication::processEvents();
    EXPECT_FALSE(window->image_window()->scroll_area()->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(window->image_window()->scroll_area()->verticalScrollBar()->isVisible());
}

// On wide and tall screens alike a fresh 4:3 chart shows whole: no scroll bar, the box inside the
// visible area, its bottom edge (and the x axis above it) in view.
TEST_F(WindowTest, AFreshPictureShowsWholeWithNoScrollBars) {
    App& app = window->app();
    const QString chart = dir.filePath("chart.png");
    QImage(800, 600, QImage::Format_RGB32).save(chart);
    QScrollArea* scroll = window->image_window()->scroll_area();
    PictureArea* area = window->image_window()->picture();
    for (const QSize frame : {QSize(1280, 1024), QSize(1920, 1080), QSize(2560, 1440), QSize(900, 1400)}) {
        SCOPED_TRACE(::testing::Message() << frame.width() << "x" << frame.height());
        window->resize(frame);
        QApplication::processEvents();
        ASSERT_TRUE(show_picture(app, chart.toStdString()));
        window->sync();
        QApplication::processEvents();
        EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
        EXPECT_FALSE(scroll->verticalScrollBar()->isVisible());
        const QRect box(area->mapTo(scroll->viewport(), QPoint(0, 0)), area->size());
        EXPECT_TRUE(scroll->viewport()->rect().contains(box))
            << box.x() << "," << box.y() << " " << box.width() << "x" << box.height();
        // Filling one direction of the room: not a box left small.
        EXPECT_TRUE(box.right() + 1 + box.x() >= scroll->viewport()->width() - 2 ||
                    box.bottom() + 1 + box.y() >= scroll->viewport()->height() - 2);
    }
}

}  // namespace
}  // namespace kurvex::qt
