// "Load PDF page..." through the real renderer program, on PDFs the tests write: an ordinary one,
// and ones made to cost a renderer its memory or its time.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

#include "qt/convert.h"
#include "qt/picture_area.h"
#include "qt/window_fixture.h"

namespace kurvex::qt {
namespace {

// A one-page PDF: `content` draws the page of `width` x `height` points; each of `forms` is the
// body of a form XObject /F<i> that the page (and the forms above it) may draw.
QByteArray one_page_pdf(const QByteArray& content, int width = 612, int height = 792,
                        const QList<QByteArray>& forms = {}) {
    auto stream = [](const QByteArray& body, const QByteArray& dict = {}) {
        return "<< /Length " + QByteArray::number(body.size()) + dict + " >>\nstream\n" + body + "\nendstream";
    };
    QByteArray names;
    for (int i = 0; i < forms.size(); ++i) names += " /F" + QByteArray::number(i) + " " + QByteArray::number(5 + i) + " 0 R";
    const QByteArray resources = "<< /XObject <<" + names + " >> >>";
    QList<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + QByteArray::number(width) + " " +
            QByteArray::number(height) + "] /Contents 4 0 R /Resources " + resources + " >>",
        stream(content),
    };
    for (const QByteArray& f : forms)
        objects << stream(f, " /Type /XObject /Subtype /Form /BBox [0 0 100 100] /Resources " + resources);
    QByteArray out = "%PDF-1.5\n";
    QList<qsizetype> offsets;
    for (int n = 0; n < objects.size(); ++n) {
        offsets << out.size();
        out += QByteArray::number(n + 1) + " 0 obj\n" + objects[n] + "\nendobj\n";
    }
    const qsizetype xref = out.size();
    out += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype o : offsets) out += QByteArray::number(o).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

// Nine forms, each drawing the one below sixteen times: 16^9 fills from 3 KB.
QByteArray form_bomb() {
    QList<QByteArray> forms = {"0 0 1 1 re f"};
    for (int k = 1; k < 9; ++k) forms << QByteArray("/F" + QByteArray::number(k - 1) + " Do ").repeated(16);
    return one_page_pdf("/F8 Do", 612, 792, forms);
}

class PdfPageTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        window->pdf_port().helper = QStringLiteral(KURVEX_PDF_HELPER);
        messages.clear();  // the banner
    }
    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    void settle(int ms) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
};

TEST_F(PdfPageTest, APageIsRenderedBesideThePdfAndZoomsFromItsFile) {
    const QString pdf = dir.filePath("a paper ü.pdf");
    {
        QPdfWriter writer(pdf);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setResolution(300);
        QPainter painter(&writer);
        painter.drawText(QPointF(300, 300), QStringLiteral("page one"));
        writer.newPage();
        painter.fillRect(QRectF(600, 600, 1200, 900), Qt::black);  // a block on page 2
    }
    std::optional<int> pages_seen;
    window->pdf_port().intercept_page = [&](int pages) {
        pages_seen = pages;
        return std::optional<PdfPageChoice>(PdfPageChoice{2, 150});
    };
    window->platform().intercept_file_dialog = [&](const FileDialogRequest& r, bool) {
        EXPECT_EQ(r.title, "Load PDF page");
        return std::optional<std::string>(ss(pdf));
    };
    menu_item(window->menuBar(), "menu_file_loadpdf")->trigger();
    EXPECT_EQ(pages_seen, 2);
    const QString png = dir.filePath("a paper ü-p2-150dpi.png");
    ASSERT_TRUE(QFile::exists(png));
    App& app = window->app();
    EXPECT_EQ(app.state.image_file, ss(png));
    // A4 at 150 dpi is 1240 x 1754 pixels; the caption gives twips (15 per pixel at 96 dpi).
    const QImage page(png);
    EXPECT_EQ(page.size(), QSize(1240, 1754));
    EXPECT_EQ(app.image_window.caption.caption, ss(png) + " 18600x26310");
    EXPECT_LT(qGray(page.pixel(600 / 2 + 100, 600 / 2 + 100)), 50) << "the block of page 2 is there";

    // The page was loaded from the file written, so zooming in reads that same file sharper
    // instead of taking it for a file changed by another program.
    PictureArea* area = window->image_window()->picture();
    ASSERT_LT(area->picture_decoded_size().width(), 1240);
    menu_item(window->menuBar(), "menu_view_zoom_in")->trigger();
    menu_item(window->menuBar(), "menu_view_zoom_in")->trigger();
    settle(400);
    for (const Message& m : messages) ADD_FAILURE() << m.text;
    EXPECT_FALSE(area->zoom_band().file_changed());
    EXPECT_FALSE(area->zoom_band().image().isNull());
}

