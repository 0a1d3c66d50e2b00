// Time from "Load PDF page..." to the page shown: an A4 page at 300 dpi rendered, written beside
// the PDF and loaded into the window (offscreen). Prints the figures once; not a benchmark, since
// each run writes a new file.
#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <cstdio>

#include "qt/main_window.h"

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("paper.pdf"));
    {
        // A page like a paper's: text lines and a plot with a curve.
        QPdfWriter writer(pdf);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setResolution(300);
        QPainter p(&writer);
        p.setFont(QFont(QStringLiteral("Serif"), 10));
        for (int line = 0; line < 60; ++line)
            p.drawText(
                QPointF(250, 250 + 50 * line),
                QStringLiteral("Line %1 of a paper's text, with numbers 3.14159 and 2.71828.").arg(line));
        p.drawRect(QRectF(400, 2000, 1600, 1000));
        QPainterPath curve(QPointF(400, 3000));
        curve.cubicTo(QPointF(900, 1900), QPointF(1500, 3100), QPointF(2000, 2100));
        p.drawPath(curve);
    }
    kurvex::qt::MainWindow window;
    window.platform().intercept_message = [](const std::string& text, const std::string&) {
        std::fprintf(stderr, "message: %s\n", text.c_str());
    };
    window.resize(1600, 1000);
    window.start(QSize(1600, 1000));
    window.show();
    QApplication::processEvents();
    window.pdf_port().intercept_page = [](int) { return std::optional<kurvex::PdfPageChoice>({1, 300}); };
    for (int run = 1; run <= 3; ++run) {
        QElapsedTimer t;
        t.start();
        window.open_file((pdf).toStdString());
        window.repaint();
        QApplication::processEvents();
        std::printf("run %d: A4 page at 300 dpi shown in %lld ms (%s)\n", run,
                    static_cast<long long>(t.elapsed()), window.app().state.image_file.c_str());
        QFile::remove(QString::fromStdString(window.app().state.image_file));
        if (argc > 1 && run == 3) QFile::copy(pdf, QString::fromLocal8Bit(argv[1]));
    }
    return 0;
}
