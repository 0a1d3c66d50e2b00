#include <QMouseEvent>
#include <QScrollArea>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <cmath>

#include "decode/picture.h"
#include "qt/convert.h"
#include "qt/loupe_window.h"
#include "qt/window_fixture.h"
#include "app/main_window.h"
#include "workspace/magnifier.h"
#include "workspace/zoom.h"

namespace kurvex::qt {
namespace {

// A picture in which every pixel differs from its neighbours: a copy reduced to fit the window,
// enlarged again, cannot pass for it.
QImage distinct_pixels(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.setPixel(x, y, qRgb((x * 37) % 256, (y * 53) % 256, ((x + y) % 2) * 255));
    return img;
}

// What the loupe put on the screen.
QImage shown(LoupeWindow* loupe) {
    return QGuiApplication::primaryScreen()->grabWindow(loupe->winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

class MagnifierWindowTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        source = distinct_pixels(1600, 1200);
        const QString path = dir.filePath("pixels.png");
        ASSERT_TRUE(source.save(path, "PNG"));
        ASSERT_TRUE(show_picture(window->app(), path.toStdString()));
        window->sync();
        QApplication::processEvents();
        area = window->image_window()->picture();
    }
    void move_to(QPoint at) {
        QMouseEvent move(QEvent::MouseMove, QPointF(at), area->mapToGlobal(QPointF(at)), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(area, &move);
        QApplication::processEvents();
    }
    // Loads the source saved as a JPEG; its pixels as a decode of the file gives them, none when
    // that failed.
    std::vector<std::uint32_t> load_as_jpeg() {
        const QString path = dir.filePath("pixels.jpg");
        if (!source.save(path, "JPG", 95) || !show_picture(window->app(), path.toStdString())) return {};
        window->sync();
        QApplication::processEvents();
        std::vector<std::uint32_t> decoded(std::size_t(source.width()) * std::size_t(source.height()));
        const std::string error = decode::stream_rows(path.toStdString(), {}, [&](int y, const std::uint32_t* row) {
            std::copy(row, row + source.width(), &decoded[std::size_t(y) * std::size_t(source.width())]);
        });
        return error.empty() ? decoded : std::vector<std::uint32_t>{};
    }
    QImage source;
    PictureArea* area = nullptr;
};

TEST_F(MagnifierWindowTest, CtrlMShowsTheOwnPixelsAroundThePointerUnderACrossHair) {
    App& app = window->app();
    LoupeWindow* loupe = window->image_window()->loupe();
    QWidget* view = window->image_window()->scroll_area()->viewport();
    int keys = 0;
    const auto key_handler = area->on_key;
    area->on_key = [&](int code, int shift) {
        if (code == 'M') ++keys;  // the Ctrl key alone arrives as it does from a keyboard
        key_handler(code, shift);
    };
    QTest::keyClick(area, Qt::Key_M, Qt::ControlModifier);
    EXPECT_TRUE(app.frame.magnifier_checked);
    EXPECT_EQ(keys, 0) << "the shortcut does not reach the picture's key handler";
    EXPECT_TRUE(menu_item(window->menuBar(), "menu_view_magnifier")->isChecked());

    const QPoint at(203, 151);
    move_to(at);
    ASSERT_TRUE(loupe->isVisible());
    ASSERT_TRUE(loupe->loupe());
    const Loupe l = *loupe->loupe();
    // A window of its own over the image window, placed in the visible part's coordinates.
    EXPECT_EQ(view->mapFromGlobal(loupe->position()), area->mapTo(view, at) + QPoint(kLoupeGap, kLoupeGap));
    EXPECT_EQ(loupe->size(), QSize(kLoupeSide, kLoupeSide));

    // Each own pixel is a block of 4 x 4 loupe pixels, placed about the spot under the pointer.
    const QImage shot = shown(loupe);
    if (qEnvironmentVariableIsSet("LOUPE_SHOT")) shot.save(qEnvironmentVariable("LOUPE_SHOT"));
    for (const QPoint p : {QPoint(10, 10), QPoint(37, 123), QPoint(150, 20), QPoint(101, 150), QPoint(62, 61)}) {
        const int ox = int(std::floor(l.spot_x + (p.x() + 0.5 - kLoupeSide / 2.0) / kLoupeZoom));
        const int oy = int(std::floor(l.spot_y + (p.y() + 0.5 - kLoupeSide / 2.0) / kLoupeZoom));
        EXPECT_EQ(QColor(shot.pixel(p)), QColor(source.pixel(ox, oy))) << p.x() << "," << p.y();
    }
    // The red cross-hair through the centre, open over the spot itself.
    const QColor red(220, 0, 0);
    EXPECT_TRUE(QColor(shot.pixel(80, 20)) == red || QColor(shot.pixel(79, 20)) == red);
    EXPECT_TRUE(QColor(shot.pixel(20, 80)) == red || QColor(shot.pixel(20, 79)) == red);
    EXPECT_NE(QColor(shot.pixel(80, 80)), red);

    // Near the window's right edge it moves to the pointer's left.
    const QPoint edge = area->mapFrom(view, QPoint(view->width() - 30, 200));
    if (area->rect().contains(edge)) {
        move_to(edge);
        EXPECT_EQ(view->mapFromGlobal(loupe->position()).x(), view->width() - 30 - kLoupeGap - kLoupeSide);
    }

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(area, &leave);
    EXPECT_FALSE(loupe->isVisible());
    move_to(at);
    EXPECT_TRUE(loupe->isVisible());
    QTest::keyClick(area, Qt::Key_M, Qt::ControlModifier);
    EXPECT_FALSE(app.frame.magnifier_checked);
    EXPECT_FALSE(loupe->isVisible());
}

TEST_F(MagnifierWindowTest, AZoomedViewPaintsTheOwnPixelsOfTheVisiblePartOnly) {
    App& app = window->app();
    const QSize fitted = area->picture_decoded_size();
    while (app.image_window.picture.width < to_twips(2.5 * source.width())) menu_item(window->menuBar(), "menu_view_zoom_in")->trigger();
    QTest::qWait(300);  // the box settles
    area->repaint();
    ASSERT_TRUE(area->zoomed());
    EXPECT_EQ(area->picture_decoded_size(), fitted) << "no decode of the whole picture at the zoomed size";
    ASSERT_FALSE(area->zoom_band().empty());
    EXPECT_EQ(area->zoom_band().scale(), 1.0);

    // Scrolled to the middle, the visible part shows each own pixel as a block.
    QScrollArea* scroll = window->image_window()->scroll_area();
    scroll->horizontalScrollBar()->setValue(scroll->horizontalScrollBar()->maximum() / 2);
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum() / 2);
    QApplication::processEvents();
    const QRect vis = area->visible_part();
    ASSERT_FALSE(vis.isEmpty());
    QImage shot(vis.size(), QImage::Format_RGB32);
    shot.fill(Qt::black);
    area->render(&shot, QPoint(), QRegion(vis));
    const double kx = double(area->width()) / source.width(), ky = double(area->height()) / source.height();
    int checked = 0;
    for (int oy = int(vis.top() / ky) + 1; oy < int(vis.bottom() / ky) - 1; oy += 37)
        for (int ox = int(vis.left() / kx) + 1; ox < int(vis.right() / kx) - 1; ox += 41) {
            const QPoint box(int((ox + 0.5) * kx), int((oy + 0.5) * ky));
            ASSERT_EQ(QColor(shot.pixel(box - vis.topLeft())), QColor(source.pixel(ox, oy))) << ox << "," << oy;
            ++checked;
        }
    EXPECT_GT(checked, 20);
    EXPECT_LE(double(area->zoom_band().image().width()) * area->zoom_band().image().height(), PictureBand::kMaxPixels);
}

// A scroll step repaints only where the slider was and is: what is on the screen afterwards is
// the bar as a whole repaint draws it.
TEST_F(MagnifierWindowTest, ScrollStepsLeaveTheBarsAsAWholeRepaintDrawsThem) {
    App& app = window->app();
    while (app.image_window.picture.width < to_twips(3.0 * source.width())) menu_item(window->menuBar(), "menu_view_zoom_in")->trigger();
    QTest::qWait(300);
    QScrollArea* scroll = window->image_window()->scroll_area();
    for (QScrollBar* bar : {scroll->verticalScrollBar(), scroll->horizontalScrollBar()}) {
        ASSERT_TRUE(bar->isVisible());
        bar->setValue(bar->maximum() / 3);
        QApplication::processEvents();
        for (int i = 0; i < 12; ++i) {
            bar->setValue(bar->value() + (i % 4 == 3 ? -2 : 1) * 3 * bar->singleStep());
            QApplication::processEvents();
        }
        // What the window last put on the screen.
        const QImage screen = QGuiApplication::primaryScreen()->grabWindow(bar->window()->winId()).toImage();
        const QRect on_screen(bar->mapTo(bar->window(), QPoint(0, 0)), bar->size());
        ASSERT_TRUE(screen.rect().contains(on_screen));
        const QImage shown = screen.copy(on_screen).convertToFormat(QImage::Format_RGB32);
        const QImage whole = bar->grab().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(shown, whole) << (bar->orientation() == Qt::Vertical ? "vertical" : "horizontal");
    }
}

// With the loupe on, a JPEG is read once into its own planes in the background; from then on a
// loupe anywhere on the picture is copied from them, with no decode, and shows the pixels a
// decode of the file gives. The planes go when the loupe goes off.
TEST_F(MagnifierWindowTest, WithTheLoupeOnAJpegsPlanesServeLoupesAnywhereWithoutADecode) {
    const std::vector<std::uint32_t> decoded = load_as_jpeg();
    ASSERT_FALSE(decoded.empty());

    QTest::keyClick(area, Qt::Key_M, Qt::ControlModifier);
    for (int i = 0; i < 500 && !area->planes(); ++i) QTest::qWait(10);
    ASSERT_TRUE(area->planes());
    LoupeWindow* loupe = window->image_window()->loupe();
    const int reads = area->loupe_band().decodes();
    for (const QPoint at : {QPoint(20, 20), QPoint(area->width() - 40, area->height() - 30), QPoint(area->width() / 2, 40)}) {
        move_to(at);
        ASSERT_TRUE(loupe->isVisible());
        const Loupe l = *loupe->loupe();
        const QImage shot = shown(loupe);
        for (const QPoint p : {QPoint(10, 10), QPoint(37, 123), QPoint(150, 20), QPoint(62, 61)}) {
            const int ox = int(std::floor(l.spot_x + (p.x() + 0.5 - kLoupeSide / 2.0) / kLoupeZoom));
            const int oy = int(std::floor(l.spot_y + (p.y() + 0.5 - kLoupeSide / 2.0) / kLoupeZoom));
            if (ox < 0 || oy < 0 || ox >= source.width() || oy >= source.height()) continue;
            EXPECT_EQ(shot.pixel(p) & 0xffffffu, decoded[std::size_t(oy) * std::size_t(source.width()) + std::size_t(ox)] & 0xffffffu)
                << at.x() << "," << at.y() << ": " << p.x() << "," << p.y();
        }
    }
    EXPECT_EQ(area->loupe_band().decodes(), reads);
    QTest::keyClick(area, Qt::Key_M, Qt::ControlModifier);
    EXPECT_FALSE(area->planes());
}

// Zoomed past its own size, a JPEG's planes are held too (the magnifier off): what a scroll
// uncovers is made from them, not decoded, with the pixels a decode gives. Back at the fitted
// size they go.
TEST_F(MagnifierWindowTest, AZoomedJpegShowsWhatAScrollUncoversFromItsPlanes) {
    // Large enough that a band read about the centre would leave out the corners.
    source = distinct_pixels(4000, 3000);
    const std::vector<std::uint32_t> decoded = load_as_jpeg();
    ASSERT_FALSE(decoded.empty());
    App& app = window->app();
    ASSERT_FALSE(app.frame.magnifier_checked);
    while (app.image_window.picture.width < to_twips(2.0 * source.width())) menu_item(window->menuBar(), "menu_view_zoom_in")->trigger();
    QTest::qWait(300);  // the box settles
    for (int i = 0; i < 500 && !area->planes(); ++i) QTest::qWait(10);
    ASSERT_TRUE(area->planes());

    ASSERT_TRUE(area->tiles());
    const int reads = area->zoom_band().decodes();
    const std::size_t made = area->tiles()->tiles_made();
    QScrollArea* scroll = window->image_window()->scroll_area();
    scroll->horizontalScrollBar()->setValue(scroll->horizontalScrollBar()->maximum());
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    QApplication::processEvents();
    const QRect vis = area->visible_part();
    QImage shot(vis.size(), QImage::Format_RGB32);
    area->render(&shot, QPoint(), QRegion(vis));
    EXPECT_EQ(area->zoom_band().decodes(), reads);
    EXPECT_GT(area->tiles()->tiles_made(), made);
    const double kx = double(area->width()) / source.width(), ky = double(area->height()) / source.height();
    int checked = 0;
    for (int oy = int(vis.top() / ky) + 1; oy < int(vis.bottom() / ky) - 1; oy += 7)
        for (int ox = int(vis.left() / kx) + 1; ox < int(vis.right() / kx) - 1; ox += 9) {
            const QPoint box(int((ox + 0.5) * kx), int((oy + 0.5) * ky));
            ASSERT_EQ(shot.pixel(box - vis.topLeft()) & 0xffffffu,
                      decoded[std::size_t(oy) * std::size_t(source.width()) + std::size_t(ox)] & 0xffffffu)
                << ox << "," << oy;
            ++checked;
        }
    EXPECT_GT(checked, 20);

    menu_item(window->menuBar(), "menu_view_fit")->trigger();
    QApplication::processEvents();
    EXPECT_FALSE(area->planes());
}

}  // namespace
}  // namespace kurvex::qt
