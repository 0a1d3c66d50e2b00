// Axes proposed in the window: from a PDF page's tick labels (a chart written by Qt's own PDF
// writer, another producer than the core tests' cairo), loaded as a page, proposed, accepted; and
// from a picture's pixels, read while the window keeps answering, or given up.
#include <QApplication>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QThreadPool>
#include <QElapsedTimer>

#include <cmath>
#include <cstdlib>

#include "model/frame.h"
#include "qt/convert.h"
#include "qt/proposal_overlay.h"
#include "qt/window_fixture.h"
#include "state/transform.h"

namespace kurvex::qt {
namespace {

// A 400 x 300 point page: x from 0 to 50 over 80..380 pt, y from 100 to 1000 (log) over 250..50 pt.
void write_chart(const QString& path) {
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QSizeF(400, 300), QPageSize::Point));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setResolution(72);
    QPainter p(&writer);
    p.setPen(QPen(Qt::black, 0.8));
    p.drawLine(QLineF(80, 250, 380, 250));
    p.drawLine(QLineF(80, 250, 80, 50));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(10);
    p.setFont(font);
    for (int i = 0; i <= 5; ++i) {
        const double x = 80 + 60 * i;
        p.drawLine(QLineF(x, 250, x, 254));
        p.drawText(QRectF(x - 20, 256, 40, 12), Qt::AlignHCenter | Qt::AlignTop, QString::number(10 * i));
    }
    const char* y_labels[] = {"100", "200", "500", "1000"};
    for (int i = 0; i < 4; ++i) {
        const double y = 250 - 200 * std::log10(std::atof(y_labels[i]) / 100);
        p.drawLine(QLineF(76, y, 80, y));
        p.drawText(QRectF(30, y - 6, 44, 12), Qt::AlignRight | Qt::AlignVCenter, QString::fromLatin1(y_labels[i]));
    }
}

// The proposal window once the reading has come back (the chart is read off the window's thread).
QDialog* wait_for_proposal(MainWindow& window) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 60000) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        auto* shown = window.findChild<QDialog*>("proposal_window");
        if (shown && shown->isVisible()) return shown;
    }
    return nullptr;
}

TEST_F(WindowTest, AProposalFromAPdfPageIsShownAndAccepted) {
    window->pdf_port().helper = QStringLiteral(KURVEX_PDF_HELPER);
    const QString pdf = dir.filePath("chart.pdf");
    write_chart(pdf);
    window->pdf_port().intercept_page = [](int) { return std::optional<PdfPageChoice>(PdfPageChoice{1, 150}); };
    window->platform().intercept_file_dialog = [&](const FileDialogRequest&, bool) {
        return std::optional<std::string>(pdf.toStdString());
    };
    menu_item(window->menuBar(), "menu_file_loadpdf")->trigger();
    App& app = window->app();
    ASSERT_TRUE(app.image_window.picture.has_picture);
    const AxisTransform before = app.state.transform;

    menu_item(window->menuBar(), "menu_axes_propose")->trigger();
    auto* shown = wait_for_proposal(*window);
    ASSERT_TRUE(shown) << app.panel.hint_box.text;
    EXPECT_EQ(app.state.transform, before) << "shown, not taken";
    auto* table = shown->findChild<QTableWidget*>("proposal_ticks");
    ASSERT_EQ(table->rowCount(), 10) << app.panel.hint_box.text;
    // Six x ticks, then the y ticks from the bottom up.
    EXPECT_EQ(table->item(8, 1)->text(), QStringLiteral("500"));
    EXPECT_EQ(table->item(8, 2)->text(), QStringLiteral("500"));
    auto* accept = shown->findChild<QPushButton*>("proposal_accept");
    ASSERT_TRUE(accept->isEnabled());
    EXPECT_TRUE(accept->isDefault());

    // A label corrected in the table refits its axis: one wrong label is left out.
    table->item(9, 1)->setText(QStringLiteral("2000"));
    QApplication::processEvents();
    EXPECT_EQ(table->item(9, 3)->text(), QStringLiteral("left out"));
    EXPECT_EQ(table->item(9, 2)->text(), QStringLiteral("1000"));

    accept->click();
    QApplication::processEvents();
    EXPECT_FALSE(shown->isVisible());
    EXPECT_EQ(app.panel.log_scale[1].value, 1);
    // The page's (230, 150) pt is x 25 and y 10^1.5 * 100 at 150 dpi.
    const double k = 150.0 / 72 * 15;  // twips of the frame per point, the frame being the picture's own
    const GraphPoint g = image_to_graph(app, 230 * k * frame_width(app) / app.image_window.picture.own_width,
                                        150 * k * frame_height(app) / app.image_window.picture.own_height);
    EXPECT_NEAR(g.X, 25, 1e-3);
    EXPECT_NEAR(g.Y, 100 * std::pow(10, 0.5), 1e-2);
    EXPECT_EQ(app.history.undo_text(), "Undo Accept axes");
}

class PixelProposalTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        window->open_file(KURVEX_SOURCE_DIR "/tests/files/fixtures/ocr-chart.png");
        ASSERT_TRUE(window->app().image_window.picture.has_picture);
    }
    bool proposal_shown() {
        auto* shown = window->findChild<QDialog*>("proposal_window");
        return shown && shown->isVisible();
    }
    // Every reading started has ended and what it sent has arrived.
    void settle() {
        QThreadPool::globalInstance()->waitForDone();
        QApplication::processEvents();
        QApplication::processEvents();
    }
};

TEST_F(PixelProposalTest, TheLabelsAreReadWhileTheWindowAnswers) {
    menu_item(window->menuBar(), "menu_axes_propose")->trigger();
    // The menu command has returned before the reading is shown: the window's thread is free.
    EXPECT_FALSE(proposal_shown());
    EXPECT_NE(window->app().panel.hint_box.text.find("reading"), std::string::npos) << window->app().panel.hint_box.text;
    ASSERT_TRUE(wait_for_proposal(*window)) << window->app().panel.hint_box.text;
    const AxisProposalView& v = window->app().image_window.proposal;
    EXPECT_FALSE(v.x.doubtful);
    EXPECT_FALSE(v.y.doubtful);
}

TEST_F(PixelProposalTest, EscOrAnotherCommandGivesTheReadingUp) {
    menu_item(window->menuBar(), "menu_axes_propose")->trigger();
    QTest::keyClick(window->image_window()->picture(), Qt::Key_Escape);
    settle();
    EXPECT_FALSE(proposal_shown());
    EXPECT_NE(window->app().panel.hint_box.text.find("given up"), std::string::npos) << window->app().panel.hint_box.text;

    menu_item(window->menuBar(), "menu_axes_propose")->trigger();
    menu_item(window->menuBar(), "menu_axes_points")->trigger();
    settle();
    EXPECT_FALSE(proposal_shown());

    // A reading started again after either is shown.
    menu_item(window->menuBar(), "menu_axes_propose")->trigger();
    EXPECT_TRUE(wait_for_proposal(*window));
}

}  // namespace
}  // namespace kurvex::qt
