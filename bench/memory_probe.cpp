// Peak resident memory of the window idle and with a picture shown (any format): prints VmHWM
// before and after the load, the fitted picture's size, and whether the growth stays within twice
// the fitted picture's pixels in 32 bits. Run: memory_probe <picture>  (bench/pictures.sh runs it
// over every format and size).
#include <QApplication>
#include <cstdio>

#include "bench_window.h"
#include "qt/main_window.h"
#include "app/main_window.h"

static long peak_kib() { return kurvex::bench::status_kib("VmHWM:"); }

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) return 2;
    const auto window = kurvex::bench::make_bench_window(true);
    kurvex::qt::MainWindow& w = *window;
    for (int i = 0; i < 20; ++i) app.processEvents();
    const long idle = peak_kib();
    const bool loaded = kurvex::show_picture(w.app(), argv[1]);
    w.sync();
    for (int i = 0; i < 20; ++i) app.processEvents();
    w.image_window()->picture()->repaint();
    const long shown = peak_kib();
    const QSize box = w.image_window()->picture()->size();
    const long budget = 2L * box.width() * box.height() * 4 / 1024;
    std::printf("%s: %s, idle peak %ld KiB, peak with picture %ld KiB, growth %ld KiB, box %dx%d, budget %ld KiB: %s\n",
                argv[1], loaded ? "shown" : "REFUSED", idle, shown, shown - idle, box.width(), box.height(), budget,
                loaded && shown - idle <= budget ? "within" : "OVER");
    return loaded && shown - idle <= budget ? 0 : 1;
}
