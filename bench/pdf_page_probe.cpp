// Time from "Load PDF page..." to the page shown: an A4 page at 300 dpi rendered, written beside
// the PDF and loaded into the window (offscreen). Prints the figures once; not a benchmark, since
// each run writes a new file.
//
//   pdf_page_probe <pdf> <page> <dpi>
// loads that page once instead, taking any lower resolution offered, and prints what came of it,
// the time, and the peak memory of the window and of the renderer (each its own process).
#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

#include "qt/main_window.h"

namespace {

long peak_kb(int who) {
    rusage u{};
    getrusage(who, &u);
    return u.ru_maxrss;
}

double cpu_seconds(int who) {
    rusage u{};
    getrusage(who, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + 1e-6 * double(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

int probe_one(kurvex::qt::MainWindow& window, const QString& pdf, int page, int dpi) {
    window.pdf_port().intercept_page = [=](int) { return std::optional<kurvex::PdfPageChoice>({page, dpi}); };
    window.pdf_port().intercept_dpi = [](const std::string& question, int) {
        std::printf("asked: %s -> yes\n", question.c_str());
        return true;
    };
    window.pdf_port().intercept_replace = [](const std::string&) { return kurvex::ReplaceAnswer::Replace; };
    const long idle = peak_kb(RUSAGE_SELF);
    QElapsedTimer t;
    t.start();
    window.open_file(pdf.toStdString());
    window.repaint();
    QApplication::processEvents();
    const long long ms = t.elapsed();
    const std::string& shown = window.app().state.image_file;
    std::printf("%s in %lld ms\n", shown.empty() ? "nothing shown" : ("shown " + shown).c_str(), ms);
    std::printf("peak memory: window %ld MB (idle %ld MB), renderer %ld MB; renderer's processor time %.1f s\n",
                peak_kb(RUSAGE_SELF) / 1024, idle / 1024, peak_kb(RUSAGE_CHILDREN) / 1024, cpu_seconds(RUSAGE_CHILDREN));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc == 4) {
        kurvex::qt::MainWindow window;
        window.platform().intercept_message = [](const std::string& text, const std::string&) {
            std::printf("message: %s\n", text.c_str());
        };
        window.pdf_port().helper = QStringLiteral(KURVEX_PDF_HELPER);
        window.resize(1600, 1000);
        window.start(QSize(1600, 1000));
        window.show();
        QApplication::processEvents();
        return probe_one(window, QString::fromLocal8Bit(argv[1]), std::atoi(argv[2]), std::atoi(argv[3]));
    }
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
    window.pdf_port().helper = QStringLiteral(KURVEX_PDF_HELPER);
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