TEST_F(PdfPageTest, CancelStopsARenderingPageWhileTheWindowGoesOn) {
    const QString pdf = write("bomb.pdf", form_bomb());
    window->pdf_port().intercept_page = [](int) { return std::optional<PdfPageChoice>(PdfPageChoice{1, 150}); };
    // The event loop runs throughout; once the progress dialog shows, its Cancel is pressed.
    int ticks = 0;
    bool pressed = false;
    QElapsedTimer timer;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        ++ticks;
        auto* progress = window->findChild<QProgressDialog*>();
        if (pressed || !progress || !progress->isVisible()) return;
        for (QPushButton* b : progress->findChildren<QPushButton*>())
            if (b->text() == "Cancel") {
                pressed = true;
                b->click();
            }
    });
    ticker.start(50);
    timer.start();
    window->open_file(ss(pdf));
    const qint64 ms = timer.elapsed();
    ticker.stop();
    EXPECT_TRUE(pressed);
    EXPECT_LT(ms, 3000) << "the renderer runs until its time limit";
    EXPECT_GE(ticks, 8) << "the event loop waited for the renderer";
    EXPECT_TRUE(messages.empty());
    EXPECT_FALSE(QFile::exists(dir.filePath("bomb-p1-150dpi.png")));
    EXPECT_TRUE(window->app().state.image_file.empty());
    EXPECT_FALSE(window->image_window()->picture()->has_picture());
}

TEST_F(PdfPageTest, TheRendererIsStoppedAtItsTimeAndMemoryLimits) {
    PopplerPdfPort& port = window->pdf_port();
    const std::string bomb = ss(write("bomb.pdf", form_bomb()));
    QElapsedTimer timer;
    timer.start();
    const PdfReply late = port.render_png(bomb, 1, 150, PdfLimits{0.5, kPdfRendererMemory, kPdfPageMaxPixels});
    EXPECT_EQ(late.outcome, PdfOutcome::TimedOut);
    EXPECT_LT(timer.elapsed(), 3000);

    // An A4 page at 600 dpi needs a 140 MB bitmap. (A renderer built with AddressSanitizer runs
    // without a cap on its address space.)
    const std::string plain = ss(write("plain.pdf", one_page_pdf("0 0 1 rg 72 72 400 400 re f", 595, 842)));
#if !defined(__SANITIZE_ADDRESS__)
    const PdfReply large = port.render_png(plain, 1, 600, PdfLimits{10, 150 << 20, kPdfPageMaxPixels});
    EXPECT_EQ(large.outcome, PdfOutcome::OutOfMemory) << large.error;
    EXPECT_TRUE(large.png.empty());
#endif
    // The renderer refuses a page past the pixels it is allowed whatever the window asked.
    const PdfReply refused = port.render_png(plain, 1, 600, PdfLimits{10, kPdfRendererMemory, 1'000'000});
    EXPECT_EQ(refused.outcome, PdfOutcome::Failed);
    EXPECT_EQ(refused.error, "the page is too large at this resolution");
    const PdfReply ok = port.render_png(plain, 1, 72, PdfLimits{10, kPdfRendererMemory, kPdfPageMaxPixels});
    ASSERT_EQ(ok.outcome, PdfOutcome::Done) << ok.error;
    EXPECT_EQ(QImage::fromData(QByteArray::fromStdString(ok.png)).size(), QSize(595, 842));
}

TEST_F(PdfPageTest, AHugePageIsOfferedAtALowerResolutionBeforeAnythingIsDrawn) {
    // 200 inches a side, the largest page a PDF may have: at 300 dpi it would be 3.6 gigapixels.
    const QString pdf = write("poster.pdf", one_page_pdf("0 0 0 rg 0 0 7200 7200 re f", 14400, 14400));
    window->pdf_port().intercept_page = [](int) { return std::optional<PdfPageChoice>(PdfPageChoice{1, 300}); };
    std::vector<int> offered;
    window->pdf_port().intercept_dpi = [&](const std::string& question, int dpi) {
        EXPECT_NE(question.find("is 200.0 x 200.0 inches: at 300 dpi it would take 60000 x 60000 pixels"),
                  std::string::npos)
            << question;
        offered.push_back(dpi);
        return false;
    };
    window->open_file(ss(pdf));
    EXPECT_EQ(offered, std::vector<int>{44});
    EXPECT_TRUE(messages.empty());
    EXPECT_FALSE(QFile::exists(dir.filePath("poster-p1-300dpi.png")));
    EXPECT_FALSE(QFile::exists(dir.filePath("poster-p1-44dpi.png")));
}

}  // namespace
}  // namespace kurvex::qt
