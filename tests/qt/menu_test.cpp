/*
 * Checks the main window's menus and control panel through the WindowTest fixture: the menu bar's
 * items in order, loading an image through the File menu with the file dialog intercepted, panel
 * controls at their twip positions, and Tile laying out a moved window. Menus are compared whole
 * as lists of texts, with separators written as "-". Layout positions are given in twips and
 * converted with to_px_i before being compared with widget geometry, so a test fails on any
 * difference of one pixel.
 */
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include "qt/convert.h"
#include "qt/number_box.h"
#include "qt/window_fixture.h"

namespace kurvex::qt {
namespace {

// Turns a menu's actions into their texts, with "-" for each separator, so one QStringList
// comparison catches a missing, renamed or moved item.
QStringList texts(const QList<QAction*>& actions) {
    QStringList out;
    for (QAction* a : actions) out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

TEST_F(WindowTest, MenusHoldTheirItemsInOrderWithAccessKeys) {
    QMenuBar* bar = window->menuBar();
    EXPECT_EQ(texts(bar->actions()), (QStringList{"&File", "&Edit", "&View", "&Axes", "&Window", "&Help"}));
    QList<QAction*> top = bar->actions();
    EXPECT_EQ(texts(top[0]->menu()->actions()),
              (QStringList{"Open dig...", "Load &image...", "Load PDF page...", "Recent", "-", "Save dig...",
                           "Save [digitize.txt]", "Save [spline.txt]", "Export CSV...", "Export all series (CSV)...",
                           "Export series as text files...", "-", "E&xit"}));
    EXPECT_EQ(texts(top[1]->menu()->actions()),
              (QStringList{"Undo", "Redo", "-", "Paste image", "Copy table", "Copy all series", "Paste points"}));
    EXPECT_EQ(texts(top[2]->menu()->actions()),
              (QStringList{"Reset image size", "Clear image", "Grid", "-", "Zoom in", "Zoom out", "Fit", "Magnifier",
                           "-", "Preference..."}));
    EXPECT_EQ(texts(top[3]->menu()->actions()), (QStringList{"Axis points", "Propose axes"}));
    // The Window menu's items are read only after aboutToShow is emitted, as opening the menu
    // would do; past Tile they are checked by filter, since their exact texts and count are not
    // fixed here.
    emit top[4]->menu()->aboutToShow();
    const QStringList window_items = texts(top[4]->menu()->actions());
    ASSERT_GE(window_items.size(), 3);
    EXPECT_EQ(window_items[0], "Tile");
    EXPECT_TRUE(window_items.filter("Image").size() == 1 && window_items.filter("Control panel").size() == 1);
    EXPECT_TRUE(window_items.filter("Preference").isEmpty()) << "a hidden window is not listed";
    EXPECT_EQ(texts(top[5]->menu()->actions()), (QStringList{"Please help yourself at this time"}));
}

TEST_F(WindowTest, LoadImageThroughTheMenuShowsThePicture) {
    const std::string sample = std::string(KURVEX_SOURCE_DIR) + "/examples/sample-chart.jpg";
    FileDialogRequest asked;
    // Replaces the file dialog with a lambda that records the request and answers with the
    // sample's path, so nothing waits for a user and the request's title, extension and filters
    // can be checked.
    window->platform().intercept_file_dialog = [&](const FileDialogRequest& r, bool) {
        asked = r;
        return std::optional<std::string>(sample);
    };
    menu_item(window->menuBar(), "Menu_file_loadimage")->trigger();
    EXPECT_EQ(asked.title, "Load image");
    EXPECT_EQ(asked.default_ext, ".jpg");
    // As the dialog lists them, the first chosen.
    EXPECT_EQ(name_filters(asked.filters),
              (QStringList{"Pictures (*.jpg *.jpeg *.jpe *.jfif *.png *.gif *.bmp *.dib *.tif *.tiff *.webp)",
                           "JPEG (*.jpg)", "GIF (*.gif)", "Bitmap (*.bmp)", "All file (*)"}));
    // The index counts from 1: the combined Pictures filter, listed first, is the one chosen.
    EXPECT_EQ(asked.filter_index, 1);

    App& app = window->app();
    EXPECT_EQ(app.state.image_file, sample);
    // The size in the caption is in twips: at 15 twips per pixel, 640 x 15 = 9600 and 480 x 15 =
    // 7200.
    EXPECT_EQ(app.image_window.caption.caption, sample + " 9600x7200");  // 640 x 480 pixels
    PictureArea* area = window->image_window()->picture();
    ASSERT_TRUE(area->has_picture());
    QApplication::processEvents();
    // The orange curve of the chart shows where the fitted picture puts it.
    const double sx = area->width() / 640.0, sy = area->height() / 480.0;
    const auto c = area->color_at_px(int(340 * sx), int(227 * sy));
    ASSERT_TRUE(c.has_value());
    EXPECT_GT(c->red(), 150);
    EXPECT_LT(c->blue(), 100);
    EXPECT_NEAR(area->height() / double(area->width()), 480 / 640.0, 0.01) << "the fit keeps the proportions";

    // A picture that cannot be loaded leaves the one shown and says why.
    window->platform().intercept_file_dialog = [&](const FileDialogRequest&, bool) {
        // README.md is not a picture, so the load fails: exactly one message is expected, and the
        // earlier file and picture must stay.
        return std::optional<std::string>(std::string(KURVEX_SOURCE_DIR) + "/README.md");
    };
    messages.clear();
    menu_item(window->menuBar(), "Menu_file_loadimage")->trigger();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].title, "Load image");
    EXPECT_EQ(app.state.image_file, sample);
    EXPECT_TRUE(area->has_picture());
}

TEST_F(WindowTest, PanelControlsSitWhereTheLayoutPlacesThem) {
    ControlPanel* panel = window->control_panel();
    struct Place {
        const char* name;
        // The values are in twips; each is converted with to_px_i before the exact QRect
        // comparison below.
        int left, top, width, height;  // twips, relative to the page or the window
    } places[] = {
        {"TabStrip1", 60, 84, 2748, 400},     {"Frame2", 144, 480, 2556, 6324},
        {"Text4_0", 432, 528, 630, 300},      {"Text4_3", 1416, 852, 645, 300},
        {"Command2_1", 1092, 2004, 684, 252}, {"Grid1", 108, 3012, 2352, 3144},
        {"Tolerance", 1944, 2352, 444, 288},  {"Combo1", 168, 1488, 1452, 288},
        {"TraceSpacing", 1008, 2664, 924, 288}, {"TraceCount", 1944, 2664, 444, 288},
        {"Grid2", 156, 2064, 2292, 4152},     {"HScroll1", 144, 1824, 2172, 180},
    };
    for (const Place& p : places) {
        QWidget* w = panel->findChild<QWidget*>(p.name);
        ASSERT_NE(w, nullptr) << p.name;
        // Position and size must match exactly, so a change of one pixel in the layout fails here.
        EXPECT_EQ(w->geometry(), QRect(to_px_i(p.left), to_px_i(p.top), to_px_i(p.width), to_px_i(p.height))) << p.name;
    }
    // The distance box takes the room up to the page's edge, for a ratio on a log axis.
    QWidget* distance = panel->findChild<QWidget*>("Text1");
    EXPECT_EQ(distance->geometry().topLeft(), QPoint(to_px_i(1056), to_px_i(1296)));
    EXPECT_EQ(distance->height(), to_px_i(288));
    // The box is wider than its nominal 1092 twips but must end inside the page.
    EXPECT_GT(distance->width(), to_px_i(1092));
    EXPECT_LE(distance->geometry().right(), distance->parentWidget()->width() - 1);
    window->app().panel.distance_box.text = "5.1648, \xC3\x97" "31.62278";
    window->sync();
    // A distance with a ratio, as on a log axis, must fit in the box without being cut.
    EXPECT_TRUE(static_cast<NumberBox*>(distance)->textFits()) << static_cast<NumberBox*>(distance)->width();
    // The hint box keeps its place and width and grows downwards for a longer hint.
    QWidget* hint = panel->findChild<QWidget*>("Text3");
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->geometry().topLeft(), QPoint(to_px_i(96), to_px_i(7056)));
    EXPECT_EQ(hint->width(), to_px_i(2700));
    EXPECT_GE(hint->height(), to_px_i(432));
}

TEST_F(WindowTest, TileLaysOutAWindowMovedByHand) {
    window->image_sub()->move(200, 150);
    // Moving the sub-window by hand updates the window's left edge stored in the app, in twips.
    EXPECT_EQ(window->app().image_window.window.left, to_twips(200));
    QMenu* menu = nullptr;
    for (QAction* top : window->menuBar()->actions())
        if (top->text() == "&Window") menu = top->menu();
    ASSERT_NE(menu, nullptr);
    emit menu->aboutToShow();
    QAction* tile = menu->actions().at(0);
    // Tile is expected as the first item of the Window menu; its object name guards against
    // another action standing in that place.
    ASSERT_EQ(tile->objectName(), "menu_window_tile");
    tile->trigger();
    EXPECT_EQ(window->image_sub()->pos(), QPoint(0, 0));
    // The panel stands right of the image window: image width = panel left - 1 twip.
    EXPECT_NEAR(window->panel_sub()->x(), window->image_sub()->width(), 1);
}

}  // namespace
}  // namespace kurvex::qt
