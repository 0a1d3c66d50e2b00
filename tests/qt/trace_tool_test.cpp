// The Trace tool in the window: its button, and a press on the sample chart's curve that fills
// the table through the picture's own pixels.
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <cmath>

#include "support/points.h"
#include "qt/window_fixture.h"

namespace kurvex::qt {
namespace {

class TraceTest : public WindowTest, public ::testing::WithParamInterface<const char*> {};

// The chart as a JPEG, as a Netpbm pixel map (read by a decoder of its own) and as an XPM (read
// by Qt's reader alone): each is traced from its own pixels.
TEST_P(TraceTest, ATracePressOnTheCurveFillsTheTable) {
    App& app = window->app();
    const QString format = QString::fromLatin1(GetParam());
    // The sample project, calibrated on its chart, opened from a copy (it names its picture
    // relative to the working folder); its points cleared.
    QDir(dir.path()).mkdir("examples");
    for (const char* name : {"sample.dig", "sample-chart.jpg"})
        ASSERT_TRUE(QFile::copy(QStringLiteral(KURVEX_SOURCE_DIR "/examples/") + name,
                                dir.filePath(QStringLiteral("examples/") + name)));
    if (format != "jpg") {
        ASSERT_TRUE(QImage(dir.filePath("examples/sample-chart.jpg"))
                        .save(dir.filePath("examples/sample-chart." + format), format.toLatin1().constData()));
        QFile dig(dir.filePath("examples/sample.dig"));
        ASSERT_TRUE(dig.open(QIODevice::ReadOnly));
        QByteArray text = dig.readAll();
        dig.close();
        ASSERT_TRUE(text.contains("sample-chart.jpg"));
        text.replace("sample-chart.jpg", ("sample-chart." + format).toLatin1());
        ASSERT_TRUE(dig.open(QIODevice::WriteOnly | QIODevice::Truncate));
        dig.write(text);
        dig.close();
    }
    window->platform().intercept_file_dialog = [&](const FileDialogRequest&, bool) {
        return std::optional<std::string>(dir.filePath("examples/sample.dig").toStdString());
    };
    menu_item(window->menuBar(), "menu_open_digitize")->trigger();
    QApplication::processEvents();
    ASSERT_TRUE(app.image_window.picture.has_picture);
    auto* clear = window->control_panel()->findChild<QPushButton*>("Command2_0");
    ASSERT_NE(clear, nullptr);
    clear->click();
    ASSERT_EQ(testing::point_count(app), 0u);

    QRadioButton* trace = window->control_panel()->findChild<QRadioButton*>("Option1_8");
    ASSERT_NE(trace, nullptr);
    EXPECT_EQ(trace->text(), "Trace");
    QTest::mouseClick(trace, Qt::LeftButton, Qt::NoModifier, QPoint(5, trace->height() / 2));
    ASSERT_EQ(app.state.edit_mode, Trace);
    EXPECT_EQ(app.panel.hint_box.text, "Trace a curve by its colour");

    // The orange curve crosses pixel (340, 227) of the 640 x 480 chart.
    PictureArea* area = window->image_window()->picture();
    const QPoint on_curve(int(340 * area->width() / 640.0), int(227 * area->height() / 480.0));
    QTest::mouseClick(area, Qt::LeftButton, Qt::NoModifier, on_curve);
    QApplication::processEvents();

    QTableView* grid = window->control_panel()->grid1();
    EXPECT_EQ(testing::point_count(app), 100u);
    EXPECT_EQ(grid->model()->rowCount(), 100);
    EXPECT_FALSE(grid->model()->index(99, 1).data().toString().trimmed().isEmpty());
    EXPECT_EQ(app.panel.hint_box.text, "Trace: 100 points added along the curve.");
    EXPECT_EQ(menu_item(window->menuBar(), "menu_edit_undo")->text(), "Undo Trace");
    // Every row reads the function the chart was drawn from, within half a pixel across the
    // line (3.6 pixels a unit of y, 52 of x), and the rows span the curve.
    const auto f = [](double t) { return 5 + 24.6 * t - 4.8 * t * t + 0.32 * t * t * t; };
    const auto slope = [](double t) { return (24.6 - 9.6 * t + 0.96 * t * t) * 3.6 / 52; };
    for (int row = 0; row < 100; ++row) {
        const double t = grid->model()->index(row, 1).data().toString().toDouble();
        const double y = grid->model()->index(row, 2).data().toString().toDouble();
        EXPECT_LE(std::abs(y - f(t)) * 3.6 / std::hypot(1.0, slope(t)), 0.5) << "row " << row + 1 << " at t " << t;
    }
    EXPECT_LT(grid->model()->index(0, 1).data().toString().toDouble(), 0.5);
    EXPECT_GT(grid->model()->index(99, 1).data().toString().toDouble(), 9.5);
}

INSTANTIATE_TEST_SUITE_P(Formats, TraceTest, ::testing::Values("jpg", "ppm", "xpm"));

}  // namespace
}  // namespace kurvex::qt
