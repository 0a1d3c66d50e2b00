// The Region tool in the window: its controls under the series box, a drag over the picture that
// sets the region and shows its outline, the command that clears it, and the Trace tool's preview
// while the picture is zoomed in.
#include <QCheckBox>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>

#include "app/tool_choice.h"
#include "qt/window_fixture.h"

namespace kurvex::qt {
namespace {

class RegionWindowTest : public WindowTest {
protected:
    // The sample project, calibrated on its chart.
    void open_sample() {
        QDir(dir.path()).mkdir("examples");
        for (const char* name : {"sample.dig", "sample-chart.jpg"})
            ASSERT_TRUE(QFile::copy(QStringLiteral(KURVEX_SOURCE_DIR "/examples/") + name,
                                    dir.filePath(QStringLiteral("examples/") + name)));
        window->platform().intercept_file_dialog = [&](const FileDialogRequest&, bool) {
            return std::optional<std::string>(dir.filePath("examples/sample.dig").toStdString());
        };
        menu_item(window->menuBar(), "menu_open_digitize")->trigger();
        QApplication::processEvents();
        ASSERT_TRUE(window->app().image_window.picture.has_picture);
    }
    QImage shot(PictureArea* area, const QRect& part) {
        QImage image(part.size(), QImage::Format_RGB32);
        area->render(&image, QPoint(), QRegion(part));
        return image;
    }
};

TEST_F(RegionWindowTest, ADragSetsTheRegionItsOutlineShowsAndClearRegionTakesItBack) {
    App& app = window->app();
    open_sample();
    ControlPanel* panel = window->control_panel();
    auto* tool = panel->findChild<QRadioButton*>("Option1_10");
    auto* clear = panel->findChild<QPushButton*>("ClearRegion");
    auto* loops = panel->findChild<QCheckBox*>("FollowLoops");
    QWidget* box = panel->findChild<QWidget*>("RegionBox");
    QWidget* series = panel->findChild<QWidget*>("SeriesBox");
    ASSERT_TRUE(tool && clear && loops && box && series);
    EXPECT_EQ(tool->text(), "Region");
    EXPECT_GT(box->y(), series->geometry().bottom());
    EXPECT_LE(box->geometry().bottom(), panel->height() - 1);
    for (QAbstractButton* b : {static_cast<QAbstractButton*>(tool), static_cast<QAbstractButton*>(clear),
                               static_cast<QAbstractButton*>(loops)})
        EXPECT_LE(b->sizeHint().width(), b->width()) << b->text().toStdString() << " shows its caption whole";
    EXPECT_FALSE(clear->isEnabled());

    QTest::mouseClick(tool, Qt::LeftButton, Qt::NoModifier, QPoint(5, tool->height() / 2));
    ASSERT_EQ(app.state.edit_mode, Region);
    PictureArea* area = window->image_window()->picture();
    const QRect drawn(area->width() / 4, area->height() / 4, area->width() / 2, area->height() / 2);
    // The picture is sharpened in the background after it opens: wait until it stands still.
    QImage before = shot(area, drawn.adjusted(-3, -3, 3, 3));
    for (int i = 0; i < 100; ++i) {
        QTest::qWait(30);
        const QImage now = shot(area, drawn.adjusted(-3, -3, 3, 3));
        if (now == before) break;
        before = now;
    }
    QTest::mousePress(area, Qt::LeftButton, Qt::NoModifier, drawn.topLeft());
    QTest::mouseMove(area, drawn.center());
    QTest::mouseMove(area, drawn.bottomRight());
    QTest::mouseRelease(area, Qt::LeftButton, Qt::NoModifier, drawn.bottomRight());
    QApplication::processEvents();
    ASSERT_EQ(app.state.region.size(), 4u);
    EXPECT_TRUE(clear->isEnabled());
    EXPECT_EQ(menu_item(window->menuBar(), "menu_edit_undo")->text(), "Undo Region");
    // The outline is drawn along the rectangle's edges, and nothing else changes inside it.
    const QImage after = shot(area, drawn.adjusted(-3, -3, 3, 3));
    int changed_on_edge = 0;
    for (int x = 10; x < drawn.width() - 10; ++x) changed_on_edge += after.pixel(x + 3, 3) != before.pixel(x + 3, 3);
    EXPECT_GT(changed_on_edge, drawn.width() / 3);
    EXPECT_EQ(after.copy(10, 10, drawn.width() - 20, drawn.height() - 20),
              before.copy(10, 10, drawn.width() - 20, drawn.height() - 20));

    clear->click();
    QApplication::processEvents();
    EXPECT_TRUE(app.state.region.empty());
    EXPECT_FALSE(clear->isEnabled());
    EXPECT_EQ(menu_item(window->menuBar(), "menu_edit_undo")->text(), "Undo Clear region");
    EXPECT_EQ(shot(area, drawn.adjusted(-3, -3, 3, 3)), before);

    loops->click();
    EXPECT_EQ(app.panel.follow_loops.value, 1);
    // The Spline page has no region box.
    panel->findChild<QTabBar*>("TabStrip1")->setCurrentIndex(1);
    EXPECT_FALSE(box->isVisible());
    panel->findChild<QTabBar*>("TabStrip1")->setCurrentIndex(0);
    EXPECT_TRUE(box->isVisible());
}

// Zoomed in, the preview marks the pixels of the colour under the pointer over the part in view.
TEST_F(RegionWindowTest, ThePreviewShowsWhileZoomedIn) {
    App& app = window->app();
    open_sample();
    choose_tool(app, Trace);
    window->sync();
    PictureArea* area = window->image_window()->picture();
    while (app.image_window.picture.width < 3 * 9600.f) menu_item(window->menuBar(), "menu_view_zoom_in")->trigger();
    QTest::qWait(300);  // the box settles
    area->repaint();
    ASSERT_TRUE(area->zoomed());
    // The orange curve crosses pixel (340, 227) of the 640 x 480 chart: scrolled into view.
    const QPoint on_curve(int(340.5 * area->width() / 640.0), int(227.5 * area->height() / 480.0));
    QScrollArea* scroll = window->image_window()->scroll_area();
    scroll->ensureVisible(on_curve.x() + area->x(), on_curve.y() + area->y(), 200, 200);
    QApplication::processEvents();
    const QRect vis = area->visible_part();
    ASSERT_TRUE(vis.contains(on_curve));
    const QImage plain = shot(area, vis);
    QTest::mouseMove(area, on_curve);
    QApplication::processEvents();
    EXPECT_EQ(area->preview_rect(), vis);
    const QImage marked = shot(area, vis);
    const QPoint at = on_curve - vis.topLeft();
    EXPECT_NE(marked.pixel(at), plain.pixel(at)) << "the curve under the pointer is marked";
    // The white well away from the curve is not.
    int white = 0, kept = 0;
    for (int y = 0; y < vis.height(); y += 7)
        for (int x = 0; x < vis.width(); x += 7)
            if (QColor(plain.pixel(x, y)).lightness() > 250) ++white, kept += marked.pixel(x, y) == plain.pixel(x, y);
    ASSERT_GT(white, 20);
    EXPECT_EQ(kept, white);
    // Another tool: no marks.
    choose_tool(app, AddPoint);
    window->sync();
    EXPECT_TRUE(area->preview_rect().isEmpty());
}

}  // namespace
}  // namespace kurvex::qt
