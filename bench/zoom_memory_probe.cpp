// Peak resident memory while zooming: prints VmHWM with the picture shown fitted (the idle peak),
// then zooms step by step up to eight times the picture's own pixels, scrolling at each step to
// the four corners and the middle so that every part is painted, and prints the peak again and
// whether the growth stays within 100 MB. Run: zoom_memory_probe [--magnifier] [--steps] <picture>, e.g.
// the 6000 x 4500 JPEG of `make_pictures <folder> 6000 4500 jpg`; with --magnifier the loupe
// follows the pointer meanwhile, with --steps the peak is printed after each step. The picture is made beforehand, by another process, so that
// making it does not count in the peak.
#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <cstdio>
#include <cstring>

#include "bench_window.h"
#include "qt/main_window.h"
#include "app/main_window.h"
#include "workspace/magnifier.h"
#include "workspace/zoom.h"

static long peak_kib() { return kurvex::bench::status_kib("VmHWM:"); }

static void wait(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bool magnifier = false, each_step = false;
    QString picture;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--magnifier") == 0)
            magnifier = true;
        else if (std::strcmp(argv[i], "--steps") == 0)
            each_step = true;
        else
            picture = QString::fromLocal8Bit(argv[i]);
    }
    if (picture.isEmpty()) {
        std::fprintf(stderr, "usage: zoom_memory_probe [--magnifier] [--steps] <picture>\n");
        return 2;
    }
    const auto window = kurvex::bench::make_bench_window(true);
    kurvex::qt::MainWindow& w = *window;
    kurvex::App& a = w.app();
    if (!kurvex::show_picture(a, picture.toStdString())) return 2;
    w.sync();
    wait(400);
    auto* area = w.image_window()->picture();
    area->repaint();
    if (magnifier) {
        kurvex::menu_view_magnifier(a);
        w.sync();
    }
    const long idle = peak_kib();
    QScrollArea* scroll = w.image_window()->scroll_area();
    int steps = 0;
    while (true) {
        float x = 0, y = 0;
        if (!kurvex::zoom_picture(a, kurvex::kZoomStep, x, y)) break;
        ++steps;
        w.sync();
        wait(200);  // the box settles
        for (const auto& [fx, fy] : {std::pair{0.0, 0.0}, {1.0, 0.0}, {0.5, 0.5}, {0.0, 1.0}, {1.0, 1.0}}) {
            scroll->horizontalScrollBar()->setValue(int(scroll->horizontalScrollBar()->maximum() * fx));
            scroll->verticalScrollBar()->setValue(int(scroll->verticalScrollBar()->maximum() * fy));
            QApplication::processEvents();
            if (magnifier) {
                const QPointF at = area->mapFrom(scroll->viewport(), QPointF(300, 300));
                QMouseEvent e(QEvent::MouseMove, at, area->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
                QApplication::sendEvent(&*area, &e);
            }
            scroll->viewport()->repaint();
            QApplication::processEvents();
        }
        if (each_step)
            std::printf("  step %d, %.3f times the own pixels: peak %+.1f MB\n", steps,
                        a.image_window.picture.width / a.image_window.picture.own_width, (peak_kib() - idle) / 1024.0);
    }
    const long zoomed = peak_kib();
    const long growth = zoomed - idle;
    std::printf("%s: idle peak %ld KiB, peak after %d zoom steps to %.2f times the own pixels %ld KiB, growth %ld KiB "
                "(%.1f MB)%s: %s\n",
                picture.toLocal8Bit().constData(), idle, steps, a.image_window.picture.width / a.image_window.picture.own_width,
                zoomed, growth, growth / 1024.0, magnifier ? " with the magnifier" : "",
                growth <= 100 * 1024 ? "within 100 MB" : "OVER 100 MB");
    return growth <= 100 * 1024 ? 0 : 1;
}
